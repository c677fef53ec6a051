// Wall time of one automatic selection over five hosts, against its limits:
//   one silent host: 2 x 800 ms; all answering: 2 x 200 ms plus the round trips.
// Loopback addresses answer; with root, a namespace adds a silent one (nobody on its link).
// With root, also the choice among hosts given by name, from a name server of the benchmark's own
// that answers at once and one that answers after 1.2 s: the same host must be chosen.
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/ui_thread.h"
#include "net/icmp_echo.h"
#include "net/server_selection.h"
#include "slow_name_server.h"
#include "timed_selection.h"

namespace {

void Report(const char* name, const std::vector<std::string>& hosts, double limit_ms, int runs) {
  double total = 0, worst = 0;
  std::string chosen;
  for (int i = 0; i < runs; ++i) {
    const double ms = TimeSelection(*MakeSystemIcmpEcho(), nullptr, hosts, &chosen);
    total += ms;
    worst = ms > worst ? ms : worst;
  }
  std::printf("%-28s mean %7.1f ms  worst %7.1f ms  limit %6.0f ms  mean/limit %.3f  chose %s\n", name, total / runs,
              worst, limit_ms, total / runs / limit_ms, chosen.c_str());
}

bool Sh(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0; }

// The first host is silent; the others answer on loopback. Every name is new to the lookup table
// and to the resolver, so each run asks the name server.
void ReportNames(SlowNameServer& server, std::chrono::milliseconds delay, int runs) {
  server.SetDelay(delay);
  double total = 0, worst = 0;
  std::string chosen;
  for (int i = 0; i < runs; ++i) {
    const std::string run = std::to_string(delay.count()) + "-" + std::to_string(i);
    std::vector<std::string> hosts;
    for (int h = 1; h <= 5; ++h) hosts.push_back("rd" + std::to_string(h) + "-" + run + ".bench.test");
    const auto echo = MakeSystemIcmpEcho(std::make_shared<HostLookups>(ResolveWithSystem));
    const double ms = TimeSelection(*echo, nullptr, hosts, &chosen);
    total += ms;
    worst = ms > worst ? ms : worst;
    chosen = chosen.substr(0, chosen.find('-'));
  }
  std::printf("names answered after %4lld ms   mean %7.1f ms  worst %7.1f ms  chose %s (rd1 is silent)\n",
              static_cast<long long>(delay.count()), total / runs, worst, chosen.c_str());
}

std::map<std::string, std::string> BenchNames(int runs) {
  std::map<std::string, std::string> names;
  for (const int delay : {0, 1200}) {
    for (int i = 0; i < runs; ++i) {
      const std::string run = std::to_string(delay) + "-" + std::to_string(i);
      names["rd1-" + run + ".bench.test"] = "10.77.0.9";
      for (int h = 2; h <= 5; ++h) names["rd" + std::to_string(h) + "-" + run + ".bench.test"] = "127.0.0." + std::to_string(h);
    }
  }
  return names;
}

}  // namespace

int main() {
  constexpr int kNameRuns = 3;
  // Before any thread: the name server of the benchmark's own becomes the only one this process asks.
  const std::string resolv = "/tmp/brc-bench-resolv-" + std::to_string(getpid());
  const bool own_resolver = geteuid() == 0 && SlowNameServer::UseOnlyThisServer(resolv);
  const std::vector<std::string> loopback = {"127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"};
  // Answers arrive in well under a millisecond on loopback: the limit is the two pauses.
  Report("five answering (loopback)", loopback, 2 * 200.0, 5);

  if (geteuid() != 0) {
    std::printf("one silent host: skipped, building a network namespace needs root\n");
    return 0;
  }
  const std::string ns = "brc-bench-" + std::to_string(getpid());
  if (!Sh("ip netns add " + ns) || !Sh("ip netns exec " + ns + " ip link set lo up") ||
      !Sh("ip link add bv0 netns " + ns + " type veth peer name bv1 netns " + ns) ||
      !Sh("ip netns exec " + ns + " ip addr add 10.77.0.1/24 dev bv0") ||
      !Sh("ip netns exec " + ns + " ip link set bv0 up") || !Sh("ip netns exec " + ns + " ip link set bv1 up")) {
    std::printf("one silent host: skipped, could not build the namespace\n");
    Sh("ip netns del " + ns);
    return 0;
  }
  const int fd = open(("/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0 && setns(fd, CLONE_NEWNET) == 0) {
    std::vector<std::string> one_silent = loopback;
    one_silent[2] = "10.77.0.9";  // nobody there: its neighbour lookup outlasts the answer time
    Report("one silent of five (netns)", one_silent, 2 * 800.0, 3);
    Report("five answering (netns)", loopback, 2 * 200.0, 3);
    if (own_resolver) {
      SlowNameServer server(BenchNames(kNameRuns));
      if (server.Listening()) {
        ReportNames(server, std::chrono::milliseconds(0), kNameRuns);
        ReportNames(server, std::chrono::milliseconds(1200), kNameRuns);
      } else {
        std::printf("names: skipped, the name server could not listen\n");
      }
    } else {
      std::printf("names: skipped, no mount namespace for a resolver of our own\n");
    }
  }
  if (fd >= 0) close(fd);
  Sh("ip netns del " + ns);
  std::remove(resolv.c_str());
  return 0;
}
