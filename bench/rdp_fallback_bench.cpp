// Wall time of one automatic choice over five entry points that all drop ICMP echo while their
// RDP services answer, with the RDP fallback on and off, against the ICMP-only limit (2 x 800 ms).
// Needs root for the network namespaces.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/ui_thread.h"
#include "net/icmp_echo.h"
#include "net/netns_rdp_hosts.h"
#include "net/rdp_probe.h"
#include "net/server_selection.h"
#include "timed_selection.h"

namespace {

constexpr double kIcmpOnlyLimitMs = 2 * 800.0;

void Report(const char* name, IcmpEcho& echo, RdpProbe* rdp, const std::vector<std::string>& hosts, int runs) {
  double total = 0, worst = 0;
  std::string chosen;
  for (int i = 0; i < runs; ++i) {
    const double ms = TimeSelection(echo, rdp, hosts, &chosen);
    total += ms;
    worst = ms > worst ? ms : worst;
  }
  std::printf("%-34s mean %7.1f ms  worst %7.1f ms  ICMP-only limit %6.0f ms  mean/limit %.3f  chose %s\n", name,
              total / runs, worst, kIcmpOnlyLimitMs, total / runs / kIcmpOnlyLimitMs, chosen.c_str());
}

}  // namespace

int main() {
  if (geteuid() != 0) {
    std::printf("skipped: building network namespaces needs root\n");
    return 0;
  }
  rdp_netns::BlockedIcmpHosts net(5);
  if (!net.ok()) {
    std::printf("skipped: could not build the network namespaces\n");
    return 0;
  }
  const std::string confirm = Bytes("03 00 00 13 0e d0 00 00 12 34 00 02 00 08 00 02 00 00 00");
  // Services answering after a few milliseconds each; the second host is the fastest.
  const int delays_ms[] = {12, 2, 8, 16, 20};
  std::vector<std::unique_ptr<rdp_netns::RdpService>> services;
  for (std::size_t i = 0; i < net.addresses().size(); ++i) {
    services.push_back(std::make_unique<rdp_netns::RdpService>(
        net.hosts(), net.addresses()[i], RdpServerScript{RdpServerScript::Kind::Answer, confirm, delays_ms[i]}));
    if (!services.back()->listening()) {
      std::printf("skipped: could not open the RDP services\n");
      return 0;
    }
  }
  rdp_netns::InNamespace(net.client(), [&] {
    auto echo = MakeSystemIcmpEcho();
    auto rdp = MakeSystemRdpProbe();
    Report("ICMP dropped, fallback off", *echo, nullptr, net.addresses(), 3);
    Report("ICMP dropped, fallback on", *echo, rdp.get(), net.addresses(), 3);
  });
  return 0;
}
