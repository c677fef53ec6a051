#pragma once

// The window logic's services on Qt: message boxes, timers, pointer, focus, clipboard, stay on top,
// the browser, repaint and close.

#include <array>
#include <functional>

#include <QObject>
#include <QTimer>

#include "app/form/form_host.h"

class ConnectorWindow;

class QtFormHost final : public QObject, public FormHost {
  Q_OBJECT

 public:
  // `expired` runs when a timer fires.
  QtFormHost(ConnectorWindow& window, std::function<void(FormTimer)> expired);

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

  const QTimer& Timer(FormTimer timer) const { return timers_[static_cast<std::size_t>(timer)]; }

 private:

  ConnectorWindow& window_;
  bool boxes_on_top_ = false;
  std::array<QTimer, 3> timers_;  // by FormTimer
};
