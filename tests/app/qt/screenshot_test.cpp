#include <gtest/gtest.h>

#include <set>

#include <QComboBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QWindow>

#include "app/qt/connector_window.h"
#include "app/form/qor_form.h"
#include "connector_fixture.h"
#include "lang/lang_strings.h"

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

// Pixels of `area` (in the picture's own coordinates) that are not `background`.
int PixelsOtherThan(const QImage& picture, const QRect& area, QRgb background) {
  int count = 0;
  const QRect inside = area.intersected(picture.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) count += (picture.pixel(x, y) & 0xffffff) != (background & 0xffffff);
  }
  return count;
}

// The boxes that tell how a client ended, in both languages, as the user sees them: each with its
// own text, drawn on the screen.
TEST(Screenshot, EachClientFailureBoxIsDrawnOnTheScreen) {
  ConnectorFixture fixture;
  ConnectorWindow& window = fixture.connector().Window();
  fixture.connector().Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_TRUE(fixture.launcher().on_end);
  struct Case {
    const char* name;
    int code;
    LangText text;  // STR_ClientFailed is filled with the code
  };
  const Case cases[] = {{"refused", 154, STR_ClientRefused},   {"account", 135, STR_ClientAccount},
                        {"unreachable", 147, STR_ClientUnreachable}, {"secure", 143, STR_ClientSecure},
                        {"no-display", 1, STR_NoDisplay},      {"printer", 138, STR_ClientPrinter},
                        {"other", 128, STR_ClientFailed}};
  for (const int language : {0, 1}) {
    window.ControlAs<QComboBox>(ControlId::cbLang)->setCurrentIndex(language);
    const std::string lang(fixture.connector().Form().InterfaceLanguage());
    const LangTable texts = LangStringsFor(lang);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " " + lang);
      const std::string expected = c.text == STR_ClientFailed    ? FillText(texts[c.text], std::to_string(c.code))
                                   : c.text == STR_ClientPrinter ? FillText(texts[c.text], texts[STR_cbRedirectprinters])
                                                                 : texts[c.text];
      ClientEnd end;
      end.exit_code = c.code;
      end.signs.display_failed = c.code == 1;
      end.signs.printer_failed = c.code == 138;
      bool drawn = false, closed = false;
      std::string shown;
      QElapsedTimer on_screen;
      QTimer poll;
      // The box is looked at as soon as it is on the screen, and until its text is drawn there.
      QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || !box->windowHandle() || !box->windowHandle()->isExposed()) return;
        if (!on_screen.isValid()) on_screen.start();
        if (on_screen.elapsed() > 10000) {  // never drawn: closed, so the test goes on to fail
          closed = true;
          box->done(QMessageBox::Ok);
          return;
        }
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (!label) return;
        shown = box->text().toStdString();
        const QImage shot =
            QGuiApplication::primaryScreen()->grabWindow(box->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const qreal ratio = box->devicePixelRatio();
        const QRect text_area(QRectF(QRectF(label->mapTo(box, QPoint(0, 0)), label->size()).topLeft() * ratio,
                                     QSizeF(label->size()) * ratio).toRect());
        // Written text: a good share of the text's place is not the box's background.
        if (PixelsOtherThan(shot, text_area, label->palette().color(label->backgroundRole()).rgb()) <
            text_area.width() * text_area.height() / 50) {
          return;
        }
        drawn = closed = true;
        EXPECT_EQ(box->parentWidget(), &window);
        const QString file = QString(SCREENSHOT_DIR "/client-end-%1-%2.png").arg(c.name, QString::fromStdString(lang));
        EXPECT_TRUE(shot.save(file)) << file.toStdString();
        box->done(QMessageBox::Ok);
      });
      poll.start(20);
      fixture.launcher().on_end(end);
      ASSERT_TRUE(QTest::qWaitFor([&] { return closed; }, 30000)) << "no box";
      EXPECT_TRUE(drawn) << "the box's text was not drawn; it said: " << shown;
      EXPECT_EQ(shown, expected);
    }
  }
}

}  // namespace
