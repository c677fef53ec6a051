/*
 * Sends one ICMP echo request on Linux and waits for its answer or for an error report about it.
 * Echo resolves the host and opens a datagram or raw socket. It sets the hop limit and sends a
 * request with a fresh sequence number, then records in an EchoRequestKey what the answer must
 * carry. Await polls in short slices so a stop request is noticed promptly. It reads error-queue
 * reports on datagram sockets and hands other packets to ParseIcmpReply until one matches or the
 * deadline passes. Each failure path returns a default EchoReply.
 */
#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <random>
#include <utility>

#include "net/icmp_echo.h"
#include "net/icmp_reply.h"
#include "net/icmp_socket_posix.h"

// A negative descriptor means no socket was opened, so there is nothing to close.
IcmpSocket::~IcmpSocket() {
  if (fd >= 0) close(fd);
}

void OpenIcmpSocket(bool v6, IcmpSocket& out) {
  const int family = v6 ? AF_INET6 : AF_INET;
  const int proto = v6 ? IPPROTO_ICMPV6 : IPPROTO_ICMP;
  // The datagram kind is tried first because it needs no privilege; the raw kind is only the
  // fallback.
  out.fd = socket(family, static_cast<int>(SOCK_DGRAM) | static_cast<int>(SOCK_CLOEXEC), proto);
  if (out.fd >= 0) { out.kind = IcmpSocketKind::Datagram; return; }
  out.fd = socket(family, static_cast<int>(SOCK_RAW) | static_cast<int>(SOCK_CLOEXEC), proto);
  // When both attempts fail, fd keeps the negative result and kind is None, which Echo treats as
  // failure.
  out.kind = out.fd >= 0 ? IcmpSocketKind::Raw : IcmpSocketKind::None;
}

namespace {

using Clock = std::chrono::steady_clock;
// Caps each poll so the stop token and the deadline are rechecked at least every 100 ms.
constexpr auto kPollSlice = std::chrono::milliseconds(100);

// The resolved target in two forms: as an IpAddress for matching replies, and as a sockaddr with
// its length for sendto.
struct Target {
  IpAddress address;
  sockaddr_storage sa{};
  socklen_t len = 0;
};

// A family other than AF_INET or AF_INET6 leaves a default IpAddress.
IpAddress FromSockaddr(const sockaddr_storage& sa) {
  IpAddress a;
  if (sa.ss_family == AF_INET6) {
    a.v6 = true;
    std::memcpy(a.bytes.data(), &reinterpret_cast<const sockaddr_in6&>(sa).sin6_addr, 16);
  } else if (sa.ss_family == AF_INET) {
    std::memcpy(a.bytes.data(), &reinterpret_cast<const sockaddr_in&>(sa).sin_addr, 4);
  }
  return a;
}

std::string AddressText(const IpAddress& a) {
  char buf[INET6_ADDRSTRLEN] = {};
  // If inet_ntop fails, buf stays zeroed and the result is an empty string.
  inet_ntop(a.v6 ? AF_INET6 : AF_INET, a.bytes.data(), buf, sizeof buf);
  return buf;
}

std::optional<Target> ToTarget(const std::optional<SocketAddress>& found) {
  // Rejects an address too large for sockaddr_storage before copying it, and rejects non-IP
  // families after copying.
  if (!found || found->size > sizeof(sockaddr_storage)) return std::nullopt;
  Target t;
  std::memcpy(&t.sa, found->bytes.data(), found->size);
  t.len = static_cast<socklen_t>(found->size);
  if (t.sa.ss_family != AF_INET && t.sa.ss_family != AF_INET6) return std::nullopt;
  t.address = FromSockaddr(t.sa);
  return t;
}

std::uint16_t NextSequence() {
  // Shared by all calls and threads; it starts at a random value and wraps from 65535 to 0, so
  // concurrent probes get distinct numbers.
  static std::atomic<std::uint16_t> seq{static_cast<std::uint16_t>(std::random_device{}())};
  return ++seq;
}

std::uint16_t RawIdentifier() {
  // Chosen once per process on first use; every raw-socket request carries this identifier.
  static const auto id = static_cast<std::uint16_t>(std::random_device{}());
  return id;
}

// The identifier a datagram ICMP socket carries is its local "port", chosen by the kernel.
std::uint16_t DatagramIdentifier(int fd) {
  sockaddr_storage local{};
  socklen_t len = sizeof local;
  // On failure the identifier is 0. Echo calls this only after sendto, when the send has given the
  // socket its port.
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0) return 0;
  const in_port_t port = local.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(local).sin6_port
                                                     : reinterpret_cast<sockaddr_in&>(local).sin_port;
  return ntohs(port);
}

