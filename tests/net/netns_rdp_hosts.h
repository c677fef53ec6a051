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

#include "net/netns_silent_hosts.h"
#include "net/rdp_probe.h"
#include "net/rdp_test_server.h"

namespace rdp_netns {

using netns_hosts::BlockedIcmpHosts;
using netns_hosts::InNamespace;
using netns_hosts::Sh;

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
