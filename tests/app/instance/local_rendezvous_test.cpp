// The Linux rendezvous of copies: the lock, the Unix socket, who is answered and what travels.
#include "app/instance/local_rendezvous.h"

#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <future>
#include <optional>
#include <thread>
#include <vector>

#include "app/instance/instance_session.h"
#include "app/instance/poll_watch.h"
#include "app/instance/runtime_folder.h"
#include "support/environment.h"
#include "support/temp_dir.h"

namespace {

using instance::ActivationRequest;
using instance::LocalRendezvous;

constexpr char kApp[] = "/opt/app/brannoway-connector";

std::filesystem::path PrivateFolder(const TempDir& dir) {
  const auto folder = dir.path() / "runtime";
  std::filesystem::create_directory(folder);
  ::chmod(folder.c_str(), 0700);
  return folder;
}

// A first copy that answers through a poll loop and keeps what it was asked.
struct FirstCopy {
  explicit FirstCopy(const std::filesystem::path& folder) : rendezvous(kApp, folder) {
    rendezvous.Answer(watch, [this](const ActivationRequest& r) { requests.push_back(r); });
  }
  PollWatch watch;  // outlives the rendezvous that uses it
  LocalRendezvous rendezvous;
  std::vector<ActivationRequest> requests;
};

sockaddr_un AddressOf(const std::filesystem::path& socket_path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, socket_path.c_str());
  return address;
}

// A raw client of the socket: connects, sends `bytes`, and gives what came back until the peer
// closed (or nothing after a second).
std::string Exchange(const std::filesystem::path& socket_path, const std::string& bytes) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un address = AddressOf(socket_path);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return "(no connection)";
  }
  const timeval wait{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  std::string answer;
  char buffer[64];
  ssize_t n;
  while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return answer;
}

TEST(InstanceKey, OnlyAFolderOfThisUserClosedToOthersIsUsed) {
  TempDir dir;
  ScopedEnv env;
  const auto open_folder = dir.path() / "open";
  std::filesystem::create_directory(open_folder);
  ::chmod(open_folder.c_str(), 0755);
  EXPECT_FALSE(instance::IsPrivateFolder(open_folder));
  std::filesystem::create_directory_symlink(PrivateFolder(dir), dir.path() / "link");
  EXPECT_FALSE(instance::IsPrivateFolder(dir.path() / "link")) << "a link could point anywhere";

  env.Set("XDG_RUNTIME_DIR", PrivateFolder(dir).string());
  EXPECT_EQ(instance::PrivateRuntimeFolder(), PrivateFolder(dir));

  // A runtime folder others can enter is passed over for our own folder under /tmp.
  env.Set("XDG_RUNTIME_DIR", open_folder.string());
  const auto fallback = instance::PrivateRuntimeFolder();
  ASSERT_TRUE(fallback);
  EXPECT_EQ(*fallback, "/tmp/brannoway-connector-" + std::to_string(::getuid()));
  EXPECT_TRUE(instance::IsPrivateFolder(*fallback));
}

TEST(InstanceKey, TheSessionIsTheLogInElseTheDisplay) {
  ScopedEnv env;
  env.Set("XDG_SESSION_ID", "7");
  env.Set("DISPLAY", ":0");
  EXPECT_EQ(instance::SessionOfEnvironment(), "session:7");
  env.Unset("XDG_SESSION_ID");
  env.Unset("WAYLAND_DISPLAY");
  EXPECT_EQ(instance::SessionOfEnvironment(), "display::0");
  env.Set("WAYLAND_DISPLAY", "wayland-1");
  EXPECT_EQ(instance::SessionOfEnvironment(), "display:wayland-1");
  EXPECT_EQ(instance::SessionTag("session:7"), instance::SessionTag("session:7"));
  EXPECT_NE(instance::SessionTag("session:7"), instance::SessionTag("session:8"));
  EXPECT_EQ(instance::SessionTag("display::0").find_first_not_of("0123456789abcdef"), std::string::npos);
}

// Another desktop session of the same user gets its own window; the same session does not.
TEST(LocalRendezvous, EachSessionOfTheUserHasItsOwnCopy) {
  TempDir dir;
  const auto folder = PrivateFolder(dir);
  LocalRendezvous first(kApp, folder, "session:1");
  LocalRendezvous other_session(kApp, folder, "session:2");
  LocalRendezvous same_session(kApp, folder, "session:1");
  EXPECT_TRUE(first.Claim());
  EXPECT_TRUE(other_session.Claim());
  EXPECT_FALSE(same_session.Claim());
}

