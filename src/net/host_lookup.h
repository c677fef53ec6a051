#pragma once

// Name lookups a caller can walk away from. The system's resolver cannot be interrupted and, with
// a silent name server, blocks for many seconds; so a lookup of a name runs on a worker of its own
// that nobody joins. The caller waits for the answer, its time limit or a stop request, whichever
// comes first; the worker frees what it shares with the caller when the system's call returns.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

// One address as the system's socket calls take it: a sockaddr_in or a sockaddr_in6.
struct SocketAddress {
  alignas(8) std::array<unsigned char, 128> bytes{};
  std::size_t size = 0;
};

// Resolves one host name to its first IPv4 or IPv6 address; may block for as long as it likes.
using HostResolver = std::function<std::optional<SocketAddress>(const std::string& host)>;

// The same address at `port` (network order is the platform file's business).
SocketAddress WithPort(SocketAddress address, std::uint16_t port);

// The system's resolver (getaddrinfo).
std::optional<SocketAddress> ResolveWithSystem(const std::string& host);

// A numeric IPv4 or IPv6 address as it is, without asking any resolver; nothing for a name.
std::optional<SocketAddress> NumericAddress(const std::string& host);

// At most this many abandoned or running lookups at once; beyond it a lookup fails at once, so a
// dead resolver cannot pile up threads.
inline constexpr std::size_t kMaxLookupsInFlight = 16;

// Numeric addresses at once; names through `resolve` on a worker, waited for at most `limit` or
// until `stop`. Nothing when the name is unknown, the wait ended first, or the resolver threw.
std::optional<SocketAddress> LookupHost(const HostResolver& resolve, const std::string& host,
                                        std::chrono::milliseconds limit, std::stop_token stop = {});

// Lookup workers still running, abandoned ones included.
std::size_t LookupsInFlight();
