// The route watcher's comparison with the first route and its report block.
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

#include "common/ui_thread.h"
#include "lang/lang_strings.h"
#include "net/diag_fakes.h"
#include "net/trace_thread.h"

namespace {

using Lines = std::vector<std::string>;

TEST(RouteWatcher, HopAddressesAreTheTextBeforeEachLinesFirstBlank) {
  EXPECT_EQ(HopAddresses("10.0.0.1 3\r\n0.0.0.0 Timeout\r\n10.0.0.9 Destination host unreachable\r\n"),
            (Lines{"10.0.0.1", "0.0.0.0", "10.0.0.9"}));
  EXPECT_EQ(HopAddresses(" leading\r\nnoblank\r\n\r\nfe80::1 2\nlast 1"), (Lines{"fe80::1", "last"}));
  EXPECT_EQ(HopAddresses(""), Lines{});
}

// Runs a watcher over scripted traces and returns the log once every trace was taken.
Lines Watch(std::deque<std::string> traces, std::vector<std::string>& reference) {
  GetLangStrings("en");
  ManualUiThread ui;
  FakeDiagPage page;
  std::mutex m;
  std::atomic<bool> exhausted{false};
  RouteTracer tracer = [&](const std::string&, std::stop_token stop) {
    std::unique_lock lock(m);
    if (!traces.empty()) {
      std::string t = traces.front();
      traces.pop_front();
      return t;
    }
    exhausted = true;
    std::condition_variable_any cv;
    cv.wait(lock, stop, [] { return false; });
    return std::string();
  };
  std::stop_source abandon;
  TTraceThread watcher(ui, page, FixedTime, "host", reference, tracer, std::chrono::milliseconds(1), 2);
  watcher.Start(abandon.get_token(), nullptr);
  EXPECT_TRUE(ui.RunUntil([&] { return exhausted.load(); }));
  // The last report is posted before the tracer is asked again, but RunUntil may stop before it runs.
  ui.RunPending();
  watcher.Terminate();
  watcher.WaitFor();
  return page.lines;
}

Lines Block(const Lines& now, const Lines& first) {
  Lines b = {"", kFixedStamp, Str(STR_TraceChanged), Str(STR_NewTrace)};
  b.insert(b.end(), now.begin(), now.end());
  b.push_back("");
  b.push_back(Str(STR_OldTrace));
  b.insert(b.end(), first.begin(), first.end());
  b.push_back("");
  return b;
}

TEST(RouteWatcher, ReportsEveryRouteThatDiffersFromTheFirst) {
  GetLangStrings("en");
  const std::string ab = "10.0.0.1 1\r\n10.0.0.2 2\r\n";
  const std::string abc = ab + "10.0.0.3 3\r\n";
  const std::string a0 = "10.0.0.1 1\r\n0.0.0.0 Timeout\r\n";
  struct Case {
    const char* name;
    std::deque<std::string> traces;
    Lines expected;
  };
  const Case cases[] = {
      {"first route recorded, same route again", {ab, ab}, {}},
      {"one hop longer", {ab, abc}, Block({"10.0.0.1", "10.0.0.2", "10.0.0.3"}, {"10.0.0.1", "10.0.0.2"})},
      {"a hop went silent", {ab, a0}, Block({"10.0.0.1", "0.0.0.0"}, {"10.0.0.1", "10.0.0.2"})},
      {"a lasting change is reported each time against the first route",
       {ab, abc, abc},
       [] {
         Lines l = Block({"10.0.0.1", "10.0.0.2", "10.0.0.3"}, {"10.0.0.1", "10.0.0.2"});
         const Lines again = l;
         l.insert(l.end(), again.begin(), again.end());
         return l;
       }()},
      {"an empty first result records nothing", {"", ab, ab}, {}},
      {"an empty later result is a change", {ab, ""}, Block({}, {"10.0.0.1", "10.0.0.2"})},
      {"addresses compare exactly", {"fe80::A 1\r\n", "fe80::a 1\r\n"}, Block({"fe80::a"}, {"fe80::A"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> reference;
    EXPECT_EQ(Watch(c.traces, reference), c.expected);
  }
}

TEST(RouteWatcher, TheFirstRouteStaysTheReference) {
  std::vector<std::string> reference;
  Watch({"a 1\r\n", "b 1\r\n", "c 1\r\n"}, reference);
  EXPECT_EQ(reference, Lines{"a"});
}

// A tracer that fails at once (out of memory, say) is still followed by the wait: a watcher that
// skipped it would trace again at once, without end.
TEST(RouteWatcher, AFailedTraceIsFollowedByTheWaitToo) {
  ManualUiThread ui;
  FakeDiagPage page;
  std::vector<std::string> reference;
  std::atomic<int> traces{0};
  RouteTracer failing = [&](const std::string&, std::stop_token) -> std::string {
    ++traces;
    throw std::bad_alloc();
  };
  TTraceThread watcher(ui, page, FixedTime, "host", reference, failing, std::chrono::hours(1), 1);
  std::stop_source abandon;
  watcher.Start(abandon.get_token(), nullptr);
  while (traces == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // room for a spinning watcher to go on
  watcher.Terminate();
  watcher.WaitFor();
  EXPECT_EQ(traces, 1);
  EXPECT_TRUE(page.lines.empty());
}

}  // namespace
