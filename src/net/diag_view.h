#pragma once

#include <string>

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
