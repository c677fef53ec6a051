// The hand-off to the UI thread: runs there, in order, and nothing after shut-down.
#include "common/ui_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(UiThread, APostedFunctionRunsOnTheUiThreadInOrderWhileTheWorkerGoesOn) {
  ManualUiThread ui;
  const auto ui_id = std::this_thread::get_id();
  std::vector<std::thread::id> ran_on;
  std::vector<int> order;
  std::atomic<bool> worker_done{false};
  std::jthread worker([&] {
    for (int i = 0; i < 3; ++i) ui.Post([&, i] {
      ran_on.push_back(std::this_thread::get_id());
      order.push_back(i);
    });
    worker_done = true;  // nothing ran yet: posting never waits
  });
  worker.join();
  EXPECT_TRUE(worker_done);
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(ui.RunPending(), 3);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  for (const auto id : ran_on) EXPECT_EQ(id, ui_id);
}

TEST(UiThread, ShutDownDropsWhatIsQueuedAndWhatComesLater) {
  ManualUiThread ui;
  int ran = 0;
  ui.Post([&] { ++ran; });
  ui.ShutDown();
  EXPECT_TRUE(ui.IsShutDown());
  ui.Post([&] { ++ran; });
  EXPECT_EQ(ui.RunPending(), 0);
  EXPECT_EQ(ran, 0);
}

}  // namespace
