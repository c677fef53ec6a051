#pragma once

// Watches started clients from one thread of its own: each client's end (through a pidfd, or by
// its pid where the kernel has no pidfds or cannot wait on them) and its standard output and error
// (through pipes, drained as they come, so a chatty client never blocks on a full pipe). The UI
// thread never waits for a client, and the watcher's end never waits for one either: a client still
// running when the watcher goes keeps running, in its own session.

#include <sys/types.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "session/client_launch.h"

// The system calls the watcher's view of a client rests on; tests play an older kernel with them.
struct ClientWatchCalls {
  std::function<int(pid_t)> pidfd_open;  // a pidfd, or -1 with errno
  std::function<int(idtype_t, id_t, siginfo_t*, int)> waitid;
};

ClientWatchCalls SystemClientWatchCalls();

// The pipes a started client writes to; the watcher takes both (either may be -1).
struct ClientPipes {
  int output = -1;  // its standard output
  int errors = -1;  // its standard error
};

class ClientWatch {
 public:
  explicit ClientWatch(ClientWatchCalls calls = SystemClientWatchCalls());
  ~ClientWatch();
  ClientWatch(const ClientWatch&) = delete;
  ClientWatch& operator=(const ClientWatch&) = delete;

  void SetHandler(ClientLauncher::EndHandler on_end);
  // Takes the client's pipes and reaps the client when it ends; `host` is the entry point it was
  // started for, told with its end. False when nothing can watch it (no thread): the pipes are then
  // still the caller's, and the caller reaps the client itself.
  bool Add(pid_t pid, ClientPipes pipes, std::string host);

  // How often the watcher's thread has woken up so far.
  std::uint64_t Wakeups() const { return wakeups_.load(); }

 private:
  struct Watched;
  void Run(std::stop_token stop);
  void Deliver(ClientEnd end);
  void Wake();

  const ClientWatchCalls calls_;
  std::mutex mutex_;
  ClientLauncher::EndHandler on_end_;
  std::vector<Watched*> incoming_;
  int wake_[2] = {-1, -1};
  std::atomic<std::uint64_t> wakeups_{0};
  std::jthread thread_;
};
