#pragma once

#include <string>
#include <vector>

#include "net/diag_history.h"
#include "net/diag_view.h"
#include "net/local_time.h"

// The log, the chart's record and the button of the diagnostics page, as plain state.
struct FakeDiagPage : DiagLog, DiagButton, DiagCycles {
  std::vector<std::string> lines;
  DiagHistory history;
  int cycles = 0;  // recorded since the page was made
  int clears = 0;
  int tag = 0;
  std::string caption;
  bool enabled = true;

  void AppendLine(const std::string& line) override { lines.push_back(line); }
  int Tag() const override { return tag; }
  void SetTag(int t) override { tag = t; }
  void SetCaption(const std::string& c) override { caption = c; }
  void SetEnabled(bool e) override { enabled = e; }
  void ClearCycles() override {
    history.Clear();
    ++clears;
  }
  void RecordCycle(const LocalDateTime& time, const ServerList& targets) override {
    history.Record(time, targets);
    ++cycles;
  }
};

inline LocalDateTime FixedTime() { return {2024, 3, 5, 14, 7, 9}; }
inline constexpr const char* kFixedStamp = "2024-03-05 14:07:09";
