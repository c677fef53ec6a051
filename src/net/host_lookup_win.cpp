#include <winsock2.h>
#include <ws2tcpip.h>

#include "net/addrinfo_first.h"
#include "net/host_lookup.h"
#include "net/winsock_session_win.h"

namespace {

// Each call holds Winsock itself: an abandoned lookup may outlive every other user of it.
std::optional<SocketAddress> FirstAddressWithWinsock(const std::string& host, int flags) {
  const WinsockSession winsock;
  if (!winsock.ok) return std::nullopt;
  return FirstAddress(host, flags);
}

}  // namespace

SocketAddress WithPort(SocketAddress address, std::uint16_t port) { return AddressWithPort(address, port); }

std::optional<SocketAddress> ResolveWithSystem(const std::string& host) { return FirstAddressWithWinsock(host, 0); }

std::optional<SocketAddress> NumericAddress(const std::string& host) {
  return FirstAddressWithWinsock(host, AI_NUMERICHOST);
}
