#include "app/instance/local_rendezvous.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <algorithm>
#include <cstring>
#include <thread>
#include <utility>

#include "app/instance/instance_session.h"
#include "app/instance/peer_credentials.h"
#include "app/instance/runtime_folder.h"

namespace instance {

namespace {

using Clock = std::chrono::steady_clock;
static_assert(Clock::is_steady);  // CLOCK_MONOTONIC, as the timer's

constexpr std::string_view kShownAnswer = "shown\n";
constexpr auto kConnectRetry = std::chrono::milliseconds(50);

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

std::optional<sockaddr_un> AddressOf(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.empty() || text.size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

bool SameUser(int fd) {
  const auto uid = PeerUid(fd);
  return uid && *uid == ::getuid();
}

int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits until `fd` is ready for `events` or the deadline passes.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, MillisecondsLeft(deadline));
    if (n > 0) return true;
    if (n == 0 || errno != EINTR) return false;
  }
}

// A socket connected to the first copy's; it may hold the lock a moment before it listens.
int ConnectBefore(const sockaddr_un& address, Clock::time_point deadline) {
  for (;;) {
    Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.get() < 0) return -1;
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return socket.release();
    if (errno == EINPROGRESS) {
      int error = 0;
      socklen_t size = sizeof error;
      const bool connected = WaitFor(socket.get(), POLLOUT, deadline) &&
                             ::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
      return connected ? socket.release() : -1;
    }
    if (errno != ENOENT && errno != ECONNREFUSED && errno != EAGAIN && errno != EINTR) return -1;
    if (MillisecondsLeft(deadline) == 0) return -1;
    std::this_thread::sleep_for(std::min<Clock::duration>(kConnectRetry, deadline - Clock::now()));
  }
}

bool SendAll(int fd, std::string_view bytes, Clock::time_point deadline) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (!WaitFor(fd, POLLOUT, deadline)) return false;
    } else {
      return false;
    }
  }
  return true;
}

std::optional<std::string> ReadLine(int fd, Clock::time_point deadline) {
  std::string line;
  while (line.find('\n') == std::string::npos && line.size() < kMaxRequestBytes) {
    char buffer[256];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n > 0) {
      line.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (!WaitFor(fd, POLLIN, deadline)) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  return line;
}

}  // namespace

LocalRendezvous::LocalRendezvous(const std::filesystem::path& executable, std::optional<std::filesystem::path> folder,
                                 std::optional<std::string> session) {
  if (!folder) folder = PrivateRuntimeFolder();
  if (!folder || !IsPrivateFolder(*folder)) return;
  if (!session) session = SessionOfEnvironment();
  const std::string key = KeyForExecutable(executable) + "-" + SessionTag(*session);
  // A socket path too long for the system leaves nowhere to meet: the copy runs on its own.
  if (!AddressOf(*folder / (key + ".sock"))) return;
  lock_path_ = *folder / (key + ".lock");
  socket_path_ = *folder / (key + ".sock");
}

LocalRendezvous::~LocalRendezvous() { Release(); }

bool LocalRendezvous::Claim() {
  // Without a private folder there is nowhere safe to meet: run as the only copy.
  if (lock_path_.empty() || lock_fd_ >= 0) return true;
  lock_fd_ = ::open(lock_path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_fd_ < 0) return true;
  if (::flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
    ::close(lock_fd_);
    lock_fd_ = -1;
    return false;
  }
  Listen();
  return true;
}

// The lock is ours, so a socket file left here belongs to a copy that has ended.
void LocalRendezvous::Listen() {
  const auto address = AddressOf(socket_path_);
  ::unlink(socket_path_.c_str());
  listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listen_fd_ < 0) return;
  if (::bind(listen_fd_, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
      ::chmod(socket_path_.c_str(), 0600) != 0 || ::listen(listen_fd_, 8) != 0) {
    ::close(listen_fd_);
    listen_fd_ = -1;
    return;
  }
  // Made now, while descriptors are plenty: it is what ends a pause once they have run out.
  timer_fd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  WatchListener();
}

void LocalRendezvous::WatchListener() {
  if (watch_ && listen_fd_ >= 0) watch_->Watch(listen_fd_, [this] { AcceptPending(); });
}

void LocalRendezvous::Answer(DescriptorWatch& watch, Requested requested) {
  watch_ = &watch;
  requested_ = std::move(requested);
  WatchListener();
}

void LocalRendezvous::AcceptPending() {
  DropSilent();
  for (;;) {
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      // Out of descriptors or memory: the peer stays queued and the listener readable, so
      // watching on would wake this loop at once, again and again. Pause, if a timer can end it.
      if ((errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) && timer_fd_ >= 0) {
        watch_->Unwatch(listen_fd_);
        accept_paused_until_ = Clock::now() + kAcceptPause;
      }
      break;
    }
    if (!SameUser(fd)) {
      ::close(fd);
      continue;
    }
    if (connections_.size() >= kMaxConnections) {
      const auto oldest = std::min_element(connections_.begin(), connections_.end(), [](const auto& a, const auto& b) {
        return a.second.since < b.second.since;
      });
      Drop(oldest->first);
    }
    connections_[fd] = Connection{{}, Clock::now()};
    watch_->Watch(fd, [this, fd] { Read(fd); });
  }
  ArmTimer();
}

