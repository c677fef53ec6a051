#pragma once

// Hand-offs to the UI thread as queued calls on Qt's event loop.

#include <functional>

#include <QObject>

#include "common/ui_thread.h"

class QtUiThread final : public UiThread {
 public:
  // `after_each` runs on the UI thread after every hand-off (the window redraws from the logic).
  explicit QtUiThread(std::function<void()> after_each = {});
  ~QtUiThread() override;

  void Post(std::function<void()> fn) override;

  // The UI thread stops serving: hand-offs queued or posted later are dropped.
  void ShutDown();

 private:
  QObject context_;  // lives on the UI thread; queued calls die with it
  std::function<void()> after_each_;
};
