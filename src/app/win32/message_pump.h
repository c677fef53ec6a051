#pragma once

// The program's message loop. Before a message is dispatched the input hook sees keyboard and
// mouse messages; when the queue has run empty the idle hook runs once before the loop waits.
// An exception a window procedure caught is thrown again here, after its message.

#include <windows.h>

#include <functional>

class MessagePump {
 public:
  std::function<void()> idle;
  std::function<void(unsigned message)> input;
  // Keys the window serves itself before the dialog navigation; true when used.
  std::function<bool(const MSG& msg)> keys;
  HWND dialog = nullptr;  // the window whose keyboard navigation (Tab, Enter) the loop serves

  // Runs until WM_QUIT; returns its exit code.
  int Run();
  // Runs what is queued now, then returns (a quit request stays queued for Run).
  void RunPending();

 private:
  void Dispatch(MSG& msg);
};

bool IsInputMessage(unsigned message);
