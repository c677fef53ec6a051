#include "app/qt/first_paint_probe.h"

#include <cstdio>
#include <cstdlib>

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

class FirstPaint final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Only a paint that reaches the screen: a window can be painted before it is shown there.
    const auto* widget = qobject_cast<QWidget*>(watched);
    const bool on_screen = widget && widget->windowHandle() && widget->windowHandle()->isExposed();
    if (event->type() == QEvent::Paint && on_screen && !seen_) {
      seen_ = true;
      // After this paint is done; the quit skips the window's close, so nothing is saved.
      QTimer::singleShot(0, [] {
        std::fputs("first-paint\n", stdout);
        std::fflush(stdout);
        std::_Exit(0);
      });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool seen_ = false;
};

}  // namespace

void WatchFirstPaintForBenchmark(QWidget& window) {
  if (!std::getenv("CONNECTOR_BENCH_FIRST_PAINT")) return;
  window.installEventFilter(new FirstPaint(&window));
}
