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
  QThread* ran_on = nullptr;
  std::future<bool> worker = std::async(std::launch::async, [&] {
    return ui.RunAndWait([&] { ran_on = QThread::currentThread(); });
  });
  EXPECT_TRUE(ServeUntil(worker));
  EXPECT_EQ(ran_on, QCoreApplication::instance()->thread());
  EXPECT_EQ(redraws, 1);
}

TEST(QtUiThread, AfterShutDownHandOffsAreDroppedAndWaitingWorkersReleased) {
  std::atomic<int> ran = 0;
  QtUiThread ui;
  ui.Post([&] { ++ran; });  // queued before shut-down, reached after it
  std::future<bool> waiter = std::async(std::launch::async, [&] { return ui.RunAndWait([&] { ++ran; }); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let the worker block, if it will
  ui.ShutDown();
  EXPECT_FALSE(waiter.get());
  ui.Post([&] { ++ran; });
  QCoreApplication::processEvents();
  EXPECT_EQ(ran, 0);
}

}  // namespace
