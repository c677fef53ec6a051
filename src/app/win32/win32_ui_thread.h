#pragma once

// Hand-offs to the UI thread through a hidden message-only window: a worker queues the function
// and, unless a wake-up is already on its way, posts one; the UI thread's message loop then runs
// everything queued.

#include <windows.h>

#include <deque>
#include <functional>
#include <mutex>

#include "common/ui_thread.h"

class Win32UiThread final : public UiThread {
 public:
  // Made on the UI thread. `after_each` runs there after every hand-off (the window redraws).
  // Throws std::system_error when the system gives no window to receive the hand-offs.
  explicit Win32UiThread(std::function<void()> after_each = {});
  ~Win32UiThread() override;

  void Post(std::function<void()> fn) override;

  // The UI thread stops serving: hand-offs queued or posted later are dropped.
  void ShutDown();

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wp, LPARAM lp);
  void RunQueued();

  HWND window_ = nullptr;
  std::function<void()> after_each_;
  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
  bool wake_posted_ = false;  // a wake-up message is in the queue, not yet taken
};
