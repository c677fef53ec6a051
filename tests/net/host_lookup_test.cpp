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
  std::atomic<int> asked{0};
  HostLookups lookups([&](const std::string& host) {
    ++asked;
    return Answer(host);
  });
  for (const char* numeric : {"127.0.0.1", "::1"}) {
    const auto got = lookups.Lookup(numeric, 800ms);
    ASSERT_TRUE(got) << numeric;
    EXPECT_GT(got->size, 0u);
  }
  EXPECT_EQ(asked, 0);
  const auto named = lookups.Lookup("entry.test", 30s);
  ASSERT_TRUE(named);
  EXPECT_EQ(named->bytes[0], 42);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(lookups.Lookup("", 30s));
  HostLookups throwing([](const std::string&) -> std::optional<SocketAddress> { throw std::bad_alloc(); });
  EXPECT_FALSE(throwing.Lookup("entry.test", 30s)) << "a resolver that throws is no answer";
}

TEST(HostLookup, ASilentResolverIsLeftBehindAtTheTimeLimitOrAtAStopRequest) {
  SilentResolver resolver;
  HostLookups lookups(resolver.Resolver());
  EXPECT_FALSE(lookups.Lookup("silent.test", 50ms)) << "the time limit ends the wait";

  std::stop_source stop;
  auto waiting = std::async(std::launch::async, [&] { return lookups.Lookup("silent.test", 1h, stop.get_token()); });
  EXPECT_EQ(waiting.wait_for(50ms), std::future_status::timeout);
  stop.request_stop();
  EXPECT_FALSE(waiting.get()) << "a stop request ends the wait; the lookup itself goes on alone";
  EXPECT_EQ(resolver.Asked(), 1) << "both callers waited for the one lookup of the name";
  EXPECT_EQ(lookups.NamesInFlight(), 1u);
}

// The cap counts names, not callers: any number of callers of one dead name take one slot, and
// once every slot holds a dead name, a new name fails at once.
TEST(HostLookup, TheCapCountsNamesInFlightNotCallers) {
  SilentResolver resolver;
  HostLookups lookups(resolver.Resolver());
  for (int i = 0; i < 40; ++i) lookups.Lookup("dead.test", 1ms);
  EXPECT_EQ(lookups.NamesInFlight(), 1u);
  for (std::size_t i = 0; i < kMaxLookupsInFlight + 4; ++i) lookups.Lookup("dead" + std::to_string(i) + ".test", 1ms);
  EXPECT_EQ(lookups.NamesInFlight(), kMaxLookupsInFlight);
  const int slots = static_cast<int>(kMaxLookupsInFlight);
  for (int i = 0; i < 3000 && resolver.Asked() < slots; ++i) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(resolver.Asked(), slots) << "one lookup per name, none for the names beyond the cap";
  EXPECT_FALSE(lookups.Lookup("127.0.0.1", 1ms) == std::nullopt) << "numeric addresses need no slot";
}

// An answer is kept for a minute and a failure for ten seconds, by the table's clock.
TEST(HostLookup, AnswersAndFailuresAreKeptForTheirTime) {
  auto now = LookupKeeping::Clock::now();
  std::atomic<int> asked{0};
  bool answers = true;
  LookupKeeping keeping;
  keeping.now = [&] { return now; };
  HostLookups lookups(
      [&](const std::string& host) -> std::optional<SocketAddress> {
        ++asked;
        if (!answers) return std::nullopt;
        return Answer(host);
      },
      keeping);
  struct Step {
    const char* name;
    std::chrono::milliseconds later;
    bool answers;
    bool found;
    int asked;
  };
  const Step steps[] = {
      {"the first lookup asks", 0ms, true, true, 1},
      {"within a minute the answer is kept", 59s, false, true, 1},
      {"after a minute the name is asked again, and fails", 2s, false, false, 2},
      {"the failure is kept for ten seconds", 9s, true, false, 2},
      {"then asked again", 2s, true, true, 3},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    now += s.later;
    answers = s.answers;
    EXPECT_EQ(lookups.Lookup("entry.test", 30s).has_value(), s.found);
    EXPECT_EQ(asked, s.asked);
  }
}

// A name server that answers late: each name is asked once, and an answer that comes after the
// first echo gave up is there for the next one. The real echo, on loopback.
TEST(HostLookup, TheNextEchoOfASlowNameGetsTheLateAnswer) {
  struct Case {
    std::chrono::milliseconds delay;
    EchoStatus first, second;
  };
  const Case cases[] = {
      {0ms, EchoStatus::NoError, EchoStatus::NoError},
      {900ms, EchoStatus::Other, EchoStatus::NoError},
      {5s, EchoStatus::Other, EchoStatus::Other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.delay.count()) + " ms");
    SilentResolver late;  // holds back the answer after the delay until released, for the 5 s case
    std::atomic<int> asked{0};
    const HostResolver silent = late.Resolver();
    auto echo = MakeSystemIcmpEcho(std::make_shared<HostLookups>([&, silent, delay = c.delay](const std::string& host) {
      ++asked;
      if (delay >= 5s) return silent(host);
      std::this_thread::sleep_for(delay);
      return NumericAddress("127.0.0.1");
    }));
    EXPECT_EQ(echo->Echo("slow.test", kEchoTtl, 800).status, c.first);
    EXPECT_EQ(echo->Echo("slow.test", kEchoTtl, 800).status, c.second);
    EXPECT_EQ(asked, 1);
  }
}

// The real echo resolves through the abandonable lookup: a silent resolver costs it its answer
// time, and a stop request ends it at once.
TEST(HostLookup, TheSystemEchoGivesUpOnASilentResolver) {
  SilentResolver resolver;
  auto echo = MakeSystemIcmpEcho(resolver.Lookups());
  EXPECT_EQ(echo->Echo("silent.test", kEchoTtl, 100).status, EchoStatus::Other);
  std::stop_source stop;
  auto waiting = std::async(std::launch::async, [&] { return echo->Echo("other.silent.test", kEchoTtl, 3600000, stop.get_token()); });
  while (resolver.Asked() < 2) std::this_thread::sleep_for(1ms);
  stop.request_stop();
  EXPECT_EQ(waiting.get().status, EchoStatus::Other);
}

// The RDP service probe looks names up the same way: a silent resolver costs one try its time limit,
// and a stop request ends the try at once.
TEST(HostLookup, TheRdpProbeGivesUpOnASilentResolver) {
  SilentResolver resolver;
  auto probe = MakeRdpProbe(MakeSystemRdpSocket, resolver.Lookups());
  EXPECT_FALSE(probe->Try("silent.test", kRdpServicePort, 100).answered);
  std::stop_source stop;
  auto waiting = std::async(std::launch::async, [&] { return probe->Try("other.silent.test", kRdpServicePort, 3600000, stop.get_token()); });
  while (resolver.Asked() < 2) std::this_thread::sleep_for(1ms);
  stop.request_stop();
  EXPECT_FALSE(waiting.get().answered);
}

}  // namespace
