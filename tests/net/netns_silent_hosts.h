#pragma once

// Hosts that ignore ICMP echo, in network namespaces built for one test or benchmark (names carry
// the pid):
//   client 10.9.0.2 - 10.9.0.11, 10.9.0.12, ... hosts (one namespace, echo requests ignored)
// A test gives them services or its own echo answers. Needs root.

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace netns_hosts {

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

}  // namespace netns_hosts
