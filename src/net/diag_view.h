#pragma once

#include <string>

#include "net/local_time.h"
#include "net/server_list.h"

// The diagnostics log as the workers' reports need it; used on the UI thread only.
class DiagLog {
 public:
  virtual ~DiagLog() = default;
  virtual void AppendLine(const std::string& line) = 0;
};

// The start/stop button: its tag holds the running state (0 stopped, 1 running).
class DiagButton {
 public:
  virtual ~DiagButton() = default;
  virtual int Tag() const = 0;
  virtual void SetTag(int tag) = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  virtual void SetEnabled(bool enabled) = 0;
};

// The page's record of every cycle for its chart, whether the log writes the cycle or not.
class DiagCycles {
 public:
  virtual ~DiagCycles() = default;
  // A start of diagnostics: the record begins empty.
  virtual void ClearCycles() = 0;
  // One cycle's results: the watched host, then the reference address.
  virtual void RecordCycle(const LocalDateTime& time, const ServerList& targets) = 0;
};