TEST(LocalRendezvous, ACopyFromAnotherPathRunsOnItsOwn) {
  TempDir dir;
  const auto folder = PrivateFolder(dir);
  LocalRendezvous first(kApp, folder);
  LocalRendezvous other("/opt/app2/brannoway-connector", folder);
  EXPECT_TRUE(first.Claim());
  EXPECT_TRUE(other.Claim());
}

// Once the first copy's window has closed, a later copy takes over while the first still ends.
TEST(LocalRendezvous, ReleasedAtCloseALaterCopyClaimsIt) {
  TempDir dir;
  const auto folder = PrivateFolder(dir);
  LocalRendezvous first(kApp, folder);
  ASSERT_TRUE(first.Claim());
  LocalRendezvous later(kApp, folder);
  EXPECT_FALSE(later.Claim());
  first.Release();
  EXPECT_FALSE(std::filesystem::exists(first.SocketPath()));
  EXPECT_EQ(EndIfAnotherCopyRuns(later), std::nullopt);
  EXPECT_TRUE(std::filesystem::exists(later.SocketPath())) << "the later copy answers from now on";
}

// The later copy's launch tokens reach the first copy with its request, and the first confirms.
TEST(LocalRendezvous, ASecondCopyAsksTheFirstToShowItsWindowWithItsTokens) {
  TempDir dir;
  FirstCopy first(PrivateFolder(dir));
  ASSERT_TRUE(first.rendezvous.Claim());
  const ActivationRequest sent{"wayland-token-1", "launcher-42_TIME1234"};
  std::future<std::pair<bool, bool>> second = std::async(std::launch::async, [&] {
    LocalRendezvous copy("/OPT/App/brannoway-connector", PrivateFolder(dir));
    const bool claimed = copy.Claim();
    return std::make_pair(claimed, claimed ? false : copy.ActivateRunningCopy(sent, 3000));
  });
  const auto [claimed, confirmed] = first.watch.ServeUntil(second);
  EXPECT_FALSE(claimed);
  EXPECT_TRUE(confirmed);
  ASSERT_EQ(first.requests.size(), 1u);
  EXPECT_EQ(first.requests[0], sent);
  EXPECT_EQ(first.watch.Watched(), 1u) << "only the listening socket is left";

  struct stat st {};
  ASSERT_EQ(::stat(first.rendezvous.SocketPath().c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 077, 0u) << "the socket is closed to other users";
}

// A launcher's tokens are read from the environment (once, as the program starts; main hands them on).
TEST(LocalRendezvous, TheTokensOfTheLaunchAreTakenFromTheEnvironment) {
  ScopedEnv env;
  env.Set("XDG_ACTIVATION_TOKEN", "from-the-compositor");
  env.Unset("DESKTOP_STARTUP_ID");
  EXPECT_EQ(instance::ActivationRequestOfEnvironment(), (ActivationRequest{"from-the-compositor", ""}));
  env.Unset("XDG_ACTIVATION_TOKEN");
  env.Set("DESKTOP_STARTUP_ID", "openbox-7_TIME99");
  EXPECT_EQ(instance::ActivationRequestOfEnvironment(), (ActivationRequest{"", "openbox-7_TIME99"}));
}

// Requests that came before the loop ran, and a copy that found the lock before the first listened.
TEST(LocalRendezvous, RequestsWaitingBeforeTheLoopRunsAreServed) {
  TempDir dir;
  const auto folder = PrivateFolder(dir);
  PollWatch watch;
  LocalRendezvous first(kApp, folder);
  ASSERT_TRUE(first.Claim());
  std::future<bool> second = std::async(std::launch::async, [&] {
    LocalRendezvous copy(kApp, folder);
    return !copy.Claim() && copy.ActivateRunningCopy(ActivationRequest{}, 3000);
  });
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout) << "nobody answers yet";
  int requests = 0;
  first.Answer(watch, [&](const ActivationRequest&) { ++requests; });
  EXPECT_TRUE(watch.ServeUntil(second));
  EXPECT_EQ(requests, 1);
}

