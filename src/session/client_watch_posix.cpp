#include "session/client_watch_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#ifndef P_PIDFD
#define P_PIDFD 3
#endif

namespace {

// Clients watched by pid are looked at this often instead.
constexpr int kPollWithoutPidfdMs = 100;

int SystemPidfdOpen(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  errno = ENOSYS;
  return -1;
#endif
}

void SetNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// One of a client's pipes and what has come through it.
struct Stream {
  int fd = -1;
  ClientStreamTail tail;

  // Reads what the client has written so far; closes the pipe once the client's end is closed.
  void Drain() {
    char buffer[4096];
    while (fd >= 0) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) {
        tail.Feed({buffer, static_cast<std::size_t>(n)});
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) CloseFd(fd);
        return;
      }
    }
  }
};

}  // namespace

ClientWatchCalls SystemClientWatchCalls() {
  return {SystemPidfdOpen, [](idtype_t type, id_t id, siginfo_t* info, int options) {
            return ::waitid(type, id, info, options);
          }};
}

struct ClientWatch::Watched {
  pid_t pid = 0;
  int pidfd = -1;
  std::string host;
  Stream output;
  Stream errors;

  ~Watched() {
    CloseFd(pidfd);
    CloseFd(output.fd);
    CloseFd(errors.fd);
  }

  // Reaps the client if it has ended; the status goes into `end`.
  bool Reaped(const ClientWatchCalls& calls, ClientEnd& end) {
    siginfo_t info{};
    int rc = -1;
    if (pidfd >= 0) {
      rc = calls.waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd), &info, WEXITED | WNOHANG);
      // A kernel that opens pidfds but cannot wait on them (5.3): by pid from now on, or the pidfd
      // would stay readable and wake the watcher for ever.
      if (rc != 0 && errno == EINVAL) CloseFd(pidfd);
    }
    if (pidfd < 0) rc = calls.waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG);
    if (rc != 0) {
      // Someone else reaped it: its status is gone, but it has ended.
      if (errno != ECHILD) return false;
      end.process_id = pid;
      return true;
    }
    if (info.si_pid == 0) return false;
    end.process_id = pid;
    if (info.si_code == CLD_EXITED) {
      end.exit_code = info.si_status;
    } else {
      end.signal = info.si_status;
    }
    return true;
  }

  // The end as the client left it: what it wrote before it ended is in the pipes already; a child
  // of its own that keeps them open is not waited for.
  ClientEnd Told(ClientEnd end) {
    output.Drain();
    errors.Drain();
    output.tail.Finish();
    errors.tail.Finish();
    end.host = host;
    end.error_lines = errors.tail.Lines();
    end.signs = output.tail.Signs() | errors.tail.Signs();
    return end;
  }
};

ClientWatch::ClientWatch(ClientWatchCalls calls) : calls_(std::move(calls)) {
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
}

ClientWatch::~ClientWatch() {
  if (thread_.joinable()) {
    thread_.request_stop();
    Wake();
    thread_.join();
  }
  for (Watched* w : incoming_) delete w;
  CloseFd(wake_[0]);
  CloseFd(wake_[1]);
}

void ClientWatch::SetHandler(ClientLauncher::EndHandler on_end) {
  std::lock_guard lock(mutex_);
  on_end_ = std::move(on_end);
}

bool ClientWatch::Add(pid_t pid, ClientPipes pipes, std::string host) {
  if (wake_[0] < 0) return false;
  auto watched = std::make_unique<Watched>();
  watched->pid = pid;
  watched->host = std::move(host);
  std::lock_guard lock(mutex_);
  if (!thread_.joinable()) {
    try {
      thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
    } catch (...) {
      return false;
    }
  }
  for (const int fd : {pipes.output, pipes.errors}) {
    if (fd >= 0) SetNonBlocking(fd);
  }
  watched->output.fd = pipes.output;
  watched->errors.fd = pipes.errors;
  watched->pidfd = calls_.pidfd_open(pid);
  incoming_.push_back(watched.release());
  Wake();
  return true;
}

void ClientWatch::Wake() {
  const char byte = 0;
  [[maybe_unused]] const ssize_t n = ::write(wake_[1], &byte, 1);
}

void ClientWatch::Deliver(ClientEnd end) {
  std::lock_guard lock(mutex_);
  if (on_end_) on_end_(std::move(end));
}

void ClientWatch::Run(std::stop_token stop) {
  // Per client: its pidfd, its standard output, its standard error.
  constexpr std::size_t kPerClient = 3;
  std::vector<std::unique_ptr<Watched>> clients;
  std::vector<pollfd> fds;
  while (!stop.stop_requested()) {
    {
      std::lock_guard lock(mutex_);
      for (Watched* w : incoming_) clients.emplace_back(w);
      incoming_.clear();
    }
    fds.assign(1, pollfd{wake_[0], POLLIN, 0});
    bool by_pid = false;
    for (const auto& c : clients) {
      fds.push_back({c->pidfd, POLLIN, 0});
      fds.push_back({c->output.fd, POLLIN, 0});
      fds.push_back({c->errors.fd, POLLIN, 0});
      by_pid = by_pid || c->pidfd < 0;
    }
    const int ready = ::poll(fds.data(), fds.size(), by_pid ? kPollWithoutPidfdMs : -1);
    ++wakeups_;
    if (ready < 0 && errno != EINTR) break;
    if (fds[0].revents != 0) {
      char drain[64];
      while (::read(wake_[0], drain, sizeof drain) > 0) {
      }
    }
    std::vector<std::unique_ptr<Watched>> still;
    for (std::size_t i = 0; i < clients.size(); ++i) {
      Watched& c = *clients[i];
      const pollfd* mine = &fds[1 + kPerClient * i];
      if (mine[1].revents != 0) c.output.Drain();
      if (mine[2].revents != 0) c.errors.Drain();
      ClientEnd end;
      if ((c.pidfd < 0 || mine[0].revents != 0) && c.Reaped(calls_, end)) {
        Deliver(c.Told(std::move(end)));
      } else {
        still.push_back(std::move(clients[i]));
      }
    }
    clients = std::move(still);
  }
}
