#include <gtest/gtest.h>

#include <set>

#include <QAbstractItemView>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QTimer>
#include <QPixmap>
#include <QScreen>
#include <QTabWidget>
#include <QTest>

#include "app/qt/connector_window.h"
#include "app/qt/form_binding.h"
#include "app/form/qor_form.h"
#include "connector_fixture.h"
#include "net/server_selection.h"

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
                        {"no-display", 1}, {"other", 128}};
  for (const int language : {0, 1}) {
    window.ControlAs<QComboBox>(ControlId::cbLang)->setCurrentIndex(language);
    const QString lang = QString::fromUtf8(fixture.connector().Form().InterfaceLanguage().data());
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " " + lang.toStdString());
      ClientEnd end;
      end.exit_code = c.code;
      end.display_failed = c.code == 1;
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

// The Connect page with the entry points' figures (the list open) and each state of the health line,
// in both languages, as the user sees it. Run once more at twice the scale (QT_SCALE_FACTOR=2).
TEST(Screenshot, TheConnectPageWithFiguresAndEachHealthState) {
  ConnectorFixture fixture;
  ConnectorWindow& window = fixture.connector().Window();
  TQorForm& form = fixture.connector().Form();
  FormBinding& binding = fixture.connector().Binding();
  fixture.connector().Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QString scale = window.devicePixelRatio() > 1 ? "-x2" : "";
  const auto cycle = [&](std::uint32_t average, std::uint32_t lost) {
    ServerList targets = MakeServerList({"127.0.0.3", "127.0.0.8"});
    *targets[0].values = {lost == 5 ? kNoAnswer : average, average, 0, lost, 5, 0};
    *targets[1].values = {5, 5, 0, 0, 5, 0};
    binding.Call([&] { form.RecordCycle({2024, 3, 5, 14, 7, 9}, targets); });
  };
  // The window, and the open list over it where it shows, each drawn as on the screen; drawn rather
  // than taken from the screen, which at twice the scale is smaller than the window.
  const auto shot = [&](const QString& name, const std::vector<QWidget*>& windows) {
    QTest::qWait(200);
    const qreal ratio = window.devicePixelRatio();
    const QPoint origin = window.mapToGlobal(QPoint(0, 0));
    QRect area(QPoint(0, 0), window.size());
    for (QWidget* w : windows) area = area.united(QRect(w->mapToGlobal(QPoint(0, 0)) - origin, w->size()));
    QImage image((area.size() * ratio), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::black);
    QPainter painter(&image);
    for (QWidget* w : windows) painter.drawPixmap(w->mapToGlobal(QPoint(0, 0)) - origin - area.topLeft(), w->grab());
    painter.end();
    const QString file = QString(SCREENSHOT_DIR "/%1%2.png").arg(name, scale);
    EXPECT_TRUE(image.save(file)) << file.toStdString();
  };
  struct State {
    const char* name;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> cycles;  // average, lost
  };
  const State states[] = {{"good", {{23, 0}, {24, 0}, {23, 0}}},
                          {"unstable", {{23, 0}, {450, 1}}},
                          {"no-answer", {{0, 5}}}};
  for (const int language : {0, 1}) {
    window.ControlAs<QComboBox>(ControlId::cbLang)->setCurrentIndex(language);
    const QString lang = QString::fromUtf8(form.InterfaceLanguage().data());
    // An automatic choice as the selection reports it.
    SelectionReport report;
    report.measured = {{"127.0.0.1", {41, 41, 0, 0, 2, 0}}, {"127.0.0.3", {23, 23, 0, 0, 2, 0}},
                       {"127.0.0.4", {37, 40, 0, 1, 2, 0}}, {"127.0.0.5", {118, 120, 0, 0, 2, 0}},
                       {"localhost", {kNoAnswer, kNoAnswer, 0, 2, 2, kNoAnswer}}};
    report.chosen = "127.0.0.3";
    report.skipped = "127.0.0.2";
    binding.Call([&] {
      form.ChoiceMeasured(report);
      form.cbServer.item_index = 0;
    });
    for (const State& state : states) {
      binding.Call([&] { form.ClearCycles(); });
      for (const auto& [average, lost] : state.cycles) cycle(average, lost);
      shot(QString("connect-health-%1-%2").arg(state.name, lang), {&window});
    }
    auto* list = window.ControlAs<QComboBox>(ControlId::cbServer);
    list->showPopup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->view()->isVisible(); }, 5000));
    shot(QString("connect-figures-list-%1").arg(lang), {&window, list->view()->window()});
    list->hidePopup();
  }
}

}  // namespace
