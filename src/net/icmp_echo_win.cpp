#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
#include <icmpapi.h>

#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "net/icmp_echo.h"

namespace {

struct WinsockSession {
  WinsockSession() { WSAStartup(MAKEWORD(2, 2), &data); }
  ~WinsockSession() { WSACleanup(); }
  WSADATA data{};
};

std::optional<sockaddr_storage> ToStorage(const std::optional<SocketAddress>& found) {
  if (!found || found->size > sizeof(sockaddr_storage)) return std::nullopt;
  sockaddr_storage sa{};
  std::memcpy(&sa, found->bytes.data(), found->size);
  if (sa.ss_family != AF_INET && sa.ss_family != AF_INET6) return std::nullopt;
  return sa;
}

// IPv4 and IPv6 share some status numbers with different meanings (base + 4).
EchoStatus StatusFor(bool v6, ULONG status) {
  if (status == IP_SUCCESS) return EchoStatus::NoError;
  if (status == IP_TTL_EXPIRED_TRANSIT) return EchoStatus::TTLExceed;
  if (status == IP_DEST_NET_UNREACHABLE || status == IP_DEST_NO_ROUTE) return EchoStatus::UnreachRoute;
  if (status == IP_DEST_HOST_UNREACHABLE || status == IP_DEST_ADDR_UNREACHABLE) return EchoStatus::UnreachAddr;
  if (status == IP_DEST_PORT_UNREACHABLE) return EchoStatus::UnreachPort;
  if (v6 && status == IP_DEST_PROHIBITED) return EchoStatus::UnreachAdmin;
  if (status == IP_DEST_PROT_UNREACHABLE || status == IP_DEST_SCOPE_MISMATCH) return EchoStatus::UnreachOther;
  return EchoStatus::Other;
}

// The IPv6 reply layout of iphlpapi, which mingw-w64's headers lack.
#pragma pack(push, 1)
struct Ipv6AddressEx {
  USHORT sin6_port;
  ULONG sin6_flowinfo;
  USHORT sin6_addr[8];
  ULONG sin6_scope_id;
};
#pragma pack(pop)
struct Icmpv6EchoReply {
  Ipv6AddressEx Address;
  ULONG Status;
  unsigned int RoundTripTime;
};

std::string AddressText(int family, const void* addr) {
  char buf[INET6_ADDRSTRLEN] = {};
  inet_ntop(family, const_cast<void*>(addr), buf, sizeof buf);
  return buf;
}

EchoReply Finish(EchoStatus status, ULONG rtt, std::string from) {
  EchoReply r;
  r.status = status;
  r.rtt_ms = static_cast<std::uint32_t>(rtt);
  if (status != EchoStatus::Other || from != "0.0.0.0") r.from = std::move(from);
  return r;
}

// What every echo request sends, and room for the answer after a reply header of `header_size`.
struct EchoRequest {
  EchoRequest(int ttl, std::size_t header_size) : reply(header_size + kEchoDataSize + 8 + 64) {
    std::memset(data, 'a', sizeof data);
    opts.Ttl = static_cast<UCHAR>(ttl);
  }
  char data[kEchoDataSize];
  IP_OPTION_INFORMATION opts{};
  std::vector<unsigned char> reply;
};

EchoReply EchoV4(const sockaddr_in& to, int ttl, DWORD timeout_ms) {
  HANDLE h = IcmpCreateFile();
  if (h == INVALID_HANDLE_VALUE) return {};
  EchoRequest q(ttl, sizeof(ICMP_ECHO_REPLY));
  std::vector<unsigned char>& reply = q.reply;
  const DWORD n = IcmpSendEcho2(h, nullptr, nullptr, nullptr, to.sin_addr.s_addr, q.data, sizeof q.data, &q.opts,
                                reply.data(), static_cast<DWORD>(reply.size()), timeout_ms);
  IcmpCloseHandle(h);
  if (n == 0) return {};
  const auto* r = reinterpret_cast<const ICMP_ECHO_REPLY*>(reply.data());
  IN_ADDR from{};
  from.s_addr = r->Address;
  EchoStatus status = StatusFor(false, r->Status);
  if (status == EchoStatus::NoError && r->Address != to.sin_addr.s_addr) status = EchoStatus::Other;
  return Finish(status, r->RoundTripTime, AddressText(AF_INET, &from));
}

EchoReply EchoV6(const sockaddr_in6& to, int ttl, DWORD timeout_ms) {
  HANDLE h = Icmp6CreateFile();
  if (h == INVALID_HANDLE_VALUE) return {};
  EchoRequest q(ttl, sizeof(Icmpv6EchoReply));
  std::vector<unsigned char>& reply = q.reply;
  sockaddr_in6 source{};
  source.sin6_family = AF_INET6;
  sockaddr_in6 dest = to;
  const DWORD n = Icmp6SendEcho2(h, nullptr, nullptr, nullptr, &source, &dest, q.data, sizeof q.data, &q.opts,
                                 reply.data(), static_cast<DWORD>(reply.size()), timeout_ms);
  IcmpCloseHandle(h);
  if (n == 0) return {};
  const auto* r = reinterpret_cast<const Icmpv6EchoReply*>(reply.data());
  IN6_ADDR from{};
  std::memcpy(&from, r->Address.sin6_addr, sizeof from);
  EchoStatus status = StatusFor(true, r->Status);
  if (status == EchoStatus::NoError && std::memcmp(&from, &to.sin6_addr, sizeof from) != 0) status = EchoStatus::Other;
  return Finish(status, r->RoundTripTime, AddressText(AF_INET6, &from));
}

// The system's echo waits for the answer itself; a stop request is seen before the request is sent.
class WinIcmpEcho : public IcmpEcho {
 public:
  explicit WinIcmpEcho(HostResolver resolver) : resolver_(std::move(resolver)) {}

  EchoReply Echo(const std::string& host, int ttl, std::uint32_t timeout_ms, std::stop_token stop) override {
    if (stop.stop_requested()) return {};
    const auto to = ToStorage(LookupHost(resolver_, host, std::chrono::milliseconds(timeout_ms), stop));
    if (!to) return {};
    if (to->ss_family == AF_INET6) return EchoV6(reinterpret_cast<const sockaddr_in6&>(*to), ttl, timeout_ms);
    return EchoV4(reinterpret_cast<const sockaddr_in&>(*to), ttl, timeout_ms);
  }

 private:
  WinsockSession winsock_;
  HostResolver resolver_;
};

}  // namespace

std::unique_ptr<IcmpEcho> MakeSystemIcmpEcho(HostResolver resolver) {
  return std::make_unique<WinIcmpEcho>(std::move(resolver));
}
