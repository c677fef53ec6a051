#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>

// Runs functions on the thread that owns the window's state. Workers never touch that state
// themselves: they hand a function over and, where they need the outcome, wait until it has run.
// After shut-down every hand-off is dropped unrun, so nothing runs on state already released.
class UiThread {
 public:
  UiThread();
  virtual ~UiThread() = default;
  UiThread(const UiThread&) = delete;
  UiThread& operator=(const UiThread&) = delete;

  // Runs fn later on the UI thread; silently dropped once the UI thread has shut down.
  virtual void Post(std::function<void()> fn) = 0;

  // Called from a worker: runs fn on the UI thread and blocks until it has run. Returns false,
  // without fn having run, when the UI thread has shut down or `abandon` was requested before fn
  // began; a worker blocked here is released by either. Never call it on the UI thread itself.
  bool RunAndWait(std::function<void()> fn, std::stop_token abandon = {});

  bool IsShutDown() const;

 protected:
  // Implementations call this when the UI thread stops serving: releases every waiting worker
  // and makes later hand-offs no-ops.
  void MarkShutDown();

 private:
  struct Gate {
    std::mutex mutex;
    std::condition_variable_any changed;
    bool shut_down = false;
  };
  std::shared_ptr<Gate> gate_;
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
