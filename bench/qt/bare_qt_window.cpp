// The yardstick of the start-up benchmark: an empty Qt window of the connector's size, measured the
// same way as the connector.
#include <QApplication>
#include <QWidget>

#include "app/qt/first_paint_probe.h"
#include "app/window_layout.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QWidget window;
  window.resize(kClientWidth, kClientHeight);
  WatchFirstPaintForBenchmark(window);
  window.show();
  return QApplication::exec();
}
