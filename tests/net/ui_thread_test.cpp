// The hand-off to the UI thread: runs in order, waits, and drops everything after shut-down.
#include "common/ui_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(UiThread, AWorkerWaitsUntilItsFunctionRanOnTheUiThread) {
  ManualUiThread ui;
  const auto ui_id = std::this_thread::get_id();
  std::thread::id ran_on;
  std::atomic<bool> returned{false}, result{false};
  std::jthread worker([&] {
    result = ui.RunAndWait([&] { ran_on = std::this_thread::get_id(); });
    returned = true;
  });
  ASSERT_TRUE(ui.RunUntil([&] { return returned.load(); }));
  EXPECT_TRUE(result);
  EXPECT_EQ(ran_on, ui_id);
}

TEST(UiThread, ShutDownReleasesWaitersAndDropsHandOffs) {
  ManualUiThread ui;
  std::atomic<int> ran{0};
  std::atomic<bool> waiting_result{true};
  std::jthread worker([&] { waiting_result = ui.RunAndWait([&] { ++ran; }); });
  ui.Post([&] { ++ran; });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ui.ShutDown();
  worker.join();
  EXPECT_FALSE(waiting_result);
  EXPECT_FALSE(ui.RunAndWait([&] { ++ran; }));
  ui.Post([&] { ++ran; });
  EXPECT_EQ(ui.RunPending(), 0);
  EXPECT_EQ(ran, 0);
}

TEST(UiThread, AnAbandonedHandOffNeverRuns) {
  ManualUiThread ui;
  std::stop_source abandon;
  std::atomic<bool> returned{false};
  bool ran = false;
  std::jthread worker([&] {
    EXPECT_FALSE(ui.RunAndWait([&] { ran = true; }, abandon.get_token()));
    returned = true;
  });
  // Let the hand-off be queued, then give it up before the UI thread reaches it.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  abandon.request_stop();
  worker.join();
  EXPECT_TRUE(returned);
  ui.RunPending();
  EXPECT_FALSE(ran);
}

}  // namespace
