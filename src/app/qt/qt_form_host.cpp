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
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

struct BoxKind {
  QMessageBox::Icon icon;
  QMessageBox::StandardButtons buttons;
  QMessageBox::StandardButton default_button;
};

// Owned by the window: modal to it, centred on it. A box without a caption of its own carries the
// window's, never the program's file name that the system would show instead. Its text is shown as
// it stands: a host name or a system error that looks like markup is not formatted.
int Box(QWidget& owner, const BoxKind& kind, const std::string& text, const std::string& caption, bool on_top) {
  QMessageBox box(kind.icon, caption.empty() ? owner.windowTitle() : Q(caption), Q(text), kind.buttons, &owner);
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(kind.default_button);
  box.setWindowModality(Qt::WindowModal);
  // Set before the box's native window exists; the main window itself is never rebuilt for it.
  box.setWindowFlag(Qt::WindowStaysOnTopHint, on_top);
  return box.exec();
}

}  // namespace

QtFormHost::QtFormHost(ConnectorWindow& window, std::function<void(FormTimer)> expired) : window_(window) {
  connect(&idle_, &QTimer::timeout, this, [expired] { expired(FormTimer::Idle); });
  connect(&diag_, &QTimer::timeout, this, [expired] { expired(FormTimer::Diag); });
}

void QtFormHost::ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) {
  Box(window_, {ToQt(icon), QMessageBox::Ok, QMessageBox::Ok}, text, caption, boxes_on_top_);
}

bool QtFormHost::AskYesNo(const std::string& text, const std::string& caption) {
  const BoxKind question{QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes};
  return Box(window_, question, text, caption, boxes_on_top_) == QMessageBox::Yes;
}

void QtFormHost::ReportError(const std::string& text) {
  Box(window_, {QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok}, text, {}, boxes_on_top_);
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

// The window logic gives the log with the CR LF line ends of its Windows text; programs on Linux
// expect LF alone, and would paste a stray CR at the end of every line.
void QtFormHost::SetClipboardText(const std::string& text) {
  QString lines = Q(text);
  lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QApplication::clipboard()->setText(lines);
}

// Staying on top is asked for around a question: the boxes shown meanwhile stay on top. Changing
// the main window's own flag would make Qt destroy and rebuild its native window (flicker, a new
// task-bar entry, and on Wayland maybe a new place).
void QtFormHost::SetStayOnTop(bool on_top) { boxes_on_top_ = on_top; }

bool QtFormHost::StayOnTop() const { return boxes_on_top_; }

void QtFormHost::OpenUrl(const std::string& url) { QDesktopServices::openUrl(QUrl(Q(url), QUrl::StrictMode)); }

// Runs from the activation handler, before it may connect: the pending drawing and the workers'
// results run, but not the user's input or a close, which wait for the event loop.
void QtFormHost::RepaintNow() {
  window_.repaint();
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void QtFormHost::CloseWindow() { window_.close(); }
