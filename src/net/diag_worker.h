#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>

#include "common/ui_thread.h"

// The thread of a diagnostics worker (the monitor, the route watcher): one step below normal
// priority, its body run with the stop request and the owner's `abandon`, any failure ending it
// quietly (the stop command still collects it), and its end posted to the UI thread. Its reports
// are posted too, never waited for, and dropped once the worker is gone.
//
// The owner keeps what the body uses alive until WaitFor, or declares the worker after it.
class DiagWorker {
 public:
  using Body = std::function<void(const std::stop_token& stop, const std::stop_token& abandon)>;

  explicit DiagWorker(UiThread& ui) : ui_(ui) {}
  DiagWorker(const DiagWorker&) = delete;
  DiagWorker& operator=(const DiagWorker&) = delete;

  // `on_end` is posted to the UI thread when the body has ended.
  void Start(std::stop_token abandon, Body body, std::function<void()> on_end);
  void Terminate() { thread_.request_stop(); }
  void WaitFor();
  bool Finished() const { return finished_; }

  // Runs `fn` on the UI thread later, unless this worker is gone by then (called by the body).
  void Report(std::function<void()> fn);

 private:
  UiThread& ui_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::atomic<bool> finished_{false};
  std::jthread thread_;
};
