#include "app/qt/qt_form_host.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

#include "app/qt/connector_window.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

QMessageBox::Icon ToQt(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

// Owned by the window: modal to it, centred on it. A box without a caption of its own carries the
// window's, never the program's file name that the system would show instead.
int Box(QWidget& owner, QMessageBox::Icon icon, const std::string& text, const std::string& caption,
        QMessageBox::StandardButtons buttons, QMessageBox::StandardButton default_button) {
  QMessageBox box(icon, caption.empty() ? owner.windowTitle() : Q(caption), Q(text), buttons, &owner);
  box.setDefaultButton(default_button);
  box.setWindowModality(Qt::WindowModal);
  return box.exec();
}

}  // namespace

QtFormHost::QtFormHost(ConnectorWindow& window, std::function<void(FormTimer)> expired) : window_(window) {
  connect(&idle_, &QTimer::timeout, this, [expired] { expired(FormTimer::Idle); });
  connect(&diag_, &QTimer::timeout, this, [expired] { expired(FormTimer::Diag); });
}

void QtFormHost::ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) {
  Box(window_, ToQt(icon), text, caption, QMessageBox::Ok, QMessageBox::Ok);
}

bool QtFormHost::AskYesNo(const std::string& text, const std::string& caption) {
  return Box(window_, QMessageBox::Question, text, caption, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
         QMessageBox::Yes;
}

void QtFormHost::ReportError(const std::string& text) {
  Box(window_, QMessageBox::Critical, text, {}, QMessageBox::Ok, QMessageBox::Ok);
}

void QtFormHost::SetTimer(FormTimer timer, bool enabled, int interval_ms) {
  QTimer& t = TimerOf(timer);
  if (enabled) {
    t.start(interval_ms);
  } else {
    t.stop();
  }
}

void QtFormHost::SetBusyPointer(bool busy) {
  if (busy) {
    window_.setCursor(Qt::WaitCursor);
  } else {
    window_.unsetCursor();
  }
}

void QtFormHost::FocusControl(ControlId control) { window_.Control(control)->setFocus(Qt::OtherFocusReason); }

void QtFormHost::SetClipboardText(const std::string& text) { QApplication::clipboard()->setText(Q(text)); }

void QtFormHost::SetStayOnTop(bool on_top) {
  if (StayOnTop() == on_top) return;
  const bool visible = window_.isVisible();
  window_.setWindowFlag(Qt::WindowStaysOnTopHint, on_top);
  // Changing the window's flags hides it.
  if (visible) window_.show();
}

bool QtFormHost::StayOnTop() const { return window_.windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

void QtFormHost::OpenUrl(const std::string& url) { QDesktopServices::openUrl(QUrl(Q(url), QUrl::StrictMode)); }

void QtFormHost::RepaintNow() {
  window_.repaint();
  QApplication::processEvents();
}

void QtFormHost::CloseWindow() { window_.close(); }
