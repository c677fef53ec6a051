// The system's echo on loopback: the real backend (ICMP sockets, or IcmpSendEcho2 under Wine).
#include "net/icmp_echo.h"

#include <gtest/gtest.h>

#include "net/trace_route.h"

namespace {

TEST(SystemIcmpEcho, Ipv4LoopbackAnswers) {
  auto echo = MakeSystemIcmpEcho();
  const EchoReply r = echo->Echo("127.0.0.1", kEchoTtl, 800);
  EXPECT_EQ(r.status, EchoStatus::NoError);
  EXPECT_EQ(r.from, "127.0.0.1");
  EXPECT_LT(r.rtt_ms, 800u);
}

TEST(SystemIcmpEcho, TheNameIsResolvedForEachRequest) {
  auto echo = MakeSystemIcmpEcho();
  const EchoReply r = echo->Echo("localhost", kEchoTtl, 800);
  EXPECT_EQ(r.status, EchoStatus::NoError);
  EXPECT_TRUE(r.from == "127.0.0.1" || r.from == "::1") << r.from;
}

TEST(SystemIcmpEcho, NoHostIsAFailedPingNotAnError) {
  auto echo = MakeSystemIcmpEcho();
  // An empty name: nothing to resolve, so no name lookup leaves the machine.
  const EchoReply r = echo->Echo("", kEchoTtl, 800);
  EXPECT_EQ(r.status, EchoStatus::Other);
  EXPECT_TRUE(r.from.empty());
}

TEST(SystemIcmpEcho, ALoopbackTraceIsOneHop) {
  auto echo = MakeSystemIcmpEcho();
  const std::string trace = TraceRouteHost(*echo, "127.0.0.1");
  ASSERT_EQ(trace.rfind("127.0.0.1 ", 0), 0u) << trace;
  EXPECT_EQ(trace.find("\r\n"), trace.size() - 2) << trace;
}

}  // namespace