// Sets the hop limit. Datagram sockets also get RECVERR, so error reports about the request reach
// the error queue; raw sockets receive those reports as ordinary packets.
bool Configure(const IcmpSocket& s, bool v6, int ttl) {
  const int on = 1;
  if (v6) {
    if (setsockopt(s.fd, IPPROTO_IPV6, IPV6_UNICAST_HOPS, &ttl, sizeof ttl) != 0) return false;
    if (s.kind == IcmpSocketKind::Datagram) return setsockopt(s.fd, IPPROTO_IPV6, IPV6_RECVERR, &on, sizeof on) == 0;
    return true;
  }
  if (setsockopt(s.fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) != 0) return false;
  if (s.kind == IcmpSocketKind::Datagram) return setsockopt(s.fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on) == 0;
  return true;
}

// Datagram sockets receive error reports through the error queue: the kernel has already matched
// them to this socket; we still check that the quoted request carries our sequence number.
std::optional<EchoReply> ReadErrorQueue(int fd, bool v6, std::uint16_t seq) {
  std::uint8_t data[576];
  std::uint8_t control[512];
  iovec iov{data, sizeof data};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  // MSG_DONTWAIT keeps this from blocking; an empty queue gives nullopt, which Await treats like
  // an unusable report.
  const ssize_t n = recvmsg(fd, &msg, MSG_ERRQUEUE | MSG_DONTWAIT);
  if (n < 0) return std::nullopt;
  // data holds the quoted ICMP header of the request that failed. For example, sequence 0x1234
  // must appear as data[6]=0x12 and data[7]=0x34.
  const std::uint8_t request = v6 ? 128 : 8;
  if (n < 8 || data[0] != request || (data[6] << 8 | data[7]) != seq) return EchoReply{};
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
    const bool ours = v6 ? (c->cmsg_level == SOL_IPV6 && c->cmsg_type == IPV6_RECVERR)
                         : (c->cmsg_level == SOL_IP && c->cmsg_type == IP_RECVERR);
    if (!ours) continue;
    sock_extended_err ee;
    // The copy avoids reading the structure in place from the control buffer, where it may not be
    // aligned.
    std::memcpy(&ee, CMSG_DATA(c), sizeof ee);
    const std::uint8_t origin = v6 ? SO_EE_ORIGIN_ICMP6 : SO_EE_ORIGIN_ICMP;
    if (ee.ee_origin != origin) continue;
    sockaddr_storage offender{};
    // The address of the router that sent the report follows directly after the sock_extended_err
    // structure.
    const auto* off = reinterpret_cast<const sockaddr*>(reinterpret_cast<const sock_extended_err*>(CMSG_DATA(c)) + 1);
    std::memcpy(&offender, off, v6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in));
    if (offender.ss_family != (v6 ? AF_INET6 : AF_INET)) continue;
    EchoReply r;
    r.status = StatusForIcmpError(v6, ee.ee_type, ee.ee_code);
    r.from = AddressText(FromSockaddr(offender));
    return r;
  }
  return EchoReply{};  // a queued error that is not a usable report: keep waiting
}

class PosixIcmpEcho : public IcmpEcho {
 public:
  explicit PosixIcmpEcho(std::shared_ptr<HostLookups> lookups) : lookups_(std::move(lookups)) {}

