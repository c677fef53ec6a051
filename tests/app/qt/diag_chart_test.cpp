// The diagnostics chart on Linux: the switch between log and chart, a redraw only when a cycle
// arrives, and a picture of the chart in both languages (off screen), kept beside the other
// screenshots.
#include <gtest/gtest.h>

#include <set>

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>

#include "app/form/diag_chart.h"
#include "app/form/qor_form.h"
#include "app/form/sample_diag_history.h"
#include "app/qt/connector_window.h"
#include "app/qt/diag_chart_widget.h"
#include "app/qt/form_binding.h"
#include "connector_fixture.h"

namespace {

// Counts the paints a widget gets.
class PaintCounter final : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(watched, event);
  }
};

class QtDiagChartTest : public ::testing::Test {
 protected:
  QtConnector& c() { return fixture_.connector(); }
  TQorForm& form() { return c().Form(); }
  DiagChartWidget* chart() { return c().Window().ControlAs<DiagChartWidget>(ControlId::chDiag); }
  QWidget* log() { return c().Window().Control(ControlId::mDiag); }

  void ShowDiagPage() {
    c().Window().show();
    c().Window().Pages()->setCurrentIndex(2);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&c().Window()));
  }
  void ShowChart() {
    auto* box = c().Window().ControlAs<QCheckBox>(ControlId::cbDiagChart);
    if (!box->isChecked()) QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
  }
  void RecordSample(std::uint32_t cycles = DiagHistory::kCycles) {
    c().Binding().Call([&] {
      RecordSampleCycles([&](const LocalDateTime& t, const ServerList& s) { form().RecordCycle(t, s); }, cycles);
    });
  }

  ConnectorFixture fixture_;
};

TEST_F(QtDiagChartTest, TheSwitchPutsTheChartInTheLogsPlaceAndBack) {
  ShowDiagPage();
  EXPECT_TRUE(log()->isVisible());
  EXPECT_FALSE(chart()->isVisible());
  EXPECT_EQ(chart()->geometry(), log()->geometry());
  ShowChart();
  EXPECT_EQ(AppSettings.diag_view, "chart");
  EXPECT_FALSE(log()->isVisible());
  EXPECT_TRUE(chart()->isVisible());
  QTest::mouseClick(c().Window().ControlAs<QCheckBox>(ControlId::cbDiagChart), Qt::LeftButton, {},
                    QPoint(4, 4));
  EXPECT_TRUE(log()->isVisible());
  EXPECT_FALSE(chart()->isVisible());
}

// The chart draws again when a cycle arrives, not on every redraw of the window.
TEST_F(QtDiagChartTest, ItIsRedrawnWhenACycleArrivesAndOnlyThen) {
  ShowDiagPage();
  ShowChart();
  RecordSample(10);
  PaintCounter counter;
  chart()->installEventFilter(&counter);
  QTest::qWait(50);
  const int settled = counter.paints;
  c().Binding().Sync();
  c().Binding().Call([] {});
  QTest::qWait(50);
  EXPECT_EQ(counter.paints, settled) << "nothing changed, nothing drawn";
  RecordSample(11);
  QTest::qWait(50);
  EXPECT_GT(counter.paints, settled);
  ASSERT_EQ(chart()->Model().series.size(), 2u);
  EXPECT_EQ(chart()->Model().series[0].runs.at(0).size(), 21u) << "ten cycles, then eleven more";
}

// Cycles that arrive while the chart is not shown (the log in its place, another page) are worked
// into it when it shows, with its summary for screen readers.
TEST_F(QtDiagChartTest, CyclesThatArrivedWhileItWasHiddenAreThereWhenItShows) {
  for (const bool other_page : {false, true}) {
    SCOPED_TRACE(other_page ? "another page" : "the log in its place");
    ShowDiagPage();
    if (other_page) {
      ShowChart();
      c().Window().Pages()->setCurrentIndex(0);
    }
    ASSERT_FALSE(chart()->isVisible());
    RecordSample(10 + 5 * other_page);
    c().Window().Pages()->setCurrentIndex(2);
    ShowChart();
    ASSERT_TRUE(chart()->isVisible());
    ASSERT_EQ(chart()->Model().series.size(), 2u);
    EXPECT_EQ(chart()->Model().series[0].runs.at(0).size(), other_page ? 25u : 10u);
    EXPECT_FALSE(chart()->accessibleDescription().isEmpty());
  }
}

// Off screen, from the fixed ten minutes, in both languages: kept in the build tree for a reviewer.
TEST_F(QtDiagChartTest, APictureOfTheChartInEachLanguage) {
  ShowDiagPage();
  ShowChart();
  RecordSample();
  const char* languages[] = {"ru", "en"};
  for (int lang = 0; lang < 2; ++lang) {
    c().Window().ControlAs<QComboBox>(ControlId::cbLang)->setCurrentIndex(lang);
    QTest::qWait(20);
    const QImage shot = c().Window().Page(LayoutPage::Diag)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString file = QString(SCREENSHOT_DIR "/chart-%1.png").arg(languages[lang]);
    EXPECT_TRUE(shot.save(file)) << file.toStdString();
    // The entry point's line is drawn in the theme's highlight colour, the texts in its text colour.
    const QRect area = chart()->geometry();
    std::set<QRgb> colours;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) colours.insert(shot.pixel(x, y));
    }
    EXPECT_TRUE(colours.count(chart()->palette().color(QPalette::Highlight).rgb())) << languages[lang];
    EXPECT_TRUE(colours.count(chart()->palette().color(QPalette::Text).rgb())) << languages[lang];
  }
}

// A screen reader announces the chart by its page's name, and reads its two summary lines as its
// description, in the window's language.
TEST_F(QtDiagChartTest, TheChartIsNamedByItsPageAndDescribedByItsSummary) {
  ShowDiagPage();
  ShowChart();
  RecordSample();
  for (const int lang : {1, 0}) {
    c().Window().ControlAs<QComboBox>(ControlId::cbLang)->setCurrentIndex(lang);
    QAccessibleInterface* chart_reader = QAccessible::queryAccessibleInterface(chart());
    ASSERT_NE(chart_reader, nullptr);
    EXPECT_EQ(chart_reader->text(QAccessible::Name), QString::fromStdString(form().tabDiag.caption.get()));
    QStringList summary;
    for (const std::string& line : DiagSummaryLines(form().DiagCycleHistory())) summary << QString::fromStdString(line);
    ASSERT_EQ(summary.size(), 2);
    EXPECT_EQ(chart_reader->text(QAccessible::Description), summary.join('\n'));
  }
}

}  // namespace
