#include "common/ui_thread.h"

#include <utility>

UiThread::UiThread() : gate_(std::make_shared<Gate>()) {}

bool UiThread::IsShutDown() const {
  std::lock_guard lock(gate_->mutex);
  return gate_->shut_down;
}

void UiThread::MarkShutDown() {
  {
    std::lock_guard lock(gate_->mutex);
    gate_->shut_down = true;
  }
  gate_->changed.notify_all();
}

namespace {

// One hand-off: whether it began, finished, or was given up by its worker.
struct HandOff {
  std::function<void()> fn;
  bool running = false;
  bool ran = false;
  bool given_up = false;
};

}  // namespace

bool UiThread::RunAndWait(std::function<void()> fn, std::stop_token abandon) {
  auto gate = gate_;
  auto call = std::make_shared<HandOff>();
  call->fn = std::move(fn);
  {
    std::lock_guard lock(gate->mutex);
    if (gate->shut_down || abandon.stop_requested()) return false;
  }
  // The queued function holds only shared state, never the worker's frame: a worker that gave up
  // may be gone by the time it is reached.
  Post([gate, call] {
    {
      std::lock_guard lock(gate->mutex);
      if (gate->shut_down || call->given_up) return;
      call->running = true;
    }
    call->fn();
    {
      std::lock_guard lock(gate->mutex);
      call->running = false;
      call->ran = true;
    }
    gate->changed.notify_all();
  });
  std::unique_lock lock(gate->mutex);
  // A function already running is waited for even when shut-down or abandon arrive meanwhile.
  gate->changed.wait(lock, abandon, [&] { return call->ran || (gate->shut_down && !call->running); });
  while (call->running) gate->changed.wait(lock);
  if (call->ran) return true;
  call->given_up = true;
  return false;
}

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
    now.swap(queue_);
  }
  int ran = 0;
  for (auto& fn : now) {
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
