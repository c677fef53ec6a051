#pragma once

// A fixed ten minutes of diagnostics for pictures and figures of the chart: the entry point about
// 40 ms with a slow, lossy spell and two silent cycles, the reference address about 15 ms with one
// lost ping. The same every time.

#include <cstdint>

#include "net/diag_history.h"

inline LocalDateTime SampleCycleTime(std::uint32_t k) {
  const std::uint32_t second = 14 * 3600 + 2 * 60 + 31 + k * 5;  // back-to-back cycles of 5 s
  return {2024, 3, 5, static_cast<int>(second / 3600), static_cast<int>(second / 60 % 60), static_cast<int>(second % 60)};
}

inline ServerList SampleCycleTargets(std::uint32_t k, const char* host = "rd1.example.net",
                                     const char* reference = "192.0.2.53") {
  ServerList targets = MakeServerList({host, reference});
  const std::uint32_t wobble = (k * 37 + 11) % 17;  // a fixed jitter, no randomness
  TPingValues entry{38 + wobble, 52 + 2 * wobble, 32, 0, 5, 64};
  if (k >= 64 && k < 76) {  // a slow spell above the log's threshold, losing pings
    entry = {430 + 14 * (k - 64), 610 + 9 * (k - 64), 32, (k - 64) % 4, 5, 64};
  }
  if (k == 90 || k == 91) entry = {kNoAnswer, kNoAnswer, 0, 5, 5, kNoAnswer};  // nothing answered
  if (k == 104) entry.PingErrorCount = 1;
  TPingValues ref{14 + wobble / 3, 18 + wobble / 2, 32, 0, 5, 64};
  if (k == 40) ref.PingErrorCount = 1;
  *targets[0].values = entry;
  *targets[1].values = ref;
  return targets;
}

// Calls record(time, targets) for each of `cycles` sample cycles.
template <typename Record>
void RecordSampleCycles(Record&& record, std::uint32_t cycles = DiagHistory::kCycles) {
  for (std::uint32_t k = 0; k < cycles; ++k) record(SampleCycleTime(k), SampleCycleTargets(k));
}
