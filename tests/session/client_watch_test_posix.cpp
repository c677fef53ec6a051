// The watcher of started clients on the kernels it meets: with pidfds, without them, and with pidfds
// it cannot wait on (Linux 5.3). Each end is told at the client's exit, even while a child the
// client left behind still holds its output, and the watcher never spins.
#include "session/client_watch_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

extern char** environ;

namespace {

#ifndef P_PIDFD
constexpr idtype_t kPidfd = static_cast<idtype_t>(3);
#else
constexpr idtype_t kPidfd = P_PIDFD;
#endif

struct Kernel {
  const char* what;
  ClientWatchCalls calls;
};

Kernel WithPidfds() { return {"pidfds", SystemClientWatchCalls()}; }

Kernel WithoutPidfds() {
  ClientWatchCalls calls = SystemClientWatchCalls();
  calls.pidfd_open = [](pid_t) {
    errno = ENOSYS;
    return -1;
  };
  return {"no pidfds", calls};
}

// pidfd_open works, waitid refuses P_PIDFD.
Kernel PidfdsWithoutWaiting() {
  ClientWatchCalls calls = SystemClientWatchCalls();
  calls.waitid = [system = calls.waitid](idtype_t type, id_t id, siginfo_t* info, int options) {
    if (type == kPidfd) {
      errno = EINVAL;
      return -1;
    }
    return system(type, id, info, options);
  };
  return {"pidfds waitid cannot wait on", calls};
}

// A client run by the shell in a session of its own, its output and errors into pipes the watcher takes.
struct Started {
  pid_t pid = -1;
  ClientPipes pipes;
};

Started StartShell(const char* script) {
  int output[2];
  int errors[2];
  if (::pipe2(output, O_CLOEXEC) != 0 || ::pipe2(errors, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(script), nullptr};
  Started s;
  if (::posix_spawn(&s.pid, "/bin/sh", &actions, &attributes, argv, environ) != 0) s.pid = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(output[1]);
  ::close(errors[1]);
  s.pipes = {output[0], errors[0]};
  return s;
}

class Ends {
 public:
  ClientLauncher::EndHandler Handler() {
    return [this](ClientEnd end) {
      std::lock_guard lock(mutex_);
      end_ = std::move(end);
      told_.notify_all();
    };
  }
  std::optional<ClientEnd> Wait() {
    std::unique_lock lock(mutex_);
    told_.wait_for(lock, std::chrono::seconds(30), [&] { return end_.has_value(); });
    return end_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable told_;
  std::optional<ClientEnd> end_;
};

bool GroupRuns(pid_t group) { return ::kill(-group, 0) == 0; }

// The client lives a moment, writes its prompt to standard output (as FreeRDP 3 does) and an error
// line, leaves a child behind that holds both pipes, and exits 147.
constexpr char kClient[] =
    "sleep 0.3; printf 'Password: '; echo '[ERROR] transport failed' >&2; sleep 60 & exit 147";

TEST(ClientWatch, EachEndIsToldAtTheClientsExitOnEveryKernelWithoutSpinning) {
  for (const Kernel& kernel : {WithPidfds(), WithoutPidfds(), PidfdsWithoutWaiting()}) {
    SCOPED_TRACE(kernel.what);
    Ends ends;
    ClientWatch watch(kernel.calls);
    watch.SetHandler(ends.Handler());
    const Started client = StartShell(kClient);
    ASSERT_GT(client.pid, 0);
    ASSERT_TRUE(watch.Add(client.pid, client.pipes, "127.0.0.9"));
    const std::optional<ClientEnd> end = ends.Wait();
    const bool left_behind_runs = GroupRuns(client.pid);
    ::kill(-client.pid, SIGKILL);
    ASSERT_TRUE(end.has_value()) << "the end was never told";
    EXPECT_TRUE(left_behind_runs) << "told only once the child left behind had ended";
    EXPECT_EQ(end->process_id, client.pid);
    EXPECT_EQ(end->exit_code, 147);
    EXPECT_EQ(end->host, "127.0.0.9");
    EXPECT_TRUE(end->signs.asked_for_password) << "the prompt on standard output";
    EXPECT_EQ(end->error_lines, std::vector<std::string>{"[ERROR] transport failed"});
    // Watched by pid it wakes every 100 ms while the client lives; spinning, thousands of times.
    EXPECT_LT(watch.Wakeups(), 100u);
    errno = 0;
    EXPECT_EQ(::waitpid(client.pid, nullptr, WNOHANG), -1) << "not reaped";
    EXPECT_EQ(errno, ECHILD);
  }
}

}  // namespace
