#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

// Runs functions on the thread that owns the window's state. Workers never touch that state
// themselves: they post a function and go on, never waiting for it to run, since the function may
// open a box whose nested loop runs the close, which joins the worker. What a worker needs back it
// gets through its own state before it starts or through its stop token. After shut-down every
// hand-off is dropped unrun, so nothing runs on state already released.
class UiThread {
 public:
  UiThread() = default;
  virtual ~UiThread() = default;
  UiThread(const UiThread&) = delete;
  UiThread& operator=(const UiThread&) = delete;

  // Runs fn later on the UI thread, in the order posted; silently dropped once the UI thread has
  // shut down.
  virtual void Post(std::function<void()> fn) = 0;

  bool IsShutDown() const { return shut_down_.load(); }

 protected:
  // Implementations call this when the UI thread stops serving: later hand-offs are no-ops.
  void MarkShutDown() { shut_down_ = true; }

 private:
  std::atomic<bool> shut_down_{false};
};

// A UI thread for tests: hand-offs queue up until the test, acting as the UI thread, runs them.
class ManualUiThread : public UiThread {
 public:
  ~ManualUiThread() override;

  void Post(std::function<void()> fn) override;

  // Runs what is queued now (not what those functions queue in turn); returns how many ran.
  int RunPending();

  // Serves hand-offs until pred() holds or the time-out passes; returns pred()'s last value.
  bool RunUntil(const std::function<bool()>& pred,
                std::chrono::milliseconds timeout = std::chrono::seconds(30));

  // Drops everything queued and everything posted later.
  void ShutDown();

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> queue_;
};
