#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "net/local_time.h"
#include "net/ping_values.h"
#include "net/server_list.h"

// One target's results in one diagnostics cycle.
struct DiagSample {
  std::uint32_t average = 0;  // ms; kNoAnswer when every ping was lost
  std::uint32_t maximum = 0;  // ms
  std::uint32_t lost = 0;
  std::uint32_t sent = 0;

  bool Answered() const { return sent > lost; }
  bool operator==(const DiagSample&) const = default;
};

// The last cycles of the diagnostics for the page's chart: every cycle, whether the log wrote it or
// not. A fixed ring, so its memory stays the same however long diagnostics run. UI thread only.
class DiagHistory {
 public:
  static constexpr std::size_t kCycles = 120;  // about ten minutes of five-ping cycles
  static constexpr std::size_t kTargets = 2;   // the entry point and the reference address

  struct Cycle {
    LocalDateTime time;
    std::array<DiagSample, kTargets> targets;
  };

  // Forgets every cycle and the targets' names.
  void Clear();
  // Adds a cycle at the end, dropping the oldest when the ring is full. `targets` gives the names
  // and results in order; entries beyond kTargets are ignored, missing ones count as not sent.
  void Record(const LocalDateTime& time, const ServerList& targets);

  std::size_t Size() const { return size_; }
  bool Empty() const { return size_ == 0; }
  // The i-th cycle held, 0 the oldest.
  const Cycle& At(std::size_t i) const { return ring_[(first_ + i) % kCycles]; }
  const std::string& Name(std::size_t target) const { return names_[target]; }

 private:
  std::array<Cycle, kCycles> ring_{};
  std::array<std::string, kTargets> names_;
  std::size_t first_ = 0;
  std::size_t size_ = 0;
};
