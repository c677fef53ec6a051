#pragma once

// Name lookups a caller can walk away from. The system's resolver cannot be interrupted and, with
// a silent or slow name server, blocks for seconds; so a name is resolved on a worker of its own
// that nobody joins, and callers wait for it at most their own time limit or until their stop.
//
// A table of lookups keeps one lookup in flight per name, shared by every caller that asks for it,
// and keeps its answer for a while: an answer that comes after a caller gave up is there at once
// for the next echo or probe, and a failure is kept for a shorter time, so a dead name is not
// asked again on every ping.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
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

// At most this many names are looked up at once per table; beyond it a lookup fails at once, so a
// dead resolver cannot pile up threads.
inline constexpr std::size_t kMaxLookupsInFlight = 16;

// How long a finished lookup is kept; `now` is the clock the table reads (tests move it).
struct LookupKeeping {
  using Clock = std::chrono::steady_clock;
  std::chrono::milliseconds answer{60000};
  std::chrono::milliseconds failure{10000};
  std::function<Clock::time_point()> now = [] { return Clock::now(); };
};

class HostLookups {
 public:
  explicit HostLookups(HostResolver resolve, LookupKeeping keeping = {});
  ~HostLookups();
  HostLookups(const HostLookups&) = delete;
  HostLookups& operator=(const HostLookups&) = delete;

  // Numeric addresses and kept answers at once; otherwise waits for the name's lookup in flight
  // (started now if there is none) at most `limit` or until `stop`. Nothing when the name is
  // unknown, the wait ended first, the table is full, or the resolver threw.
  std::optional<SocketAddress> Lookup(const std::string& host, std::chrono::milliseconds limit,
                                      std::stop_token stop = {});

  // Names whose lookup is still running, abandoned ones included.
  std::size_t NamesInFlight() const;

 private:
  struct State;
  std::shared_ptr<State> state_;  // shared with the lookups, which may outlive the table
};

// The process's table over the system's resolver, shared by the echo and the RDP probe.
std::shared_ptr<HostLookups> SystemHostLookups();

// Lookup workers still running in the whole process, abandoned ones included (tests wait on it).
std::size_t LookupsInFlight();
