// The window as screen-reader, dark-theme and Russian users meet it, and as a dialog of its desktop:
// names read from the labels, the theme's colours, the lists' widths, the window's kind and place,
// the update question on top, Qt's own texts in the window's language, and a mouse move that draws
// nothing.
#include <gtest/gtest.h>

#include <cmath>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "app/form/control_bindings.h"
#include "app/form/control_labels.h"
#include "app/form/qor_form.h"
#include "app/qt/connector_window.h"
#include "app/qt/form_binding.h"
#include "app/qt/highlight_colour.h"
#include "app/qt/qt_form_host.h"
#include "box_watch.h"
#include "connector_fixture.h"
#include "qt_size_hints.h"

namespace {

class AppearanceTest : public ::testing::Test {
 protected:
  QtConnector& c() { return fixture_.connector(); }
  ConnectorWindow& window() { return c().Window(); }
  void SwitchLanguage(int entry) { window().ControlAs<QComboBox>(ControlId::cbLang)->setCurrentIndex(entry); }
  int Px(int v) { return static_cast<int>(std::lround(v * window().Scale())); }

  ConnectorFixture fixture_;
};

QString NameOf(QWidget* w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); }

// What a screen reader reads as the control's label: the name of each interface labelling it.
QStringList LabelsOf(QWidget* w) {
  QStringList labels;
  for (const auto& [label, relation] : QAccessible::queryAccessibleInterface(w)->relations(QAccessible::Label)) {
    labels << label->text(QAccessible::Name);
  }
  return labels;
}

// Edit boxes carry their label's text as their name; lists carry their entry as their name on Linux
// (Qt's choice) and are tied to their label, which screen readers announce with them. The log is
// named after its page.
TEST_F(AppearanceTest, EachFieldIsNamedByItsLabelInBothLanguages) {
  for (const int language : {0, 1, 0}) {
    SwitchLanguage(language);
    SCOPED_TRACE(c().Form().InterfaceLanguage());
    for (const ControlLabel& pair : kControlLabels) {
      SCOPED_TRACE(std::string(LayoutOf(pair.control).name));
      QWidget* control = window().Control(pair.control);
      const QString label = window().ControlAs<QLabel>(pair.label)->text();
      ASSERT_FALSE(label.isEmpty());
      EXPECT_EQ(LabelsOf(control), QStringList{label});
      if (qobject_cast<QLineEdit*>(control)) EXPECT_EQ(NameOf(control), label);
    }
    EXPECT_EQ(NameOf(window().Control(ControlId::mDiag)), QString::fromStdString(c().Form().tabDiag.caption));
  }
  EXPECT_EQ(NameOf(window().Control(ControlId::eUser)), "Имя пользователя");
}

TEST_F(AppearanceTest, LabelsFollowTheThemeAndOnlyTheHighlightIsRed) {
  c().Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
  const QPalette before = QApplication::palette();
  QPalette dark = before;
  dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
  dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
  QApplication::setPalette(dark);
  QCoreApplication::processEvents();  // the change reaches the widgets as an event
  const auto colour = [&](ControlId id) { return window().Control(id)->palette().color(QPalette::WindowText); };
  for (const bindings::LabelBinding& b : bindings::kLabels) EXPECT_EQ(colour(b.id), QColor(0xee, 0xee, 0xee)) << LayoutOf(b.id).name;

  c().Form().lUser.font_color = kColorRed;
  c().Binding().Sync();
  const QColor red = colour(ControlId::lUser);
  EXPECT_EQ(red.hsvHue(), 0) << "red";
  EXPECT_NE(red, QColor(255, 0, 0)) << "pure red reads poorly on the dark window";
  EXPECT_GE(ContrastRatio(red, dark.color(QPalette::Window)), 4.5);
  c().Form().eUserKeyPress();  // the reset after a red highlight
  c().Binding().Sync();
  EXPECT_EQ(colour(ControlId::lUser), QColor(0xee, 0xee, 0xee)) << "back to the theme, not to black";
  QApplication::setPalette(before);
  QCoreApplication::processEvents();
}

