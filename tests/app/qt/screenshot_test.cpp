#include <gtest/gtest.h>

#include <set>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>
#include <QTest>

#include "app/qt/connector_window.h"
#include "connector_fixture.h"

namespace {

// Grabs each page from the X server as the user sees it and keeps it in the build tree.
TEST(Screenshot, EachPageIsDrawnOnTheScreen) {
  ConnectorFixture fixture;
  ConnectorWindow& window = fixture.connector().Window();
  fixture.connector().Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const char* names[] = {"connect", "settings", "diagnostics"};
  for (int page = 0; page < 3; ++page) {
    window.Pages()->setCurrentIndex(page);
    QTest::qWait(200);
    const QImage shot =
        QGuiApplication::primaryScreen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), window.size() * window.devicePixelRatio());
    std::set<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 3) {
      for (int x = 0; x < shot.width(); x += 3) colours.insert(shot.pixel(x, y));
    }
    EXPECT_GT(colours.size(), 8u) << "page " << names[page] << " looks blank";
    const QString file = QString(SCREENSHOT_DIR "/page-%1-%2.png").arg(page + 1).arg(names[page]);
    EXPECT_TRUE(shot.save(file)) << file.toStdString();
  }
}

}  // namespace
