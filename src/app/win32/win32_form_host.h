#pragma once

// The services the window logic asks of the front end, in Win32: message boxes, timers, the
// clipboard, the busy pointer, the shell.

#include <windows.h>

#include <functional>

#include "app/form/form_host.h"

class ConnectorWindow;
class MessagePump;

class Win32FormHost final : public FormHost {
 public:
  Win32FormHost(ConnectorWindow& window, MessagePump& pump);

  void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;
  bool AskYesNo(const std::string& text, const std::string& caption) override;
  void ReportError(const std::string& text) override;
  void SetTimer(FormTimer timer, bool enabled, int interval_ms) override;
  void SetBusyPointer(bool busy) override;
  void FocusControl(ControlId control) override;
  void SetClipboardText(const std::string& text) override;
  void SetStayOnTop(bool on_top) override;
  bool StayOnTop() const override;
  void OpenUrl(const std::string& url) override;
  void RepaintNow() override;
  void CloseWindow() override;

  bool Busy() const { return busy_; }
  // The timer behind a WM_TIMER identifier.
  static bool TimerOf(UINT_PTR id, FormTimer& timer);

 private:
  ConnectorWindow& window_;
  MessagePump& pump_;
  bool busy_ = false;
};
