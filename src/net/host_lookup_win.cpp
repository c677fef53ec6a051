#include <winsock2.h>
#include <ws2tcpip.h>

#include "common/delay_load_win.h"
#include "net/addrinfo_first.h"
#include "net/host_lookup.h"

namespace {

// Each call holds Winsock itself: an abandoned lookup may outlive every other user of it.
std::optional<SocketAddress> FirstAddressWithWinsock(const std::string& host, int flags) {
  WSADATA data{};
  if (!SystemDllLoaded(L"ws2_32.dll") || WSAStartup(MAKEWORD(2, 2), &data) != 0) return std::nullopt;
  std::optional<SocketAddress> address = FirstAddress(host, flags);
  WSACleanup();
  return address;
}

}  // namespace

SocketAddress WithPort(SocketAddress address, std::uint16_t port) { return AddressWithPort(address, port); }

std::optional<SocketAddress> ResolveWithSystem(const std::string& host) { return FirstAddressWithWinsock(host, 0); }

std::optional<SocketAddress> NumericAddress(const std::string& host) {
  return FirstAddressWithWinsock(host, AI_NUMERICHOST);
}
