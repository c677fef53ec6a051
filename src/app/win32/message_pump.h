#pragma once

// The program's message loop. Before a message is dispatched the input hook sees keyboard and
// mouse messages; when the queue has run empty the idle hook runs once before the loop waits.

#include <windows.h>

#include <functional>

class MessagePump {
 public:
  std::function<void()> idle;
  std::function<void(unsigned message)> input;
  HWND dialog = nullptr;  // the window whose keyboard navigation (Tab, Enter) the loop serves

  // Runs until WM_QUIT; returns its exit code.
  int Run();
  // Runs what is queued now, then returns (a quit request stays queued for Run).
  void RunPending();

 private:
  void Dispatch(MSG& msg);
};

bool IsInputMessage(unsigned message);
