// The wait of the asynchronous echo: the answer's event and the stop, whichever comes first.
#include "net/pending_echo_win.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

std::unique_ptr<PendingEcho> Unanswered(std::atomic<bool>& released) {
  auto p = std::make_unique<PendingEcho>(INVALID_HANDLE_VALUE, kEchoTtl, sizeof(ICMP_ECHO_REPLY));
  p->on_release = [&released] { released = true; };
  return p;
}

TEST(PendingEcho, TheAnswerEndsTheWait) {
  std::atomic<bool> released{false};
  auto p = Unanswered(released);
  std::thread system([done = p->done] { SetEvent(done); });
  EXPECT_TRUE(AwaitEcho(p, {}));
  system.join();
  ASSERT_NE(p, nullptr);
  p.reset();
  EXPECT_TRUE(released);
}

// A silent host: the system would answer only at the time-out. The stop ends the wait at once; the
// request stays alive for the system until its event fires, then it is freed.
TEST(PendingEcho, AStopEndsTheWaitAndTheRequestIsFreedWhenTheSystemIsDone) {
  std::atomic<bool> released{false};
  auto p = Unanswered(released);
  const HANDLE done = p->done;
  std::stop_source stop;
  std::atomic<bool> waiting{false};
  std::thread stopper([&] {
    while (!waiting) std::this_thread::yield();
    stop.request_stop();
  });
  waiting = true;
  EXPECT_FALSE(AwaitEcho(p, stop.get_token()));
  stopper.join();
  EXPECT_EQ(p, nullptr);
  EXPECT_FALSE(released) << "freed while the system may still write into it";
  SetEvent(done);  // the time-out of the abandoned request
  for (int i = 0; i < 3000 && !released; ++i) Sleep(10);
  EXPECT_TRUE(released);
}

TEST(PendingEcho, AStopRequestedBeforehandDoesNotWait) {
  std::atomic<bool> released{false};
  auto p = Unanswered(released);
  const HANDLE done = p->done;
  std::stop_source stop;
  stop.request_stop();
  EXPECT_FALSE(AwaitEcho(p, stop.get_token()));
  SetEvent(done);
  for (int i = 0; i < 3000 && !released; ++i) Sleep(10);
  EXPECT_TRUE(released);
}

}  // namespace
