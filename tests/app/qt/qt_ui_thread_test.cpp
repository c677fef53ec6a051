#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include <QCoreApplication>
#include <QThread>

#include "app/qt/qt_ui_thread.h"
#include "app/qt/serve_events.h"

namespace {

TEST(QtUiThread, AWorkersHandOffRunsOnTheGuiThreadAndTheWindowRedrawsAfterIt) {
  int redraws = 0;
  QtUiThread ui([&] { ++redraws; });
  std::atomic<QThread*> ran_on = nullptr;
  // The worker posts and ends: it never waits for the hand-off to run.
  std::future<void> worker = std::async(std::launch::async, [&] { ui.Post([&] { ran_on = QThread::currentThread(); }); });
  worker.get();
  std::promise<void> ran;
  std::future<void> ran_future = ran.get_future();
  ui.Post([&] { ran.set_value(); });
  ServeUntil(ran_future);
  EXPECT_EQ(ran_on.load(), QCoreApplication::instance()->thread());
  EXPECT_EQ(redraws, 2);
}

TEST(QtUiThread, AfterShutDownHandOffsAreDropped) {
  std::atomic<int> ran = 0;
  QtUiThread ui;
  ui.Post([&] { ++ran; });  // queued before shut-down, reached after it
  ui.ShutDown();
  ui.Post([&] { ++ran; });
  QCoreApplication::processEvents();
  EXPECT_EQ(ran, 0);
}

}  // namespace