  EchoReply Echo(const std::string& host, int ttl, std::uint32_t timeout_ms, std::stop_token stop) override {
    // The clock starts before the lookup, so the deadline below covers both the lookup and the
    // wait.
    const auto t0 = Clock::now();
    // The lookup shares the answer's time-out, so a silent resolver costs one ping, not twenty seconds.
    const auto target = ToTarget(lookups_->Lookup(host, std::chrono::milliseconds(timeout_ms), stop));
    if (!target) return {};
    const bool v6 = target->address.v6;
    IcmpSocket sock;
    OpenIcmpSocket(v6, sock);
    if (sock.kind == IcmpSocketKind::None || !Configure(sock, v6, ttl)) return {};

    EchoRequestKey key;
    key.v6 = v6;
    // IPv6 raw sockets and datagram sockets hand over only the ICMP message.
    key.has_ip_header = !v6 && sock.kind == IcmpSocketKind::Raw;
    key.seq = NextSequence();
    key.target = target->address;
    const bool datagram = sock.kind == IcmpSocketKind::Datagram;
    // For datagram sockets the identifier is written as 0 and read back from the socket after
    // sending.
    const auto packet = BuildEchoRequest(v6, datagram ? 0 : RawIdentifier(), key.seq);
    // Taken just before sendto, so the round-trip time excludes the lookup and socket setup.
    const auto sent_at = Clock::now();
    if (sendto(sock.fd, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&target->sa), target->len) < 0) {
      return {};
    }
    key.id = datagram ? DatagramIdentifier(sock.fd) : RawIdentifier();
    // Counted from t0 rather than sent_at, so the whole call stays within timeout_ms.
    const auto deadline = t0 + std::chrono::milliseconds(timeout_ms);
    return Await(sock, key, sent_at, deadline, stop);
  }

 private:
  static EchoReply Await(const IcmpSocket& sock, const EchoRequestKey& key, Clock::time_point sent_at,
                         Clock::time_point deadline, const std::stop_token& stop) {
    std::uint8_t buf[1500];
    for (;;) {
      if (stop.stop_requested()) return {};
      const auto now = Clock::now();
      if (now >= deadline) return {};
      // For example, with 250 ms left the polls last 100, 100 and 50 ms.
      const auto slice = std::min<Clock::duration>(deadline - now, kPollSlice);
      pollfd p{sock.fd, POLLIN, 0};
      // Rounding up turns a 0.3 ms remainder into a 1 ms poll instead of a zero-length poll that
      // would spin.
      const int ready = poll(&p, 1, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(slice).count()));
      // A time-out or an interrupted poll loops back to recheck the stop token and the deadline.
      if (ready <= 0) continue;
      // When the error queue yields nothing usable, control falls through to recvfrom, which
      // returns at once because of MSG_DONTWAIT.
      if (sock.kind == IcmpSocketKind::Datagram && (p.revents & POLLERR)) {
        if (auto r = ReadErrorQueue(sock.fd, key.v6, key.seq); r && !r->from.empty()) return Stamp(*r, sent_at);
      }
      sockaddr_storage from{};
      socklen_t from_len = sizeof from;
      const ssize_t n = recvfrom(sock.fd, buf, sizeof buf, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &from_len);
      if (n <= 0) continue;
      const IpAddress source = FromSockaddr(from);
      if (const auto status = ParseIcmpReply(buf, static_cast<std::size_t>(n), key, source)) {
        EchoReply r;
        r.status = *status;
        r.from = AddressText(source);
        return Stamp(r, sent_at);
      }
    }
  }

  // The time runs from sent_at to receipt and is truncated to whole milliseconds.
  static EchoReply Stamp(EchoReply r, Clock::time_point sent_at) {
    r.rtt_ms = static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent_at).count());
    return r;
  }

  std::shared_ptr<HostLookups> lookups_;
};

}  // namespace

std::unique_ptr<IcmpEcho> MakeSystemIcmpEcho(std::shared_ptr<HostLookups> lookups) {
  return std::make_unique<PosixIcmpEcho>(std::move(lookups));
}
