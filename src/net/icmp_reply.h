#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "net/icmp_echo.h"

// An address as raw bytes: 4 for IPv4, 16 for IPv6.
struct IpAddress {
  bool v6 = false;
  std::array<std::uint8_t, 16> bytes{};
  std::size_t size() const { return v6 ? 16 : 4; }
  bool operator==(const IpAddress& o) const;
};

// What a received packet must match to count as the answer to our request.
struct EchoRequestKey {
  bool v6 = false;
  bool has_ip_header = false;  // IPv4 raw sockets deliver the IP header too
  std::uint16_t id = 0;
  std::uint16_t seq = 0;
  IpAddress target;
};

// Judges one received packet (outside input). Returns the outcome when the packet is an echo
// reply from the target, or an error report about our own request; nothing for any other packet.
// `source` is the address the packet came from.
std::optional<EchoStatus> ParseIcmpReply(const std::uint8_t* data, std::size_t size,
                                         const EchoRequestKey& key, const IpAddress& source);

// The outcome for an ICMP error report of the given type and code.
EchoStatus StatusForIcmpError(bool v6, std::uint8_t type, std::uint8_t code);

// An echo request (header and payload) with the given identifier and sequence number; the
// checksum is filled for IPv4 (the kernel fills it for IPv6).
std::array<std::uint8_t, 8 + kEchoDataSize> BuildEchoRequest(bool v6, std::uint16_t id, std::uint16_t seq);
