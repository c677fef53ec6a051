#pragma once

// A real RDP server for tests: freerdp-shadow-cli (freerdp2-shadow-x11) with NLA against a SAM file
// made by winpr-hash (winpr-utils), shadowing the X display in DISPLAY, on a loopback address of
// its own at the connector's port 777 (which needs root). Helpers for the programs tests start.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/files.h"

extern char** environ;

namespace testproc {

// Starts a program with its output in `log`; the environment is the test's own plus `extra`.
inline pid_t Spawn(std::vector<std::string> args, const std::filesystem::path& log, std::vector<std::string> extra = {}) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text = std::move(extra);
  for (char** e = environ; *e; ++e) env_text.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  if (::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

inline void Stop(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  pid = -1;
}

// A loopback address of its own for each run.
inline std::string SomeLoopbackAddress() {
  std::random_device rd;
  return "127.0." + std::to_string(1 + rd() % 250) + "." + std::to_string(2 + rd() % 250);
}

inline bool Accepts(const std::string& address, int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  ::inet_pton(AF_INET, address.c_str(), &a.sin_addr);
  const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

// A loopback address where nothing listens at `port`.
inline std::string SilentLoopbackAddress(int port) {
  std::string address = SomeLoopbackAddress();
  while (Accepts(address, port)) address = SomeLoopbackAddress();
  return address;
}

inline bool WaitUntil(const std::function<bool()>& pred, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace testproc

class ShadowServer {
 public:
  ShadowServer() = default;
  ~ShadowServer() { testproc::Stop(server_); }
  ShadowServer(const ShadowServer&) = delete;
  ShadowServer& operator=(const ShadowServer&) = delete;

  // Serves `user` with `password` on a fresh loopback address, port 777; the SAM file and the log
  // go into `dir`. An empty text when it serves, else why not.
  std::string Start(const std::filesystem::path& dir, const std::string& user, const std::string& password) {
    log_ = dir / "shadow.log";
    const auto sam = dir / "sam";
    pid_t hash = testproc::Spawn({"winpr-hash", "-u", user, "-p", password, "-f", "sam"}, sam);
    if (hash <= 0) return "winpr-hash (winpr-utils) is missing";
    ::waitpid(hash, nullptr, 0);
    if (ReadText(sam).find(user + ":") == std::string::npos) return "winpr-hash wrote no SAM entry";
    address_ = testproc::SilentLoopbackAddress(777);
    // An X server that has just started may turn the first connections away: a server that ends at
    // once is started again.
    for (int attempt = 0; attempt < 20; ++attempt) {
      server_ = testproc::Spawn({"freerdp-shadow-cli", "/bind-address:" + address_, "/port:777", "/sec:nla",
                                 "/sam-file:" + sam.string()},
                                log_);
      if (server_ <= 0) return "freerdp-shadow-cli (freerdp2-shadow-x11) is missing";
      bool ended = false;
      const bool serves = testproc::WaitUntil([&] {
        ended = ::waitpid(server_, nullptr, WNOHANG) == server_;
        return ended || testproc::Accepts(address_, 777);
      }, std::chrono::seconds(20)) && !ended;
      if (serves) return {};
      if (ended) {
        server_ = -1;
      } else {
        testproc::Stop(server_);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "the shadow server does not serve: " + ReadText(log_);
  }

  const std::string& address() const { return address_; }

 private:
  std::filesystem::path log_;
  std::string address_;
  pid_t server_ = -1;
};