// Reads one line at most: nothing past its end, and nothing past the request limit, so a peer that
// streams without a line end costs this loop no more than the limit.
void LocalRendezvous::Read(int fd) {
  std::string& received = connections_[fd].received;
  bool ended = false;
  while (received.find('\n') == std::string::npos && received.size() <= kMaxRequestBytes) {
    char buffer[512];
    const std::size_t room = std::min(sizeof buffer, kMaxRequestBytes + 1 - received.size());
    const ssize_t n = ::recv(fd, buffer, room, 0);
    if (n > 0) {
      received.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      ended = n == 0 || errno != EAGAIN;
      break;
    }
  }
  const std::size_t line_end = received.find('\n');
  if (line_end == std::string::npos) {
    if (ended || received.size() > kMaxRequestBytes) Drop(fd);
    return;
  }
  const auto request = DecodeActivationRequest(std::string_view(received).substr(0, line_end));
  if (request && requested_) requested_(*request);
  if (!connections_.count(fd)) return;  // released meanwhile
  if (request) ::send(fd, kShownAnswer.data(), kShownAnswer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  Drop(fd);
}

void LocalRendezvous::Drop(int fd) {
  if (watch_) watch_->Unwatch(fd);
  connections_.erase(fd);
  ::close(fd);
  ArmTimer();
}

void LocalRendezvous::DropSilent() {
  const auto now = Clock::now();
  for (auto it = connections_.begin(); it != connections_.end();) {
    const int fd = it->first;
    ++it;
    if (connections_.at(fd).since + kSilentLimit <= now) Drop(fd);
  }
}

void LocalRendezvous::TimerExpired() {
  std::uint64_t expirations = 0;
  while (::read(timer_fd_, &expirations, sizeof expirations) < 0 && errno == EINTR) {
  }
  DropSilent();
  if (accept_paused_until_ && *accept_paused_until_ <= Clock::now()) {
    accept_paused_until_.reset();
    WatchListener();
    AcceptPending();  // arms the timer again
    return;
  }
  ArmTimer();
}

// Set for the earliest moment something is due: the oldest connection falling silent, or the end
// of a pause; watched only while something is.
void LocalRendezvous::ArmTimer() {
  if (timer_fd_ < 0 || !watch_) return;
  std::optional<Clock::time_point> due = accept_paused_until_;
  for (const auto& [fd, connection] : connections_) {
    const auto silent = connection.since + kSilentLimit;
    if (!due || silent < *due) due = silent;
  }
  if (!due) {
    const itimerspec off{};
    ::timerfd_settime(timer_fd_, 0, &off, nullptr);
    if (timer_watched_) watch_->Unwatch(timer_fd_);
    timer_watched_ = false;
    return;
  }
  const auto at = std::chrono::duration_cast<std::chrono::nanoseconds>(due->time_since_epoch()).count();
  itimerspec when{};
  // Zero would disarm the timer: a moment already past is made one nanosecond.
  when.it_value.tv_sec = static_cast<time_t>(at / 1000000000);
  when.it_value.tv_nsec = static_cast<long>(at % 1000000000);
  if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0) when.it_value.tv_nsec = 1;
  ::timerfd_settime(timer_fd_, TFD_TIMER_ABSTIME, &when, nullptr);
  if (!timer_watched_) watch_->Watch(timer_fd_, [this] { TimerExpired(); });
  timer_watched_ = true;
}

bool LocalRendezvous::ActivateRunningCopy(int timeout_ms) {
  return ActivateRunningCopy(launch_, timeout_ms);
}

bool LocalRendezvous::ActivateRunningCopy(const ActivationRequest& request, int timeout_ms) {
  const auto address = AddressOf(socket_path_);
  if (!address) return false;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  const Descriptor socket(ConnectBefore(*address, deadline));
  if (socket.get() < 0 || !SameUser(socket.get())) return false;
  if (!SendAll(socket.get(), EncodeActivationRequest(request) + "\n", deadline)) return false;
  const auto answer = ReadLine(socket.get(), deadline);
  return answer && answer->substr(0, kShownAnswer.size()) == kShownAnswer;
}

// The socket goes before the lock: a later copy that finds the lock free never meets a stale server.
void LocalRendezvous::Release() {
  while (!connections_.empty()) Drop(connections_.begin()->first);
  if (timer_fd_ >= 0) {
    if (watch_ && timer_watched_) watch_->Unwatch(timer_fd_);
    ::close(timer_fd_);
    timer_fd_ = -1;
    timer_watched_ = false;
  }
  accept_paused_until_.reset();
  if (listen_fd_ >= 0) {
    if (watch_) watch_->Unwatch(listen_fd_);
    ::close(listen_fd_);
    ::unlink(socket_path_.c_str());
    listen_fd_ = -1;
  }
  if (lock_fd_ >= 0) ::close(lock_fd_);
  lock_fd_ = -1;
}

}  // namespace instance