TEST(LocalRendezvous, TheLockOfAnEndedCopyIsFreeAndItsStaleSocketReplaced) {
  TempDir dir;
  const auto folder = PrivateFolder(dir);
  {
    LocalRendezvous ended(kApp, folder);
    ASSERT_TRUE(ended.Claim());
  }
  // A socket file left behind as a crash leaves it.
  LocalRendezvous probe(kApp, folder);
  {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = AddressOf(probe.SocketPath());
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
  }
  FirstCopy first(folder);
  ASSERT_TRUE(first.rendezvous.Claim());
  std::future<bool> second = std::async(std::launch::async, [&] {
    LocalRendezvous copy(kApp, folder);
    return !copy.Claim() && copy.ActivateRunningCopy(ActivationRequest{}, 3000);
  });
  EXPECT_TRUE(first.watch.ServeUntil(second));
  EXPECT_EQ(first.requests.size(), 1u);
}

TEST(LocalRendezvous, AnUnansweredRequestGivesUpInTime) {
  TempDir dir;
  const auto folder = PrivateFolder(dir);
  LocalRendezvous first(kApp, folder);
  ASSERT_TRUE(first.Claim());
  // The first copy's loop never runs here, so nobody answers.
  LocalRendezvous copy(kApp, folder);
  EXPECT_FALSE(copy.Claim());
  EXPECT_FALSE(copy.ActivateRunningCopy(ActivationRequest{}, 300));
}

