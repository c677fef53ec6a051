#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "net/rdp_probe.h"

namespace {

struct Address {
  sockaddr_storage sa{};
  socklen_t len = 0;
};

// The one place the probe looks a name up: the first address, as the pings take it.
std::optional<Address> ResolveRdpTarget(const std::string& host, std::uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (host.empty() || getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || found == nullptr) {
    return std::nullopt;
  }
  Address a;
  const bool usable = (found->ai_family == AF_INET || found->ai_family == AF_INET6) && found->ai_addrlen <= sizeof a.sa;
  if (usable) {
    std::memcpy(&a.sa, found->ai_addr, found->ai_addrlen);
    a.len = found->ai_addrlen;
  }
  freeaddrinfo(found);
  if (!usable) return std::nullopt;
  return a;
}

bool Transient(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

class PosixRdpSocket : public RdpSocket {
 public:
  ~PosixRdpSocket() override {
    if (fd_ >= 0) close(fd_);
  }

  bool Resolve(const std::string& host, std::uint16_t port) override {
    target_ = ResolveRdpTarget(host, port);
    return target_.has_value();
  }

  bool StartConnect() override {
    if (!target_) return false;
    fd_ = socket(target_->sa.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd_ < 0) return false;
    if (connect(fd_, reinterpret_cast<const sockaddr*>(&target_->sa), target_->len) == 0) return true;
    // An interrupted non-blocking connect goes on by itself, like one in progress.
    return errno == EINPROGRESS || errno == EINTR;
  }

  RdpWait WaitWritable(int timeout_ms) override { return Wait(POLLOUT, timeout_ms); }
  RdpWait WaitReadable(int timeout_ms) override { return Wait(POLLIN, timeout_ms); }

  bool Connected() override {
    int error = 0;
    socklen_t len = sizeof error;
    return getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
  }

  RdpIo Send(std::span<const std::uint8_t> bytes) override {
    const ssize_t n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n >= 0) return {RdpIoStatus::Ok, static_cast<std::size_t>(n)};
    return {Transient(errno) ? RdpIoStatus::WouldBlock : RdpIoStatus::Failed, 0};
  }

  RdpIo Receive(std::span<std::uint8_t> into) override {
    const ssize_t n = recv(fd_, into.data(), into.size(), 0);
    if (n > 0) return {RdpIoStatus::Ok, static_cast<std::size_t>(n)};
    if (n == 0) return {RdpIoStatus::Closed, 0};
    return {Transient(errno) ? RdpIoStatus::WouldBlock : RdpIoStatus::Failed, 0};
  }

 private:
  // Errors and hang-ups count as ready: the following call reports them.
  RdpWait Wait(short events, int timeout_ms) {
    if (fd_ < 0) return RdpWait::Failed;
    pollfd p{fd_, events, 0};
    const int ready = poll(&p, 1, timeout_ms);
    if (ready > 0) return RdpWait::Ready;
    if (ready == 0 || errno == EINTR) return RdpWait::TimedOut;
    return RdpWait::Failed;
  }

  std::optional<Address> target_;
  int fd_ = -1;
};

}  // namespace

std::unique_ptr<RdpSocket> MakeSystemRdpSocket() { return std::make_unique<PosixRdpSocket>(); }
