/*
 * Implements the test UI thread. Post queues functions under the mutex and wakes waiters, while
 * the test thread drains them with RunPending or RunUntil. Shut-down sets the shared flag first
 * and then clears the queue; the destructor does the same.
 */
#include "common/ui_thread.h"

#include <utility>

ManualUiThread::~ManualUiThread() { ShutDown(); }

void ManualUiThread::Post(std::function<void()> fn) {
  if (IsShutDown()) return;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(fn));
  }
  posted_.notify_all();
}

int ManualUiThread::RunPending() {
  std::deque<std::function<void()>> now;
  {
    std::lock_guard lock(mutex_);
    // Swapping lets the functions run outside the lock, so they may post; whatever they post waits
    // for the next call.
    now.swap(queue_);
  }
  int ran = 0;
  for (auto& fn : now) {
    // Checked before each function because a Post that passed its own check just before shut-down
    // may still add work.
    if (IsShutDown()) break;
    fn();
    ++ran;
  }
  return ran;
}

bool ManualUiThread::RunUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!pred()) {
    if (RunPending() > 0) continue;
    if (std::chrono::steady_clock::now() >= deadline) return pred();
    // Short slices: pred may turn true without a hand-off (a worker that ended).
    std::unique_lock lock(mutex_);
    posted_.wait_for(lock, std::chrono::milliseconds(5), [&] { return !queue_.empty(); });
  }
  return true;
}

void ManualUiThread::ShutDown() {
  MarkShutDown();
  std::lock_guard lock(mutex_);
  queue_.clear();
}