// What a peer sends is outside input: only a request line is answered, a silent or endless peer
// neither blocks the loop nor stays, and the next copy is still served.
TEST(LocalRendezvous, OnlyARequestLineIsAnsweredAndNoPeerHoldsTheLoop) {
  TempDir dir;
  FirstCopy first(PrivateFolder(dir));
  ASSERT_TRUE(first.rendezvous.Claim());
  const auto path = first.rendezvous.SocketPath();
  struct Case {
    const char* what;
    std::string bytes;
    std::string answer;
    std::size_t requests;
  };
  const Case cases[] = {
      {"the request of an earlier version", "show\n", "shown\n", 1},
      {"another word", "quit\n", "", 0},
      {"a request with a malformed field", "show token\n", "", 0},
      {"an endless line", std::string(8000, 'x'), "", 0},
      {"nothing at all, then the hang-up", "", "", 0},
      {"a request with tokens", "show xdg-activation-token=t1\n", "shown\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    first.requests.clear();
    std::future<std::string> answer = std::async(std::launch::async, [&] { return Exchange(path, c.bytes); });
    EXPECT_EQ(first.watch.ServeUntil(answer), c.answer);
    first.watch.ServeOnce(50);  // the hang-up of the last one
    EXPECT_EQ(first.requests.size(), c.requests);
    EXPECT_EQ(first.watch.Watched(), 1u) << "a connection was left open";
  }
  // A peer that says nothing and keeps its connection open does not stop the next copy.
  const int silent = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un address = AddressOf(path);
  ASSERT_EQ(::connect(silent, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  std::future<bool> second = std::async(std::launch::async, [&] {
    LocalRendezvous copy(kApp, PrivateFolder(dir));
    return copy.ActivateRunningCopy(ActivationRequest{}, 3000);
  });
  EXPECT_TRUE(first.watch.ServeUntil(second));
  ::close(silent);
}

// Connected, or -1 at once when the listener's queue is full.
int ConnectSilently(const std::filesystem::path& socket_path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  const sockaddr_un address = AddressOf(socket_path);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// True once the first copy has closed its end of `fd`.
bool ClosedByTheFirstCopy(int fd) {
  char byte;
  return ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

// Any program of the user may connect and say nothing. A flood of such connections holds at most
// a few descriptors of the first copy at a time, each for about two seconds.
TEST(LocalRendezvous, SilentConnectionsAreFewAndShortLived) {
  TempDir dir;
  FirstCopy first(PrivateFolder(dir));
  ASSERT_TRUE(first.rendezvous.Claim());
  const auto path = first.rendezvous.SocketPath();
  std::vector<int> silent;
  for (int i = 0; i < 64; ++i) {
    // The queue of the listener is short: serve between connections, as the loop would.
    int fd;
    while ((fd = ConnectSilently(path)) < 0) first.watch.ServeOnce(10);
    silent.push_back(fd);
    first.watch.ServeOnce(0);
  }
  for (int i = 0; i < 5; ++i) first.watch.ServeOnce(10);
  const auto open = std::count_if(silent.begin(), silent.end(), [](int fd) { return !ClosedByTheFirstCopy(fd); });
  EXPECT_LE(open, static_cast<long>(instance::kMaxConnections)) << "live connections are capped";
  EXPECT_GE(open, 1) << "the newest are kept";
  EXPECT_TRUE(ClosedByTheFirstCopy(silent.front())) << "the oldest give way";
  EXPECT_LE(first.watch.Watched(), instance::kMaxConnections + 2);

  // Served only by the loop waking for them, the silent ones are all dropped in about 2 s.
  const auto give_up = std::chrono::steady_clock::now() + instance::kSilentLimit + std::chrono::seconds(3);
  while (std::any_of(silent.begin(), silent.end(), [](int fd) { return !ClosedByTheFirstCopy(fd); }) &&
         std::chrono::steady_clock::now() < give_up) {
    first.watch.ServeOnce(100);
  }
  for (const int fd : silent) {
    EXPECT_TRUE(ClosedByTheFirstCopy(fd)) << "a silent connection was kept";
    ::close(fd);
  }
  first.watch.ServeOnce(50);
  EXPECT_EQ(first.watch.Watched(), 1u) << "only the listener is left";
}

// Silent peers keep connecting from another thread, each new one pushing out the oldest, from
// before a later copy asks until after it has its answer: the later copy is answered all the same.
TEST(LocalRendezvous, ALaterCopyIsAnsweredWhileSilentPeersKeepConnecting) {
  TempDir dir;
  FirstCopy first(PrivateFolder(dir));
  ASSERT_TRUE(first.rendezvous.Claim());
  const auto path = first.rendezvous.SocketPath();
  std::atomic<int> connected{0};
  std::jthread flood([&](std::stop_token stop) {
    std::deque<int> silent;  // a few of its own at a time, so the process keeps descriptors to spare
    while (!stop.stop_requested()) {
      if (const int fd = ConnectSilently(path); fd >= 0) {
        silent.push_back(fd);
        ++connected;
      }
      if (silent.size() > 4 * instance::kMaxConnections) {
        ::close(silent.front());
        silent.pop_front();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (const int fd : silent) ::close(fd);
  });
  // Under way, and pushing out connections, before the later copy starts.
  while (connected < static_cast<int>(2 * instance::kMaxConnections)) first.watch.ServeOnce(10);
  std::future<bool> second = std::async(std::launch::async, [&] {
    LocalRendezvous copy(kApp, PrivateFolder(dir));
    const bool answered = copy.ActivateRunningCopy(ActivationRequest{}, 3000);
    const int after = connected;
    // Still flooding once the answer is in: it flooded all the while this copy asked.
    while (connected == after) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return answered;
  });
  EXPECT_TRUE(first.watch.ServeUntil(second)) << "the later copy was not answered during the flood";
  flood.request_stop();
  flood.join();
  EXPECT_EQ(first.requests.size(), 1u);
}

// A peer of the same user that streams without a line end is read only up to the request limit,
// then dropped: the first copy holds no more of it than the limit, however much waits in the
// socket. A request line followed by more is answered, and nothing past the line is read. Then a
// real request is answered as ever.
TEST(LocalRendezvous, AFloodIsReadOnlyUpToItsLineEndOrTheLimit) {
  constexpr std::size_t kFlood = 64 << 20;
  TempDir dir;
  FirstCopy first(PrivateFolder(dir));
  ASSERT_TRUE(first.rendezvous.Claim());
  const auto path = first.rendezvous.SocketPath();
  struct Case {
    const char* what;
    std::string head;  // sent before the flood of bytes without a line end
    std::size_t requests;
  };
  const Case cases[] = {
      {"no line end at all", "", 0},
      {"a request line, then more", "show\n", 1},
  };
  const std::string chunk(1 << 20, 'x');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    first.requests.clear();
    const int peer = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const sockaddr_un address = AddressOf(path);
    ASSERT_EQ(::connect(peer, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // All 64 MiB wait in the socket before the first copy reads a byte, where the kernel lets them
    // (root may pass the system's buffer cap); else as much as it takes.
    const int buffer = 2 * static_cast<int>(kFlood);
    if (::setsockopt(peer, SOL_SOCKET, SO_SNDBUFFORCE, &buffer, sizeof buffer) != 0) {
      ::setsockopt(peer, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    }
    ASSERT_EQ(::send(peer, c.head.data(), c.head.size(), MSG_NOSIGNAL), static_cast<ssize_t>(c.head.size()));
    std::size_t queued = c.head.size();
    while (queued < kFlood) {
      const ssize_t n = ::send(peer, chunk.data(), std::min(chunk.size(), kFlood - queued), MSG_NOSIGNAL);
      if (n <= 0) break;
      queued += static_cast<std::size_t>(n);
    }
    ASSERT_GT(queued, 4 * instance::kMaxRequestBytes);
    std::optional<std::size_t> unread;  // what the first copy left in the socket when it dropped it
    first.watch.before_unwatch = [&](int fd) {
      int n = 0;
      if (!unread && ::ioctl(fd, FIONREAD, &n) == 0) unread = static_cast<std::size_t>(n);
    };
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!unread && std::chrono::steady_clock::now() < give_up) first.watch.ServeOnce(20);
    first.watch.before_unwatch = nullptr;
    ASSERT_TRUE(unread.has_value()) << "the connection was never dropped";
    const std::size_t read = queued - *unread;
    EXPECT_LE(read, 2 * instance::kMaxRequestBytes) << "read " << read << " of " << queued << " bytes";
    if (c.requests == 0) EXPECT_GT(read, instance::kMaxRequestBytes) << "dropped before the limit";
    EXPECT_EQ(first.requests.size(), c.requests);
    EXPECT_EQ(first.watch.Watched(), 1u) << "a connection was left open";
    EXPECT_EQ(::send(peer, "x", 1, MSG_NOSIGNAL), -1) << "the peer was not dropped";
    ::close(peer);
  }
  std::future<bool> second = std::async(std::launch::async, [&] {
    LocalRendezvous copy(kApp, PrivateFolder(dir));
    return copy.ActivateRunningCopy(ActivationRequest{}, 3000);
  });
  EXPECT_TRUE(first.watch.ServeUntil(second)) << "a real request after the flood";
}

// Out of descriptors, the first copy cannot accept the waiting peer, which keeps the listener
// readable: watching on would run the loop flat out. It pauses instead, and answers once
// descriptors are free again.
TEST(LocalRendezvous, OutOfDescriptorsTheLoopPausesInsteadOfSpinning) {
  TempDir dir;
  FirstCopy first(PrivateFolder(dir));
  ASSERT_TRUE(first.rendezvous.Claim());
  const auto path = first.rendezvous.SocketPath();
  const int waiting = ConnectSilently(path);  // queued, not yet accepted
  ASSERT_GE(waiting, 0);

  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  const int lowest_free = ::dup(0);
  ASSERT_GE(lowest_free, 0);
  ::close(lowest_free);
  rlimit none = before;
  none.rlim_cur = static_cast<rlim_t>(lowest_free);  // no new descriptor can be made
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
  const std::size_t runs_before = first.watch.Runs();
  for (int i = 0; i < 20; ++i) first.watch.ServeOnce(5);
  const std::size_t runs = first.watch.Runs() - runs_before;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
  EXPECT_GE(runs, 1u);
  EXPECT_LE(runs, 3u) << "the loop was woken again and again by the peer it cannot accept";

  ::close(waiting);
  std::future<bool> second = std::async(std::launch::async, [&] {
    LocalRendezvous copy(kApp, PrivateFolder(dir));
    return copy.ActivateRunningCopy(ActivationRequest{}, 5000);
  });
  EXPECT_TRUE(first.watch.ServeUntil(second)) << "answered again after the pause";
}

// Another user never reaches the first copy, even where the folder and socket would let it in.
TEST(LocalRendezvous, AnotherUserIsNotAnswered) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  TempDir dir;
  const auto folder = PrivateFolder(dir);
  FirstCopy first(folder);
  ASSERT_TRUE(first.rendezvous.Claim());
  ::chmod(dir.path().c_str(), 0711);
  ::chmod(folder.c_str(), 0711);
  ::chmod(first.rendezvous.SocketPath().c_str(), 0666);
  const std::string path = first.rendezvous.SocketPath().string();
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) ::_exit(3);
    const std::string answer = Exchange(path, "show\n");
    ::_exit(answer == "(no connection)" ? 2 : answer.empty() ? 0 : 1);
  }
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) first.watch.ServeOnce(20);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: answered, 2: could not connect, 3: could not change user";
  EXPECT_TRUE(first.requests.empty());
}

}  // namespace
