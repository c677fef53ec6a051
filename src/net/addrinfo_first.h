#pragma once

// The part of the name lookup that reads the same on every system: getaddrinfo's first usable
// address, and an address with its port set. Included by the platform files after their own
// socket headers, which declare the same names on every system.

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "net/host_lookup.h"

inline std::optional<SocketAddress> FirstAddress(const std::string& host, int flags) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_flags = flags;
  addrinfo* found = nullptr;
  if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return std::nullopt;
  SocketAddress address;
  const bool usable = (found->ai_family == AF_INET || found->ai_family == AF_INET6) &&
                      static_cast<std::size_t>(found->ai_addrlen) <= address.bytes.size();
  if (usable) {
    std::memcpy(address.bytes.data(), found->ai_addr, found->ai_addrlen);
    address.size = found->ai_addrlen;
  }
  freeaddrinfo(found);
  if (!usable) return std::nullopt;
  return address;
}

inline SocketAddress AddressWithPort(SocketAddress address, std::uint16_t port) {
  sockaddr_storage sa{};
  std::memcpy(&sa, address.bytes.data(), std::min(address.size, sizeof sa));
  if (sa.ss_family == AF_INET) reinterpret_cast<sockaddr_in&>(sa).sin_port = htons(port);
  if (sa.ss_family == AF_INET6) reinterpret_cast<sockaddr_in6&>(sa).sin6_port = htons(port);
  std::memcpy(address.bytes.data(), &sa, std::min(address.size, sizeof sa));
  return address;
}
