// The diagnostics monitor's log lines and the start/stop command.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <optional>

#include "common/ui_thread.h"
#include "lang/lang_strings.h"
#include "net/diag_controller.h"
#include "net/diag_fakes.h"
#include "net/fake_icmp_echo.h"
#include "net/fake_probe_timing.h"
#include "net/trace_route.h"

namespace {

using Lines = std::vector<std::string>;

// Builds the expected log line in the same way as the monitor, from the active STR_PingInfo:
// PingTime as the average, PingMaxTime as the maximum, and PingErrorCount lost of PingCount sent.
std::string Info(const std::string& host, const TPingValues& v) {
  return FormatPingInfo(Str(STR_PingInfo), host, v.PingTime, v.PingMaxTime, v.PingErrorCount, v.PingCount);
}

// Each field is zero-padded to a fixed width, so {2025, 1, 2, 23, 59, 58} gives "2025-01-02
// 23:59:58".
TEST(LocalTime, TimestampsReadYearMonthDayHoursMinutesSeconds) {
  EXPECT_EQ(FormatTimestamp(FixedTime()), kFixedStamp);
  EXPECT_EQ(FormatTimestamp({1999, 12, 31, 0, 0, 0}), "1999-12-31 00:00:00");
  EXPECT_EQ(FormatTimestamp({2025, 1, 2, 23, 59, 58}), "2025-01-02 23:59:58");
}

TEST(DiagMonitor, LogsACycleOnlyWhenTheEntryPointAverageIsAbove400) {
  GetLangStrings("en");
  // The average of fine is exactly 400 and that of slow is 401. The limit is strictly greater than
  // 400, so fine logs nothing even with the reference dead.
  const TPingValues fine{400, 900, 32, 0, 5, 128}, slow{401, 500, 160, 0, 5, 128};
  const TPingValues dead{10000, 10000, 0, 5, 5, 10000}, ok{12, 20, 160, 0, 5, 128};
  struct Case {
    const char* name;
    TPingValues entry, reference;
    Lines expected;
  };
  const Case cases[] = {
      {"401 ms: stamp, entry point, reference", slow, ok, {kFixedStamp, Info("e", slow), Info("r", ok)}},
      {"400 ms and the reference dead: nothing", fine, dead, {}},
      {"entry point unreachable", dead, dead, {kFixedStamp, Info("e", dead), Info("r", dead)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeIcmpEcho echo;
    ManualUiThread ui;
    FakeDiagPage page;
    // The page serves both as the log and as the cycle record. Servers()[0] is the entry point "e"
    // and [1] is the reference "r". PrintInfo runs one cycle directly, with no worker thread.
    TDiagThread monitor(echo, ui, page, page, FixedTime, "e", "r");
    *monitor.Servers()[0].values = c.entry;
    *monitor.Servers()[1].values = c.reference;
    monitor.PrintInfo();
    EXPECT_EQ(page.lines, c.expected);
    // The chart records every cycle, logged or not.
    ASSERT_EQ(page.history.Size(), 1u);
    // The chart sample takes its average from PingTime and its lost count from PingErrorCount.
    EXPECT_EQ(page.history.At(0).targets[0].average, c.entry.PingTime);
    EXPECT_EQ(page.history.At(0).targets[1].lost, c.reference.PingErrorCount);
    EXPECT_EQ(page.history.At(0).time.minute, FixedTime().minute);
    EXPECT_EQ(page.history.Name(1), "r");
  }
  EXPECT_EQ(Info("e", dead), "e, Avg .: 10000 ms, Max .: 10000, Loss: 5 of 5");
}

// The window's side: a choice of host that completes when the test says so.
struct Fixture {
  FakeIcmpEcho echo;
  ManualUiThread ui;
  FakeDiagPage page;
  // Completions of the host choice are kept here when answer_at_once is false, so a test can
  // finish the choice later.
  std::vector<ServerSelection::Completion> pending;
  // This is what the host choice reports; reset to empty, it means there is no host to watch.
  std::optional<std::string> host = "entry";
  bool answer_at_once = true;
  // The default trace returns one hop, and tests replace it; Make reads this member at each call,
  // not at construction.
  std::function<std::string(const std::string&, std::stop_token)> tracer = [](const std::string&, std::stop_token) {
    return std::string("10.0.0.1 1\r\n");
  };
  DiagPacing pacing{0, std::chrono::seconds(1), 600};
  std::optional<DiagController> diag;

  Fixture() {
    GetLangStrings("en");
    // The reference has no script, so quick silence makes it report all five lost at once.
    // QuickProbeTiming drops the pacing sleeps, so cycles run back to back.
    echo.SilenceIsQuick();
    pacing.probe = QuickProbeTiming();
  }
  DiagController& Make() {
    diag.emplace(
        ui, echo, page, page, page,
        [this](ServerSelection::Completion done) {
          // The choice either completes right away or is queued for the test to complete.
          if (answer_at_once) done(host); else pending.push_back(std::move(done));
        },
        "reference", [this](const std::string& h, std::stop_token s) { return tracer(h, s); }, FixedTime, pacing);
    return *diag;
  }
  // A stop is finished when the tag is back to 0 and the button is enabled again; this runs queued
  // UI work for up to 20 s.
  bool Stopped() { return ui.RunUntil([&] { return page.tag == 0 && page.enabled; }, std::chrono::seconds(20)); }
};

TEST(DiagCommand, StartsLogsSlowCyclesAndStopsInOrder) {
  Fixture f;
  f.echo.AlwaysAnswer("entry", 401);
  DiagController& diag = f.Make();
  // A click while stopped sets tag 1 and the stop caption. Because the host is answered at once,
  // the workers already exist when the click returns.
  diag.bDiagClick();
  EXPECT_EQ(f.page.tag, 1);
  EXPECT_EQ(f.page.caption, Str(STR_DiagStop));
  EXPECT_TRUE(f.page.enabled);
  EXPECT_TRUE(diag.WorkersExist());
  ASSERT_TRUE(f.ui.RunUntil([&] { return f.page.lines.size() >= 4; }));
  EXPECT_EQ(f.page.lines[0], "Diagnostics started");
  EXPECT_EQ(f.page.lines[1], kFixedStamp);
  EXPECT_EQ(f.page.lines[2], "entry, Avg .: 401 ms, Max .: 401, Loss: 0 of 5");
  EXPECT_EQ(f.page.lines[3], "reference, Avg .: 10000 ms, Max .: 10000, Loss: 5 of 5");

  diag.bDiagClick();
  // The button stays disabled until the workers have ended; Stopped waits for that.
  EXPECT_FALSE(f.page.enabled);
  ASSERT_TRUE(f.Stopped());
  EXPECT_EQ(f.page.lines.back(), "Diagnostics stopped");
  EXPECT_EQ(f.page.caption, Str(STR_DiagStart));
  EXPECT_FALSE(diag.WorkersExist());
  // Without the start and stop lines, the log must be a multiple of three (stamp, entry,
  // reference), so a stop never cuts a cycle's lines.
  EXPECT_EQ((f.page.lines.size() - 2) % 3, 0u) << "whole cycles only, then the stop line";
}

// The second trace returns another hop. If the first route were kept, the second run would log
// STR_TraceChanged instead of recording the new one.
TEST(DiagCommand, EachStartForgetsTheRecordedRoute) {
  Fixture f;
  f.echo.AlwaysAnswer("entry", 1);
  std::atomic<int> traces{0};
  f.tracer = [&](const std::string&, std::stop_token) {
    ++traces;
    return std::string(traces == 1 ? "10.0.0.1 1\r\n" : "10.9.9.9 1\r\n");
  };
  DiagController& diag = f.Make();
  diag.bDiagClick();
  ASSERT_TRUE(f.ui.RunUntil([&] { return traces == 1; }));
  diag.bDiagClick();
  ASSERT_TRUE(f.Stopped());
  EXPECT_EQ(diag.Trace(), Lines{"10.0.0.1"});
  diag.bDiagClick();
  ASSERT_TRUE(f.ui.RunUntil([&] { return traces == 2; }));
  diag.bDiagClick();
  ASSERT_TRUE(f.Stopped());
  EXPECT_EQ(diag.Trace(), Lines{"10.9.9.9"}) << "the second start records a fresh reference";
  for (const auto& line : f.page.lines) EXPECT_NE(line, Str(STR_TraceChanged));
}

// The chart's record fills with every cycle and starts empty at each start.
TEST(DiagCommand, EachStartEmptiesTheChartsRecord) {
  Fixture f;
  f.echo.AlwaysAnswer("entry", 3);
  DiagController& diag = f.Make();
  diag.bDiagClick();
  // An average of 3 ms is below the limit, so cycles are charted while only the start line is
  // logged.
  ASSERT_TRUE(f.ui.RunUntil([&] { return f.page.cycles >= 2; }));
  EXPECT_EQ(f.page.lines, Lines{"Diagnostics started"}) << "fine cycles are charted, not logged";
  EXPECT_EQ(f.page.history.Name(0), "entry");
  EXPECT_EQ(f.page.history.Name(1), "reference");
  EXPECT_EQ(f.page.history.At(0).targets[0], (DiagSample{3, 3, 0, 5}));
  diag.bDiagClick();
  ASSERT_TRUE(f.Stopped());
  EXPECT_FALSE(f.page.history.Empty()) << "a stop keeps what was charted";
  // With the choice held back, the third click still clears the record before any host is known;
  // clears is 2, one for each start.
  f.answer_at_once = false;
  diag.bDiagClick();
  EXPECT_EQ(f.page.clears, 2);
  EXPECT_TRUE(f.page.history.Empty());
  // Completing the held choice starts the workers, which chart new cycles.
  f.pending.at(0)("entry");
  ASSERT_TRUE(f.ui.RunUntil([&] { return !f.page.history.Empty(); }));
  diag.bDiagClick();
  ASSERT_TRUE(f.Stopped());
}

// With no host, the start line and the stop line are both logged at once, and the button returns
// to start.
TEST(DiagCommand, NoHostToWatchStartsNoWorker) {
  Fixture f;
  f.host.reset();
  DiagController& diag = f.Make();
  diag.bDiagClick();
  EXPECT_FALSE(diag.WorkersExist());
  EXPECT_EQ(f.page.tag, 0);
  EXPECT_EQ(f.page.caption, Str(STR_DiagStart));
  EXPECT_TRUE(f.page.enabled);
  EXPECT_EQ(f.page.lines, (Lines{"Diagnostics started", "Diagnostics stopped"}));
}

TEST(DiagCommand, AStopWhileTheHostIsChosenCancelsTheStart) {
  Fixture f;
  f.answer_at_once = false;
  DiagController& diag = f.Make();
  diag.bDiagClick();
  EXPECT_FALSE(f.page.enabled);
  diag.bDiagClick();  // the start-up timer may click although the button is disabled
  EXPECT_EQ(f.page.tag, 0);
  ASSERT_EQ(f.pending.size(), 1u);
  // A choice that completes after the stop starts nothing and logs nothing more.
  f.pending[0]("entry");
  EXPECT_FALSE(diag.WorkersExist());
  EXPECT_EQ(f.page.lines, (Lines{"Diagnostics started", "Diagnostics stopped"}));
}

// A trace in progress ends soon after the stop: the window never waits out silent hops.
TEST(DiagCommand, StopEndsATraceInProgress) {
  Fixture f;
  f.echo.AlwaysAnswer("entry", 1);
  FakeIcmpEcho silent;  // every hop waits its whole 5 s unless stopped
  std::atomic<bool> tracing{false};
  f.tracer = [&](const std::string& h, std::stop_token s) {
    tracing = true;
    return TraceRouteHost(silent, h, s);
  };
  DiagController& diag = f.Make();
  diag.bDiagClick();
  ASSERT_TRUE(f.ui.RunUntil([&] { return tracing.load(); }));
  // The pause lets the trace reach a silent hop before the stop.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto t0 = std::chrono::steady_clock::now();
  diag.bDiagClick();
  // The stop must end within 5 s, before a single silent hop could wait out its time.
  ASSERT_TRUE(f.ui.RunUntil([&] { return f.page.tag == 0; }, std::chrono::seconds(5)));
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
  std::cout << "stop during a trace took " << ms.count() << " ms\n";
  EXPECT_EQ(f.page.lines.back(), "Diagnostics stopped");
}

TEST(DiagCommand, HundredStartsAndStops) {
  Fixture f;
  f.echo.AlwaysAnswer("entry", 0);
  DiagController& diag = f.Make();
  for (int i = 0; i < 100; ++i) {
    diag.bDiagClick();
    ASSERT_TRUE(diag.WorkersExist());
    diag.bDiagClick();
    ASSERT_TRUE(f.Stopped()) << "cycle " << i;
    ASSERT_FALSE(diag.WorkersExist());
  }
  EXPECT_EQ(f.page.lines.back(), "Diagnostics stopped");
}

// Closing the window while everything runs: the workers end and nothing runs afterwards.
TEST(DiagCommand, DestroyedWhileRunning) {
  Fixture f;
  FakeIcmpEcho silent;
  f.tracer = [&](const std::string& h, std::stop_token s) { return TraceRouteHost(silent, h, s); };
  f.echo.AlwaysAnswer("entry", 500);
  f.Make().bDiagClick();
  f.ui.RunUntil([&] { return f.page.lines.size() > 1; }, std::chrono::seconds(10));
  // Destroying the controller while it runs ends its workers. Running the queued UI work
  // afterwards must add no lines, so no posted work touches the page after destruction.
  f.diag.reset();
  const auto lines = f.page.lines.size();
  f.ui.RunPending();
  EXPECT_EQ(f.page.lines.size(), lines);
}

}  // namespace
