/*
 * Sends one echo request through the Windows ICMP helper library. Echo opens a Winsock session,
 * checks that iphlpapi.dll is loaded and resolves the host. It then gives EchoV4 or EchoV6 only
 * what the lookup left of the time-out. Both send asynchronously through SendAndAwait, which waits
 * on the request's event or on the stop token. They then read the first reply, map its status and
 * check that a success came from the target. Failures and stops return a default EchoReply.
 */
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
#include <icmpapi.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "common/delay_load_win.h"
#include "net/icmp_echo.h"
#include "net/pending_echo_win.h"
#include "net/winsock_session_win.h"

namespace {

std::optional<sockaddr_storage> ToStorage(const std::optional<SocketAddress>& found) {
  // Rejects an oversized address before copying it, and a non-IP family after copying it.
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
  // For IPv4 this number falls through to the remaining checks.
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
// The header each IPv6 reply buffer begins with; its size is the header_size passed to
// SendAndAwait.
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

// Sends one request and waits for its answer or the stop; the answer's bytes, or null.
template <typename Send>
std::unique_ptr<PendingEcho> SendAndAwait(HANDLE icmp, int ttl, std::size_t header_size, std::stop_token stop,
                                          Send send) {
  auto p = std::make_unique<PendingEcho>(icmp, ttl, header_size);
  if (!p->Ready()) return nullptr;
  // A nonzero result means the reply buffer was filled synchronously.
  if (send(*p) != 0) return p;  // answered at once
  // On any other error, or on a stop, the caller gets null; after a stop, AwaitEcho has already
  // emptied p.
  if (GetLastError() != ERROR_IO_PENDING || !AwaitEcho(p, stop)) return nullptr;
  return p;
}

EchoReply EchoV4(const sockaddr_in& to, int ttl, DWORD timeout_ms, std::stop_token stop) {
  // The handle from IcmpCreateFile passes to the PendingEcho, which closes it when freed.
  const auto p = SendAndAwait(IcmpCreateFile(), ttl, sizeof(ICMP_ECHO_REPLY), stop, [&](PendingEcho& q) {
    return IcmpSendEcho2(q.icmp, q.done, nullptr, nullptr, to.sin_addr.s_addr, q.data, sizeof q.data, &q.opts,
                         q.reply.data(), q.ReplySize(), timeout_ms);
  });
  if (!p) return {};
  // An error report (a router's time-exceeded, say) may count as no reply but carries its status.
  const DWORD count = IcmpParseReplies(p->reply.data(), p->ReplySize());
  const auto* r = reinterpret_cast<const ICMP_ECHO_REPLY*>(p->reply.data());
  // When there are no replies and the status still reads success, there is nothing to report.
  if (count == 0 && r->Status == IP_SUCCESS) return {};
  IN_ADDR from{};
  from.s_addr = r->Address;
  EchoStatus status = StatusFor(false, r->Status);
  // A success whose source is not the target counts as Other, not as an answer.
  if (status == EchoStatus::NoError && r->Address != to.sin_addr.s_addr) status = EchoStatus::Other;
  return Finish(status, r->RoundTripTime, AddressText(AF_INET, &from));
}

EchoReply EchoV6(const sockaddr_in6& to, int ttl, DWORD timeout_ms, std::stop_token stop) {
  // A zeroed address with only the family set gives an unspecified IPv6 source.
  sockaddr_in6 source{};
  source.sin6_family = AF_INET6;
  sockaddr_in6 dest = to;
  const auto p = SendAndAwait(Icmp6CreateFile(), ttl, sizeof(Icmpv6EchoReply), stop, [&](PendingEcho& q) {
    return Icmp6SendEcho2(q.icmp, q.done, nullptr, nullptr, &source, &dest, q.data, sizeof q.data, &q.opts,
                          q.reply.data(), q.ReplySize(), timeout_ms);
  });
  if (!p) return {};
  const DWORD count = Icmp6ParseReplies(p->reply.data(), p->ReplySize());
  const auto* r = reinterpret_cast<const Icmpv6EchoReply*>(p->reply.data());
  if (count == 0 && r->Status == IP_SUCCESS) return {};
  IN6_ADDR from{};
  // Copies all 16 bytes of the address, held as eight USHORTs, into an IN6_ADDR for comparison and
  // formatting.
  std::memcpy(&from, r->Address.sin6_addr, sizeof from);
  EchoStatus status = StatusFor(true, r->Status);
  if (status == EchoStatus::NoError && std::memcmp(&from, &to.sin6_addr, sizeof from) != 0) status = EchoStatus::Other;
  return Finish(status, r->RoundTripTime, AddressText(AF_INET6, &from));
}

// The system's asynchronous echo: the wait for the answer ends at once on a stop request.
class WinIcmpEcho : public IcmpEcho {
 public:
  explicit WinIcmpEcho(std::shared_ptr<HostLookups> lookups) : lookups_(std::move(lookups)) {}

  EchoReply Echo(const std::string& host, int ttl, std::uint32_t timeout_ms, std::stop_token stop) override {
    // Held per request: made at the program's start, it would load Winsock before the window.
    WinsockSession winsock;
    if (stop.stop_requested() || !winsock.ok || !SystemDllLoaded(L"iphlpapi.dll")) return {};
    // Set before the lookup, so the lookup's time is charged against timeout_ms.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    const auto to = ToStorage(lookups_->Lookup(host, std::chrono::milliseconds(timeout_ms), stop));
    if (!to || stop.stop_requested()) return {};
    // The answer gets what the lookup left of the time-out.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return {};
    const auto left_ms = static_cast<DWORD>(left.count());
    if (to->ss_family == AF_INET6) return EchoV6(reinterpret_cast<const sockaddr_in6&>(*to), ttl, left_ms, stop);
    return EchoV4(reinterpret_cast<const sockaddr_in&>(*to), ttl, left_ms, stop);
  }

 private:
  std::shared_ptr<HostLookups> lookups_;
};

}  // namespace

std::unique_ptr<IcmpEcho> MakeSystemIcmpEcho(std::shared_ptr<HostLookups> lookups) {
  return std::make_unique<WinIcmpEcho>(std::move(lookups));
}
