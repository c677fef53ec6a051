#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "config/deployment_config.h"
#include "common/environment.h"
#include "common/secure_wipe.h"
#include "common/system_error.h"
#include "session/client_launch.h"
#include "session/client_watch_posix.h"

extern char** environ;

namespace {

// FreeRDP's X11 clients need DISPLAY; its Wayland and SDL clients run with WAYLAND_DISPLAY alone.
constexpr const char* kX11Clients[] = {"xfreerdp3", "xfreerdp"};
constexpr const char* kWaylandClients[] = {"wlfreerdp3", "sdl-freerdp3", "wlfreerdp"};

// Only absolute folders count: an empty or relative entry would look in whatever the current
// folder happens to be.
std::string FindOnPath(const std::string& name) {
  const auto path = env::Get("PATH");
  if (!path) return {};
  std::size_t start = 0;
  while (start <= path->size()) {
    const std::size_t colon = path->find(':', start);
    const std::string dir = path->substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (!dir.empty() && dir.front() == '/') {
      const std::string candidate = dir + "/" + name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return {};
}

bool IsSet(const char* name) {
  const auto value = env::Get(name);
  return value && !value->empty();
}

bool IsWaylandClient(const std::string& path) {
  const std::string name = path.substr(path.rfind('/') + 1);
  for (const char* candidate : kWaylandClients) {
    if (name == candidate) return true;
  }
  return false;
}

// The client to start, or why there is none.
struct ClientChoice {
  std::string path;
  ClientLaunchFailure failure = ClientLaunchFailure::NoClient;
};

ClientChoice ChooseClient(const std::string& configured) {
  const bool x11 = IsSet("DISPLAY");
  const bool wayland = IsSet("WAYLAND_DISPLAY");
  if (!x11 && !wayland) return {{}, ClientLaunchFailure::NoDisplay};
  if (!configured.empty()) {
    std::string path = configured.find('/') != std::string::npos ? configured : FindOnPath(configured);
    if (path.empty()) return {};
    if (!x11 && !IsWaylandClient(path)) return {{}, ClientLaunchFailure::NoDisplay};
    return {std::move(path)};
  }
  if (x11) {
    for (const char* name : kX11Clients) {
      if (std::string found = FindOnPath(name); !found.empty()) return {std::move(found)};
    }
  }
  if (wayland) {
    for (const char* name : kWaylandClients) {
      if (std::string found = FindOnPath(name); !found.empty()) return {std::move(found)};
    }
  }
  // Only Wayland and none of FreeRDP's Wayland clients: an X11 client could not show its window.
  return {{}, x11 ? ClientLaunchFailure::NoClient : ClientLaunchFailure::NoDisplay};
}

// A client that does not read its standard input within this time loses the rest of it.
constexpr auto kPasswordSendLimit = std::chrono::seconds(30);

// Sends what the socket takes at once (all of it, for any real password); returns how much.
std::size_t SendWithoutWaiting(int fd, std::string_view data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  return sent;
}

// The rest of a very long text goes from a thread of its own, so the UI thread never waits on a
// client that reads slowly or not at all; the copy wipes itself, and the socket is closed when done.
void SendRestInBackground(int fd, SecretText rest) {
  try {
    std::thread([fd, rest = std::move(rest)]() mutable {
      const int flags = ::fcntl(fd, F_GETFL);
      if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
      const timeval limit{static_cast<time_t>(kPasswordSendLimit.count()), 0};
      ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
      std::size_t sent = 0;
      while (sent < rest.size()) {
        const ssize_t n = ::send(fd, rest.data() + sent, rest.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
          sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
          continue;
        } else {
          break;
        }
      }
      ::close(fd);
    }).detach();
  } catch (...) {
    ::close(fd);
  }
}

// The password and its line end, handed over without ever blocking the caller.
void SendPasswordLine(int fd, const SecretText& password) {
  SecretText line = password.Copy();
  line.Append("\n");
  const std::size_t sent = SendWithoutWaiting(fd, line.view());
  if (sent < line.size() && (errno == EAGAIN || errno == EWOULDBLOCK)) {
    SendRestInBackground(fd, SecretText(line.view().substr(sent)));
  } else {
    ::close(fd);
  }
}

// The client's environment: the connector's own, without the launcher's tokens, which were for the
// connector's window (and are gone from its environment since start-up anyway).
constexpr std::string_view kLaunchTokens[] = {"XDG_ACTIVATION_TOKEN=", "DESKTOP_STARTUP_ID="};

std::vector<char*> ClientEnvironment() {
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) {
    const std::string_view entry(*e);
    if (std::none_of(std::begin(kLaunchTokens), std::end(kLaunchTokens),
                     [&](std::string_view token) { return entry.substr(0, token.size()) == token; })) {
      env.push_back(*e);
    }
  }
  env.push_back(nullptr);
  return env;
}

// The descriptors the client gets as its standard input, output and error.
struct ClientStdio {
  int input;
  int output;
  int errors;
};

// The client's standard input (a socket: a client that exits early must not kill the connector with
// SIGPIPE), output and error (pipes); index 0 is the connector's end, 1 the client's. What is still
// open when it goes is closed.
struct Channels {
  int input[2] = {-1, -1};
  int output[2] = {-1, -1};
  int errors[2] = {-1, -1};

  ~Channels() {
    for (int* pair : {input, output, errors}) {
      for (int i = 0; i < 2; ++i) {
        if (pair[i] >= 0) ::close(pair[i]);
      }
    }
  }

  bool Open(std::string* error) {
    const bool opened = ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input) == 0 &&
                        ::pipe2(output, O_CLOEXEC) == 0 && ::pipe2(errors, O_CLOEXEC) == 0;
    // Only our end of the socket is non-blocking: the client's standard input stays a blocking one.
    const int flags = opened ? ::fcntl(input[0], F_GETFL) : -1;
    if (flags < 0 || ::fcntl(input[0], F_SETFL, flags | O_NONBLOCK) != 0) {
      *error = syserr::Text(errno);
      return false;
    }
    return true;
  }

  ClientStdio ClientEnds() const { return {input[1], output[1], errors[1]}; }

  void CloseClientEnds() {
    for (int* pair : {input, output, errors}) {
      ::close(pair[1]);
      pair[1] = -1;
    }
  }
};

int Take(int& fd) { return std::exchange(fd, -1); }

// Starts the client without waiting for it; its pid, or 0 with the system's reason in `error`.
pid_t Spawn(const std::string& client, const ClientLaunchRequest& request, ClientStdio stdio, std::string* error) {
  const std::vector<std::string> args = FreeRdpArguments(client, request.file, request.server_address, request.domain);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp = ClientEnvironment();

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, stdio.input, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, stdio.output, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, stdio.errors, STDERR_FILENO);
  // The client inherits standard input, output and error only, whatever else is open without
  // close-on-exec here (libcurl's sockets, for one).
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  // A session of its own: the connector's terminal, its Ctrl+C or its end never end an RDP
  // session. Signals start as a fresh program expects them, whatever the connector ignores or
  // blocks.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, client.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    *error = syserr::Text(rc);
    return 0;
  }
  return pid;
}

