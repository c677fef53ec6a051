/*
 * Keeps the chart's cycles in a fixed ring. Record writes at first_ + size_ until kCycles are
 * held, then overwrites the oldest slot and advances first_.
 */
#include "net/diag_history.h"

void DiagHistory::Clear() {
  first_ = 0;
  size_ = 0;
  for (std::string& name : names_) name.clear();
}

void DiagHistory::Record(const LocalDateTime& time, const ServerList& targets) {
  std::size_t slot = first_;
  if (size_ < kCycles) {
    slot = (first_ + size_) % kCycles;
    ++size_;
  } else {
    // When the ring is full the slot is the old first_. For example, with first_ at 5 the cycle
    // goes to slot 5 and first_ becomes 6, so At(0) is now the next-oldest cycle.
    first_ = (first_ + 1) % kCycles;  // the oldest cycle makes room
  }
  Cycle& cycle = ring_[slot];
  cycle.time = time;
  for (std::size_t t = 0; t < kTargets; ++t) {
    if (t >= targets.size() || !targets[t].values) {
      cycle.targets[t] = {kNoAnswer, kNoAnswer, 0, 0};
      continue;
    }
    const TPingValues& v = *targets[t].values;
    cycle.targets[t] = {v.PingTime, v.PingMaxTime, v.PingErrorCount, v.PingCount};
    // The same names every cycle: assigning them again reuses their buffers.
    if (names_[t] != targets[t].text) names_[t] = targets[t].text;
  }
}
