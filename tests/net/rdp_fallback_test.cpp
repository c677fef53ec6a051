// Where ICMP is blocked: the automatic choice and the diagnostics turn to the RDP service.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "common/ui_thread.h"
#include "lang/lang_strings.h"
#include "net/diag_controller.h"
#include "net/diag_fakes.h"
#include "net/fake_icmp_echo.h"
#include "net/fake_probe_timing.h"
#include "net/fake_rdp_probe.h"
#include "net/server_selection.h"

namespace {

constexpr int X = -1;  // no answer, to a ping or to the RDP probe

// One scripted scenario: pings and services are indexed like hosts a..e, expected is the host the
// selection must report, and services_asked says whether each host's RDP service is tried.
struct FallbackCase {
  const char* name;
  std::vector<int> pings;     // one average per host a..e; both pings alike
  std::vector<int> services;  // one RDP round trip per host; both tries alike
  bool fallback;
  std::string expected;
  bool services_asked;
};

// The five cases with no ping answered let the services decide; the last shows that one answered
// ping, even a slow 900, beats faster services and leaves them unasked.
TEST(ServerSelection, AsksTheRdpServicesOnlyWhenNoHostAnsweredAPing) {
  const std::vector<std::string> hosts = {"a", "b", "c", "d", "e"};
  const FallbackCase cases[] = {
      {"no pings: the fastest service", {X, X, X, X, X}, {40, 25, 30, 60, 31}, true, "b", true},
      {"no pings: services tie, the earlier wins", {X, X, X, X, X}, {40, 25, 25, 60, 31}, true, "b", true},
      {"no pings: an answering service beats silence", {X, X, X, X, X}, {X, X, 700, X, X}, true, "c", true},
      {"nothing answers at all: the first host", {X, X, X, X, X}, {X, X, X, X, X}, true, "a", true},
      {"fallback off: the first host", {X, X, X, X, X}, {40, 5, 30, 60, 31}, false, "a", false},
      {"one ping answered: the pings decide", {X, X, X, 900, X}, {40, 5, 30, 60, 31}, true, "d", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeIcmpEcho echo;
    echo.SilenceIsQuick();
    FakeRdpProbe rdp;
    // The list starts with the "Auto" entry, so host i sits at list index i + 1, as the record
    // check below relies on.
    std::vector<std::string> texts = {"Auto"};
    for (std::size_t i = 0; i < hosts.size(); ++i) {
      texts.push_back(hosts[i]);
      echo.Script(hosts[i], {c.pings[i], c.pings[i]});
      rdp.Script(hosts[i], {c.services[i], c.services[i]});
    }
    ManualUiThread ui;
    // With the fallback off an empty RdpFallback is passed, so there is no probe to ask; port 3390
    // checks that the probe uses the configured port.
    ServerSelection sel(ui, echo, c.fallback ? RdpFallback{&rdp, 3390} : RdpFallback{}, QuickProbeTiming());
    const ServerList list = MakeServerList(texts);
    // The outer optional records whether the callback ran at all; the inner one is the chosen
    // host.
    std::optional<std::optional<std::string>> answer;
    sel.SelectServer("auto", list, "z", [&](std::optional<std::string> host) { answer = std::move(host); });
    // Pumps the manual UI thread until the callback has stored an answer; if it never does, the
    // case fails here.
    ASSERT_TRUE(ui.RunUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, std::optional<std::string>(c.expected));
    for (std::size_t i = 0; i < hosts.size(); ++i) {
      // When the fallback runs, every host's service is tried twice, matching the two scripted
      // round trips; otherwise never.
      EXPECT_EQ(rdp.Calls(hosts[i]), c.services_asked ? 2 : 0) << hosts[i];
      const auto ping = c.pings[i] == X ? kNoAnswer : static_cast<std::uint32_t>(c.pings[i]);
      // Even when a service chose the host, the ping records keep the ping results, kNoAnswer for
      // silence, not RDP times.
      EXPECT_EQ(list[i + 1].values->PingTime, ping) << "the records keep the pings' results";
    }
    if (c.services_asked) EXPECT_EQ(rdp.LastPort(), 3390);
  }
}

// The fallback is configured here with no port given, yet the answer is the first host "a" and the
// probe is never called.
TEST(ServerSelection, ASingleHostIsNotAskedAgain) {
  FakeIcmpEcho echo;
  echo.SilenceIsQuick();
  FakeRdpProbe rdp;
  ManualUiThread ui;
  ServerSelection sel(ui, echo, RdpFallback{&rdp}, QuickProbeTiming());
  const ServerList list = MakeServerList({"Auto", "a", "b"});
  std::optional<std::optional<std::string>> answer;
  sel.SelectServer("auto", list, "b", [&](std::optional<std::string> host) { answer = std::move(host); });
  ASSERT_TRUE(ui.RunUntil([&] { return answer.has_value(); }));
  EXPECT_EQ(*answer, std::optional<std::string>("a"));
  EXPECT_EQ(rdp.TotalCalls(), 0);
}

// Builds the line the monitor logs for a host from the current language's STR_PingInfo template,
// so expected lines follow whatever GetLangStrings chose.
std::string Info(const std::string& host, const TPingValues& v) {
  return FormatPingInfo(Str(STR_PingInfo), host, v.PingTime, v.PingMaxTime, v.PingErrorCount, v.PingCount);
}

// The first cycle of the monitor over scripted pings and services: the `count` lines it logged.
std::vector<std::string> FirstCycle(FakeIcmpEcho& echo, FakeRdpProbe* rdp, std::size_t count) {
  ManualUiThread ui;
  FakeDiagPage page;
  // The entry point is "e" and the reference address "r"; the RDP probe is handed in only when rdp
  // is given.
  TDiagThread monitor(echo, ui, page, page, FixedTime, "e", "r", 0, rdp ? RdpFallback{rdp} : RdpFallback{},
                      QuickProbeTiming());
  std::stop_source abandon;
  monitor.Start(abandon.get_token(), nullptr);
  // Waits only for count lines; anything logged later is cut off below, so a second cycle cannot
  // change the result.
  EXPECT_TRUE(ui.RunUntil([&] { return page.lines.size() >= count; }));
  // The UI thread is pumped until the monitor reports Finished before WaitFor, so work it posts
  // while ending can still run.
  monitor.Terminate();
  EXPECT_TRUE(ui.RunUntil([&] { return monitor.Finished(); }));
  monitor.WaitFor();
  page.lines.resize(std::min(page.lines.size(), count));
  return page.lines;
}

TEST(DiagMonitor, AnEntryPointThatLostEveryPingIsAskedThroughItsRdpService) {
  // Five pings all lost, shown as 10000 ms with 5 errors of 5; slow is five answers at 450 ms.
  // Only the fields Info prints reach the expected lines.
  const TPingValues dead{10000, 10000, 0, 5, 5, 10000};
  const TPingValues slow{450, 450, 160, 0, 5, 128};
  struct Case {
    const char* lang;
    int ping;  // the entry point's every answer; X for none
    std::deque<int> services;
    bool fallback;
    std::vector<std::string> expected;  // after the entry point's own line
  };
  // Round trips of 35 and 46 ms average 40.5, logged as 40; the last two cases, with the fallback
  // off or a ping answered, log no RDP line.
  const Case cases[] = {
      {"en", X, {35, 46}, true, {"e: RDP service answers in 40 ms"}},
      {"ru", X, {35, 46}, true, {"e: служба RDP отвечает за 40 мс"}},
      {"en", X, {X, X}, true, {"e: RDP service does not answer"}},
      {"ru", X, {X, X}, true, {"e: служба RDP не отвечает"}},
      {"en", X, {35, 46}, false, {}},
      {"en", 450, {35, 46}, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lang) + (c.fallback ? " with fallback, ping " : " without, ping ") + std::to_string(c.ping));
    GetLangStrings(c.lang);
    FakeIcmpEcho echo;
    echo.SilenceIsQuick();
    if (c.ping != X) echo.AlwaysAnswer("e", c.ping);
    FakeRdpProbe rdp;
    rdp.Script("e", c.services);
    // The expected log is the time stamp, the entry point's line, any RDP line, then the reference
    // address's line.
    std::vector<std::string> expected = {kFixedStamp, Info("e", c.ping == X ? dead : slow)};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    expected.push_back(Info("r", dead));
    EXPECT_EQ(FirstCycle(echo, c.fallback ? &rdp : nullptr, expected.size()), expected);
    // When no RDP line is expected, the entry point's service must not have been asked either.
    if (c.expected.empty()) EXPECT_EQ(rdp.Calls("e"), 0);
    EXPECT_EQ(rdp.Calls("r"), 0) << "the reference address is never asked";
  }
}

}  // namespace