// Lists keep their place's width (so they line up with the edit boxes) and grow only where an entry
// needs more, by Qt's own measure of their entries; once Qt's own size adjustment has run too.
TEST_F(AppearanceTest, ListsKeepTheirPlacesWidthAndGrowOnlyForALongerEntry) {
  const auto check = [&](const char* when) {
    QTest::qWait(100);
    for (const ControlLayout& layout : kWindowLayout) {
      if (layout.kind != ControlKind::ComboBox) continue;
      SCOPED_TRACE(std::string(when) + " " + std::string(layout.name));
      auto* list = window().ControlAs<QComboBox>(layout.id);
      EXPECT_GE(list->width(), Px(layout.width));
      EXPECT_EQ(list->height(), Px(layout.height));
      if (list->width() > Px(layout.width)) {
        EXPECT_LE(list->width(), QtListWidthHint(*list)) << "grown beyond what its entries need";
      }
    }
  };
  c().Show();
  for (const int language : {1, 0}) {
    SwitchLanguage(language);
    check(language == 1 ? "English" : "Russian");
  }
  EXPECT_EQ(window().Control(ControlId::cbServer)->width(), Px(209));
  EXPECT_EQ(window().Control(ControlId::cbLang)->width(), Px(161));

  TComboBox<TPingValues>& servers = c().Form().cbServer;
  servers.SetItemText(6, "entry-point-with-a-long-name.eu-central.brannoway.example");
  c().Binding().Sync();
  check("a long entry");
  EXPECT_GT(window().Control(ControlId::cbServer)->width(), Px(209));
}

TEST_F(AppearanceTest, TheWindowIsAFixedDialogCentredWithItsIconAndDefaultButton) {
  c().Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
  const Qt::WindowFlags flags = window().windowFlags();
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
  const QRect screen = window().screen()->availableGeometry();
  // Centred before the frame is known: within the frame's few pixels.
  EXPECT_LE((window().frameGeometry().center() - screen.center()).manhattanLength(), 8);
  ASSERT_FALSE(window().windowIcon().isNull());
  // The built-in icon's pixels, read the right way round: the tile's blue above the monitor.
  EXPECT_EQ(window().windowIcon().pixmap(48, 48).toImage().pixelColor(24, 4), QColor(0x1D, 0x5F, 0xA6));
  EXPECT_TRUE(window().ControlAs<QPushButton>(ControlId::bConnect)->isDefault());
  EXPECT_TRUE(window().Control(ControlId::eUser)->font().bold());
  EXPECT_FALSE(window().Control(ControlId::ePassword)->font().bold());
  EXPECT_EQ(window().Control(ControlId::eUser)->font().pixelSize(), window().font().pixelSize());
}

// The question stays on top by itself: the main window keeps its native window, and Qt's buttons
// speak the window's language.
TEST_F(AppearanceTest, TheUpdateQuestionStaysOnTopWithoutRebuildingTheWindow) {
  c().Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
  const WId native = window().winId();
  const struct {
    int language;
    QString yes, no, undo;
  } cases[] = {{0, "&Да", "&Нет", "&Отменить действие"}, {1, "&Yes", "&No", "&Undo"}};
  for (const auto& k : cases) {
    SwitchLanguage(k.language);
    SCOPED_TRACE(c().Form().InterfaceLanguage());
    c().Host().SetStayOnTop(true);
    const SeenBox question = AnswerBox([&] { c().Host().AskYesNo("A new version is available", ""); }, QMessageBox::No);
    c().Host().SetStayOnTop(false);
    ASSERT_TRUE(question.shown);
    EXPECT_TRUE(question.flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(question.owner_on_top) << "the main window's flags change only by rebuilding it";
    EXPECT_EQ(question.yes, k.yes);
    EXPECT_EQ(question.no, k.no);
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Undo"), k.undo) << "the edit boxes' context menu";
    EXPECT_FALSE(window().windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(window().winId(), native);
    EXPECT_TRUE(window().isVisible());
  }
  const SeenBox later = AnswerBox([&] { c().Host().ShowMessage("text", "", MessageIcon::None); });
  EXPECT_FALSE(later.flags.testFlag(Qt::WindowStaysOnTopHint));
}

// A mouse move reaches the idle close's hook but draws nothing: a text changed behind the binding's
// back stays as it is until the state it shows changes.
TEST_F(AppearanceTest, AMouseMoveDrawsNothing) {
  c().Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
  auto* label = window().ControlAs<QLabel>(ControlId::lServer);
  label->setText("not drawn by the binding");
  QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), label->mapToGlobal(QPointF(5, 5)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(label, &move);
  c().Binding().Sync();
  EXPECT_EQ(label->text(), "not drawn by the binding");
  c().Form().lServer.caption = "Entry point";
  c().Binding().Sync();
  EXPECT_EQ(label->text(), "Entry point");
}

}  // namespace
