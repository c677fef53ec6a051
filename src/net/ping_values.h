#pragma once

#include <cstdint>

// The result of one probe of one host. 10000 in the time fields means no answer at all.
struct TPingValues {
  std::uint32_t PingTime = 0;
  std::uint32_t PingMaxTime = 0;
  std::uint32_t PacketSize = 0;
  std::uint32_t PingErrorCount = 0;
  std::uint32_t PingCount = 0;
  std::uint32_t PingTTL = 0;

  bool operator==(const TPingValues&) const = default;
};

inline constexpr std::uint32_t kNoAnswer = 10000;
