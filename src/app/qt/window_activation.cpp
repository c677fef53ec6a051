#include "app/qt/window_activation.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "app/qt/x11_requests.h"
#include "common/environment.h"

namespace {

constexpr char kTokenVariable[] = "XDG_ACTIVATION_TOKEN";

}  // namespace

void ActivateForRequest(QWidget& window, const instance::ActivationRequest& request,
                        const std::function<void()>& activate) {
  window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
  window.show();
  window.raise();
  if (!request.desktop_startup_id.empty()) AdoptX11StartupId(window, request.desktop_startup_id);
  if (!request.xdg_activation_token.empty()) env::Set(kTokenVariable, request.xdg_activation_token);
  activate ? activate() : window.activateWindow();
  // The token was for this one activation; Qt consumes it, and a child must never inherit it.
  env::Unset(kTokenVariable);
  if (!request.desktop_startup_id.empty()) CompleteX11Startup(window, request.desktop_startup_id);

  QTimer::singleShot(kAttentionDelayMs, &window, [target = QPointer<QWidget>(&window)] {
    if (!target || target->isActiveWindow()) return;
    QApplication::alert(target);
    FlushX11Requests();
  });
}
