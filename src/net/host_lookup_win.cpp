#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cstring>

#include "common/delay_load_win.h"
#include "net/host_lookup.h"

namespace {

// Each call holds Winsock itself: an abandoned lookup may outlive every other user of it.
struct WinsockSession {
  WinsockSession() { ok = SystemDllLoaded(L"ws2_32.dll") && WSAStartup(MAKEWORD(2, 2), &data) == 0; }
  ~WinsockSession() {
    if (ok) WSACleanup();
  }
  WSADATA data{};
  bool ok = false;
};

std::optional<SocketAddress> FirstAddress(const std::string& host, int flags) {
  WinsockSession winsock;
  if (!winsock.ok || host.empty()) return std::nullopt;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_flags = flags;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return std::nullopt;
  SocketAddress address;
  const bool usable = (found->ai_family == AF_INET || found->ai_family == AF_INET6) &&
                      found->ai_addrlen <= address.bytes.size();
  if (usable) {
    std::memcpy(address.bytes.data(), found->ai_addr, found->ai_addrlen);
    address.size = found->ai_addrlen;
  }
  freeaddrinfo(found);
  if (!usable) return std::nullopt;
  return address;
}

}  // namespace

SocketAddress WithPort(SocketAddress address, std::uint16_t port) {
  sockaddr_storage sa{};
  std::memcpy(&sa, address.bytes.data(), std::min(address.size, sizeof sa));
  if (sa.ss_family == AF_INET) reinterpret_cast<sockaddr_in&>(sa).sin_port = htons(port);
  if (sa.ss_family == AF_INET6) reinterpret_cast<sockaddr_in6&>(sa).sin6_port = htons(port);
  std::memcpy(address.bytes.data(), &sa, std::min(address.size, sizeof sa));
  return address;
}

std::optional<SocketAddress> ResolveWithSystem(const std::string& host) { return FirstAddress(host, 0); }

std::optional<SocketAddress> NumericAddress(const std::string& host) { return FirstAddress(host, AI_NUMERICHOST); }
