#include "net/host_lookup.h"

#include <gtest/gtest.h>

#include <future>
#include <stop_token>

#include "net/icmp_echo.h"
#include "net/rdp_probe.h"
#include "net/silent_resolver.h"

namespace {

using namespace std::chrono_literals;

std::optional<SocketAddress> Answer(const std::string&) {
  SocketAddress a;
  a.size = 16;
  a.bytes[0] = 42;
  return a;
}

TEST(HostLookup, NumericAddressesNeedNoResolverAndNamesGetItsAnswer) {
  int asked = 0;
  const HostResolver counting = [&](const std::string& host) {
    ++asked;
    return Answer(host);
  };
  for (const char* numeric : {"127.0.0.1", "::1"}) {
    const auto got = LookupHost(counting, numeric, 800ms);
    ASSERT_TRUE(got) << numeric;
    EXPECT_GT(got->size, 0u);
  }
  EXPECT_EQ(asked, 0);
  const auto named = LookupHost(counting, "entry.test", 30s);
  ASSERT_TRUE(named);
  EXPECT_EQ(named->bytes[0], 42);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(LookupHost(counting, "", 30s));
  EXPECT_FALSE(LookupHost([](const std::string&) -> std::optional<SocketAddress> { throw std::bad_alloc(); },
                          "entry.test", 30s))
      << "a resolver that throws is no answer";
}

TEST(HostLookup, ASilentResolverIsLeftBehindAtTheTimeLimitOrAtAStopRequest) {
  SilentResolver resolver;
  EXPECT_FALSE(LookupHost(resolver.Resolver(), "silent.test", 50ms)) << "the time limit ends the wait";

  std::stop_source stop;
  auto waiting = std::async(std::launch::async, [&] { return LookupHost(resolver.Resolver(), "silent.test", 1h, stop.get_token()); });
  while (resolver.Asked() < 2) std::this_thread::sleep_for(1ms);
  stop.request_stop();
  EXPECT_FALSE(waiting.get()) << "a stop request ends the wait; the lookup itself goes on alone";
  EXPECT_EQ(LookupsInFlight(), 2u);
}

TEST(HostLookup, AbandonedLookupsAreCappedSoADeadResolverCannotPileUpThreads) {
  SilentResolver resolver;
  for (std::size_t i = 0; i < kMaxLookupsInFlight + 4; ++i) LookupHost(resolver.Resolver(), "silent.test", 1ms);
  EXPECT_EQ(LookupsInFlight(), kMaxLookupsInFlight);
  EXPECT_LE(resolver.Asked(), static_cast<int>(kMaxLookupsInFlight));
}

// The real echo resolves through the abandonable lookup: a silent resolver costs it its answer
// time, and a stop request ends it at once.
TEST(HostLookup, TheSystemEchoGivesUpOnASilentResolver) {
  SilentResolver resolver;
  auto echo = MakeSystemIcmpEcho(resolver.Resolver());
  EXPECT_EQ(echo->Echo("silent.test", kEchoTtl, 100).status, EchoStatus::Other);
  std::stop_source stop;
  auto waiting = std::async(std::launch::async, [&] { return echo->Echo("silent.test", kEchoTtl, 3600000, stop.get_token()); });
  while (resolver.Asked() < 2) std::this_thread::sleep_for(1ms);
  stop.request_stop();
  EXPECT_EQ(waiting.get().status, EchoStatus::Other);
}

// The RDP service probe looks names up the same way: a silent resolver costs one try its time limit,
// and a stop request ends the try at once.
TEST(HostLookup, TheRdpProbeGivesUpOnASilentResolver) {
  SilentResolver resolver;
  auto probe = MakeRdpProbe(MakeSystemRdpSocket, resolver.Resolver());
  EXPECT_FALSE(probe->Try("silent.test", kRdpServicePort, 100).answered);
  std::stop_source stop;
  auto waiting = std::async(std::launch::async, [&] { return probe->Try("silent.test", kRdpServicePort, 3600000, stop.get_token()); });
  while (resolver.Asked() < 2) std::this_thread::sleep_for(1ms);
  stop.request_stop();
  EXPECT_FALSE(waiting.get().answered);
}

}  // namespace