// FreeRDP cannot read the file's protected password, so it gets the password on standard input,
// never on its command line or in its environment.
class FreeRdpLauncher final : public ClientLauncher {
 public:
  explicit FreeRdpLauncher(std::string configured) : configured_(std::move(configured)) {}

  bool AcceptsPassword(std::string_view password) const override {
    return password.find_first_of("\r\n") == std::string_view::npos;
  }

  void WatchEnds(EndHandler on_end) override { watch_.SetHandler(std::move(on_end)); }

  ClientLaunchResult Launch(const ClientLaunchRequest& request) override {
    ClientLaunchResult result;
    if (const auto home = env::Get("HOME"); !home || home->empty()) {
      // FreeRDP exits at once, without a word, when HOME is missing.
      result.failure = ClientLaunchFailure::NoHome;
      return result;
    }
    const ClientChoice choice = ChooseClient(configured_);
    if (choice.path.empty()) {
      result.failure = choice.failure;
      return result;
    }
    const std::string& client = choice.path;
    if (!AcceptsPassword(request.password.view())) {
      result.error = "The password contains a line break";
      return result;
    }
    Channels channels;
    if (!channels.Open(&result.error)) return result;
    const pid_t pid = Spawn(client, request, channels.ClientEnds(), &result.error);
    channels.CloseClientEnds();
    if (pid <= 0) return result;
    SendPasswordLine(Take(channels.input[0]), request.password);
    const ClientPipes pipes{Take(channels.output[0]), Take(channels.errors[0])};
    if (!watch_.Add(pid, pipes, request.host)) {
      // Nothing can watch it: what it writes goes nowhere, and it is left to the system.
      ::close(pipes.output);
      ::close(pipes.errors);
      unwatched_.push_back(pid);
    }
    std::erase_if(unwatched_, [](pid_t p) { return ::waitpid(p, nullptr, WNOHANG) != 0; });
    result.started = true;
    result.process.process_id = pid;
    return result;
  }

 private:
  std::string configured_;
  ClientWatch watch_;
  std::vector<pid_t> unwatched_;  // collected at the next launch
};

}  // namespace

std::unique_ptr<ClientLauncher> MakeSystemClientLauncher(const DeploymentConfig& config) {
  return std::make_unique<FreeRdpLauncher>(config.rdp_client);
}
