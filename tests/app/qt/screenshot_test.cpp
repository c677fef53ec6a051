#include <gtest/gtest.h>

#include <set>

#include <QComboBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QTimer>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>
#include <QTest>

#include "app/qt/connector_window.h"
#include "app/form/qor_form.h"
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

// The boxes that tell how a client ended, in both languages, as the user sees them.
TEST(Screenshot, EachClientFailureBoxIsDrawnOnTheScreen) {
  ConnectorFixture fixture;
  ConnectorWindow& window = fixture.connector().Window();
  fixture.connector().Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_TRUE(fixture.launcher().on_end);
  struct Case {
    const char* name;
    int code;
  };
  const Case cases[] = {{"refused", 154}, {"account", 135}, {"unreachable", 147}, {"secure", 143},
                        {"no-display", 1}, {"printer", 138}, {"other", 128}};
  for (const int language : {0, 1}) {
    window.ControlAs<QComboBox>(ControlId::cbLang)->setCurrentIndex(language);
    const QString lang = QString::fromUtf8(fixture.connector().Form().InterfaceLanguage().data());
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " " + lang.toStdString());
      ClientEnd end;
      end.exit_code = c.code;
      end.signs.display_failed = c.code == 1;
      end.signs.printer_failed = c.code == 138;
      bool saved = false;
      QElapsedTimer shown;
      QTimer poll;
      QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        if (!shown.isValid()) shown.start();
        if (shown.elapsed() < 300) return;  // drawn by now
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(box->winId()).toImage();
        const QString file = QString(SCREENSHOT_DIR "/client-end-%1-%2.png").arg(c.name, lang);
        saved = !shot.isNull() && shot.save(file);
        EXPECT_EQ(box->parentWidget(), &window);
        EXPECT_FALSE(box->text().isEmpty());
        box->done(QMessageBox::Ok);
      });
      poll.start(20);
      fixture.launcher().on_end(end);
      EXPECT_TRUE(QTest::qWaitFor([&] { return saved; }, 10000));
    }
  }
}

}  // namespace
