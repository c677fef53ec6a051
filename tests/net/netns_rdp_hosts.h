#pragma once

// Entry points that drop ICMP echo while their RDP services answer, in network namespaces built
// for one test or benchmark (names carry the pid):
//   client 10.9.0.2 - 10.9.0.11, 10.9.0.12, ... hosts (one namespace, echo requests ignored)
// Needs root.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "net/rdp_probe.h"
#include "net/rdp_test_server.h"

namespace rdp_netns {

inline bool Sh(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0; }

// Runs fn on a thread that has entered the namespace; threads it starts and sockets it opens
// stay there.
inline bool InNamespace(const std::string& ns, const std::function<void()>& fn) {
  bool entered = false;
  std::thread t([&] {
    const int fd = open(("/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
    entered = fd >= 0 && setns(fd, CLONE_NEWNET) == 0;
    if (fd >= 0) close(fd);
    if (entered) fn();
  });
  t.join();
  return entered;
}

class BlockedIcmpHosts {
 public:
  explicit BlockedIcmpHosts(int hosts) {
    static std::atomic<int> counter{0};
    const std::string tag = std::to_string(getpid()) + "-" + std::to_string(counter++);
    client_ = "brc-rc-" + tag;
    hosts_ns_ = "brc-rh-" + tag;
    ok_ = Sh("ip netns add " + client_) && Sh("ip netns add " + hosts_ns_) &&
          Sh("ip link add rv0 netns " + client_ + " type veth peer name rv1 netns " + hosts_ns_) &&
          In(client_, "ip link set lo up") && In(hosts_ns_, "ip link set lo up") &&
          In(client_, "ip addr add 10.9.0.2/24 dev rv0") && In(client_, "ip link set rv0 up") &&
          In(hosts_ns_, "ip link set rv1 up") && In(hosts_ns_, "sysctl -qw net.ipv4.icmp_echo_ignore_all=1");
    for (int h = 0; ok_ && h < hosts; ++h) {
      addresses_.push_back("10.9.0." + std::to_string(11 + h));
      ok_ = In(hosts_ns_, "ip addr add " + addresses_.back() + "/24 dev rv1");
    }
  }
  ~BlockedIcmpHosts() {
    Sh("ip netns del " + client_);
    Sh("ip netns del " + hosts_ns_);
  }
  BlockedIcmpHosts(const BlockedIcmpHosts&) = delete;
  BlockedIcmpHosts& operator=(const BlockedIcmpHosts&) = delete;

  bool ok() const { return ok_; }
  const std::string& client() const { return client_; }
  const std::string& hosts() const { return hosts_ns_; }
  const std::vector<std::string>& addresses() const { return addresses_; }

 private:
  static bool In(const std::string& ns, const std::string& cmd) { return Sh("ip netns exec " + ns + " " + cmd); }
  std::string client_, hosts_ns_;
  std::vector<std::string> addresses_;
  bool ok_ = false;
};

// One host's RDP service on port 777: a listener made inside the hosts' namespace and served by
// a thread of its own. Answer and HangUp as in RdpServerScript (one connection at a time).
class RdpService {
 public:
  RdpService(const std::string& ns, const std::string& address, RdpServerScript script)
      : script_(std::move(script)) {
    InNamespace(ns, [&] {
      fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(kRdpServicePort);
      inet_pton(AF_INET, address.c_str(), &a.sin_addr);
      if (fd_ >= 0 && (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 8) != 0)) {
        close(fd_);
        fd_ = -1;
      }
    });
    if (fd_ >= 0) thread_ = std::thread([this] { Serve(); });
  }
  ~RdpService() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (int c : held_) close(c);
    if (fd_ >= 0) close(fd_);
  }
  RdpService(const RdpService&) = delete;
  RdpService& operator=(const RdpService&) = delete;

  bool listening() const { return fd_ >= 0; }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      if (script_.kind == RdpServerScript::Kind::HangUp) {
        close(c);
        continue;
      }
      char request[64];
      pollfd q{c, POLLIN, 0};
      if (poll(&q, 1, 2000) > 0) (void)recv(c, request, sizeof request, 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(script_.delay_ms));
      if (script_.kind == RdpServerScript::Kind::Answer) {
        (void)send(c, script_.reply.data(), script_.reply.size(), MSG_NOSIGNAL);
      }
      held_.push_back(c);
    }
  }

  RdpServerScript script_;
  int fd_ = -1;
  std::vector<int> held_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace rdp_netns
