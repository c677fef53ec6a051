// The entry points' figures and the health line in the Qt window: what the logic shows reaches the
// list's rows, the health line and its mark, and what screen readers read; the list keeps its
// width, and the health line's texts fit its place in both languages, at once and twice the scale.
#include <gtest/gtest.h>

#include <cmath>

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QTest>

#include "app/form/qor_form.h"
#include "app/qt/connector_window.h"
#include "app/qt/form_binding.h"
#include "app/qt/health_mark.h"
#include "connector_fixture.h"
#include "net/server_selection.h"

namespace {

QString NameOf(QWidget* w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); }

ServerList Cycle(const std::string& host, TPingValues host_values) {
  return {{host, std::make_shared<TPingValues>(host_values)},
          {"127.0.0.8", std::make_shared<TPingValues>(TPingValues{5, 5, 0, 0, 5, 0})}};
}
const TPingValues kGood{12, 20, 0, 0, 5, 0};
const TPingValues kSilent{kNoAnswer, kNoAnswer, 0, 5, 5, kNoAnswer};
const TPingValues kLossy{30, 60, 0, 1, 5, 0};

QColor ColourOf(HealthState state) {
  const std::uint32_t rgb = HealthMarkColour(state);
  return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

class QtFiguresTest : public ::testing::Test {
 protected:
  QtConnector& c() { return fixture_.connector(); }
  TQorForm& form() { return c().Form(); }
  ConnectorWindow& window() { return c().Window(); }
  template <typename W>
  W* widget(ControlId id) { return window().ControlAs<W>(id); }
  void Measured(const TPingValues& values) {
    c().Binding().Call([&] { form().RecordCycle({2024, 3, 5, 14, 7, 9}, Cycle("127.0.0.3", values)); });
  }

  ConnectorFixture fixture_;
};

TEST_F(QtFiguresTest, RowsAndTheHealthLineReachTheWidgetsAndWhatScreenReadersRead) {
  const int list_width = widget<QComboBox>(ControlId::cbServer)->width();
  const int window_width = window().width();
  auto* list = widget<QComboBox>(ControlId::cbServer);
  auto* health = widget<QLabel>(ControlId::lHealth);
  auto* mark = widget<HealthMark>(ControlId::shHealth);
  EXPECT_FALSE(health->isVisibleTo(&window()));
  EXPECT_FALSE(mark->isVisibleTo(&window()));

  SelectionReport choice;
  choice.measured = {{"127.0.0.1", {41, 41, 0, 0, 2, 0}}, {"127.0.0.3", {9, 9, 0, 0, 2, 0}}};
  choice.chosen = "127.0.0.3";
  c().Binding().Call([&] { form().ChoiceMeasured(choice); });
  EXPECT_EQ(list->itemText(0), "Выбрать автоматически — 127.0.0.3, 9 мс");
  EXPECT_EQ(list->itemText(1), "127.0.0.1 — 41 мс");
  Measured(kGood);
  EXPECT_EQ(list->itemText(0), "Выбрать автоматически — 127.0.0.3, 12 мс") << "the chosen host's latest figure";
  EXPECT_EQ(list->itemText(3), "127.0.0.3 — 12 мс");
  EXPECT_EQ(list->itemData(3).toString(), "127.0.0.3") << "the entry's own text";
  QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(list)->child(0);
  ASSERT_NE(rows, nullptr);
  ASSERT_GT(rows->childCount(), 3);
  EXPECT_EQ(rows->child(3)->text(QAccessible::Name), "127.0.0.3 — 12 мс");
  list->setCurrentIndex(3);
  EXPECT_EQ(NameOf(list), "127.0.0.3 — 12 мс");
  EXPECT_EQ(RdpSettings.full_address, "127.0.0.3") << "the choice stores the host alone";

  EXPECT_TRUE(health->isVisibleTo(&window()));
  EXPECT_EQ(health->text(), "Связь: хорошая, 12 мс");
  EXPECT_EQ(NameOf(health), health->text());
  EXPECT_TRUE(mark->isVisibleTo(&window()));
  EXPECT_EQ(mark->Colour(), ColourOf(HealthState::Good));

  Measured(kSilent);
  EXPECT_EQ(health->text(), "Связь: точка входа не отвечает");
  EXPECT_EQ(mark->Colour(), ColourOf(HealthState::NoAnswer));
  EXPECT_EQ(list->itemText(3), "127.0.0.3 — нет ответа");
  EXPECT_EQ(NameOf(list), "127.0.0.3 — нет ответа");

  widget<QComboBox>(ControlId::cbLang)->setCurrentIndex(1);
  Measured(kLossy);
  EXPECT_EQ(health->text(), "Connection: unstable, 30 ms, 20% loss");
  EXPECT_EQ(NameOf(health), health->text());
  EXPECT_EQ(mark->Colour(), ColourOf(HealthState::Unstable));
  EXPECT_EQ(list->itemText(3), "127.0.0.3: 30 ms, 20% loss");
  EXPECT_EQ(list->currentIndex(), 3) << "a row changed in place keeps the selection";

  // A row's figure never widens the list or the window, once Qt's own size adjustment has run too.
  QTest::qWait(100);
  EXPECT_EQ(list->width(), list_width);
  EXPECT_EQ(window().width(), window_width);

  // A new start of the diagnostics: the line waits for its first cycle.
  c().Binding().Call([&] { form().ClearCycles(); });
  EXPECT_FALSE(health->isVisibleTo(&window()));
  EXPECT_FALSE(mark->isVisibleTo(&window()));
}

// The open list is wide enough for its longest row, whatever the closed list's width.
TEST_F(QtFiguresTest, TheOpenListShowsEachRowWhole) {
  c().Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
  auto* list = widget<QComboBox>(ControlId::cbServer);
  SelectionReport choice;
  choice.measured = {{"127.0.0.3", {799, 799, 0, 1, 2, 0}}};
  choice.chosen = "127.0.0.3";
  c().Binding().Call([&] { form().ChoiceMeasured(choice); });
  const QString longest = list->itemText(0);
  ASSERT_GT(list->fontMetrics().horizontalAdvance(longest), list->width()) << "a row longer than the closed list";
  list->showPopup();
  QAbstractItemView* rows = list->view();
  ASSERT_TRUE(QTest::qWaitFor([&] { return rows->isVisible(); }, 5000));
  EXPECT_GE(rows->viewport()->width(), rows->fontMetrics().horizontalAdvance(longest)) << longest.toStdString();
  list->hidePopup();
}

// Two lines of the health line's place hold each state's text, with the longest figure, in either
// language, in the window's font at its own scale and at twice it.
TEST(QtHealthLine, EachTextFitsItsPlaceInBothLanguagesAtOnceAndTwiceTheScale) {
  const ControlLayout& place = LayoutOf(ControlId::lHealth);
  const DiagSample longest{799, 799, 4, 5};  // one answer in five, at the answer time-out
  for (const double scale : {1.0, 2.0}) {
    const QFontMetrics metrics(WindowFont(scale));
    const int width = static_cast<int>(std::lround(place.width * scale));
    const int height = static_cast<int>(std::lround(place.height * scale));
    for (const std::string_view lang : {kLangRu, kLangEn}) {
      const LangTable texts = LangStringsFor(lang);
      for (const HealthState state : {HealthState::Good, HealthState::Unstable, HealthState::NoAnswer}) {
        const QString text = QString::fromStdString(HealthText(texts, state, longest));
        SCOPED_TRACE(text.toStdString() + " at " + std::to_string(scale));
        const QRect needed = metrics.boundingRect(QRect(0, 0, width, 10 * height), Qt::TextWordWrap, text);
        EXPECT_LE(needed.width(), width);
        EXPECT_LE(needed.height(), height);
      }
    }
  }
}

}  // namespace
