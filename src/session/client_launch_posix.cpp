#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "app/deployment_config.h"
#include "common/environment.h"
#include "common/system_error.h"
#include "session/client_launch.h"

extern char** environ;

namespace {

constexpr const char* kFreeRdpCandidates[] = {"xfreerdp3", "xfreerdp"};

std::string FindOnPath(const std::string& name) {
  const auto path = env::Get("PATH");
  if (!path) return {};
  std::size_t start = 0;
  while (start <= path->size()) {
    const std::size_t colon = path->find(':', start);
    const std::string dir = path->substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (!dir.empty()) {
      const std::string candidate = dir + "/" + name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return {};
}

// A client that stops reading early just loses the rest; it never blocks or kills the connector.
void SendAll(int fd, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      return;
    }
  }
}

// FreeRDP cannot read the file's protected password, so it gets the password on standard input,
// never on its command line or in its environment. A socket rather than a pipe: a client that
// exits early must not kill the connector with SIGPIPE.
class FreeRdpLauncher final : public ClientLauncher {
 public:
  explicit FreeRdpLauncher(std::string configured) : configured_(std::move(configured)) {}
  ~FreeRdpLauncher() override { ReapFinished(); }

  ClientLaunchResult Launch(const ClientLaunchRequest& request) override {
    ReapFinished();
    ClientLaunchResult result;
    const std::string client = Client();
    if (client.empty()) {
      result.failure = ClientLaunchFailure::NoClient;
      return result;
    }
    if (const auto home = env::Get("HOME"); !home || home->empty()) {
      // FreeRDP exits at once, without a word, when HOME is missing.
      result.failure = ClientLaunchFailure::NoHome;
      return result;
    }
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
      result.error = syserr::Text(errno);
      return result;
    }
    const std::vector<std::string> args = FreeRdpArguments(client, request.file, request.server_address, request.domain);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, sv[1], STDIN_FILENO);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, client.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(sv[1]);
    if (rc != 0) {
      ::close(sv[0]);
      result.error = syserr::Text(rc);
      return result;
    }
    SendAll(sv[0], request.password + "\n");
    ::close(sv[0]);
    children_.push_back(pid);
    result.started = true;
    result.process.process_id = pid;
    return result;
  }

 private:
  std::string Client() const {
    if (!configured_.empty()) {
      return configured_.find('/') != std::string::npos ? configured_ : FindOnPath(configured_);
    }
    for (const char* name : kFreeRdpCandidates) {
      if (std::string found = FindOnPath(name); !found.empty()) return found;
    }
    return {};
  }

  // The connector does not wait for its clients; finished ones are collected here.
  void ReapFinished() {
    std::erase_if(children_, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
  }

  std::string configured_;
  std::vector<pid_t> children_;
};

}  // namespace

std::unique_ptr<ClientLauncher> MakeSystemClientLauncher(const DeploymentConfig& config) {
  return std::make_unique<FreeRdpLauncher>(config.rdp_client);
}
