// IPv6 loopback through ICMPv6 sockets. (Wine's Icmp6SendEcho2 answers nothing, so the Windows
// build checks IPv4 only.)
#include <gtest/gtest.h>

#include "net/icmp_echo.h"

namespace {

TEST(SystemIcmpEcho, Ipv6LoopbackAnswers) {
  auto echo = MakeSystemIcmpEcho();
  const EchoReply r = echo->Echo("::1", kEchoTtl, 800);
  EXPECT_EQ(r.status, EchoStatus::NoError);
  EXPECT_EQ(r.from, "::1");
  EXPECT_EQ(echo->Echo("::1", 1, 800).status, EchoStatus::NoError) << "the host itself answers at any hop limit";
}

}  // namespace
