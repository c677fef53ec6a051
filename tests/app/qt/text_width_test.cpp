// The widths the window works out for its labels and lists are the widths Qt's own size hints ask
// for the same text in the same font, so measuring each text once changes no control's place.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "app/form/qor_form.h"
#include "app/qt/connector_window.h"
#include "app/qt/fitting_combo_box.h"
#include "app/qt/form_binding.h"
#include "app/qt/text_width.h"
#include "connector_fixture.h"
#include "qt_size_hints.h"

namespace {

TEST(TextWidth, EveryLabelAndListOfTheWindowAsksWhatQtAsksInBothLanguages) {
  ConnectorFixture fixture;
  QtConnector& c = fixture.connector();
  for (const char* language : {"ru", "en"}) {
    c.Form().TranslateApp(language);
    c.Binding().Sync();
    for (const ControlLayout& layout : kWindowLayout) {
      SCOPED_TRACE(std::string(language) + " " + std::string(layout.name));
      QWidget* control = c.Window().Control(layout.id);
      if (layout.kind == ControlKind::Label) EXPECT_EQ(TextWidth(*control), control->sizeHint().width());
      if (layout.kind == ControlKind::ComboBox) {
        const auto& list = static_cast<const QComboBox&>(*control);
        ASSERT_GT(list.count(), 0);
        EXPECT_EQ(TextWidth(*control), QtListWidthHint(list));
      }
    }
  }
}

// Labels and lists in the window's font that the window's own texts do not show: mnemonics, right
// alignment, margins, frames, rich text, no entries and a long one.
TEST(TextWidth, OtherLabelsAndListsAskWhatQtAsks) {
  QWidget page;
  page.setFont(WindowFont(1.0));
  auto* buddy = new QLineEdit(&page);
  const struct {
    const char* what;
    std::function<QLabel*()> make;
  } labels[] = {
      {"mnemonic of a buddy", [&] { auto* l = new QLabel("&Имя пользователя", &page); l->setBuddy(buddy); return l; }},
      {"ampersand without a buddy", [&] { return new QLabel("R&D и W&&M", &page); }},
      {"right-aligned", [&] { auto* l = new QLabel(" v1.0.0.12", &page); l->setAlignment(Qt::AlignRight | Qt::AlignVCenter); return l; }},
      {"centred", [&] { auto* l = new QLabel("Подключение...", &page); l->setAlignment(Qt::AlignCenter); return l; }},
      {"margin and indent", [&] { auto* l = new QLabel("Точка входа", &page); l->setMargin(3); l->setIndent(5); l->setContentsMargins(2, 1, 4, 1); return l; }},
      {"framed", [&] { auto* l = new QLabel("Размер окна", &page); l->setFrameStyle(QFrame::Box | QFrame::Plain); l->setLineWidth(2); return l; }},
      {"rich text", [&] { return new QLabel("<b>Пароль</b> and more", &page); }},
      {"empty", [&] { return new QLabel(&page); }},
  };
  for (const auto& k : labels) {
    SCOPED_TRACE(k.what);
    QLabel* label = k.make();
    EXPECT_EQ(TextWidth(*label), label->sizeHint().width());
  }
  const struct {
    const char* what;
    QStringList entries;
  } lists[] = {
      {"no entries", {}},
      {"one long entry", {"auto", "entry-point-with-a-long-name.eu-central.brannoway.example"}},
      {"Cyrillic and Latin", {"На этом компьютере", "Best quality - 32 bit", "1280x1024"}},
  };
  for (const auto& k : lists) {
    SCOPED_TRACE(k.what);
    auto* list = new FittingComboBox(&page);
    list->addItems(k.entries);
    EXPECT_EQ(TextWidth(*list), QtListWidthHint(*list));
  }
}

}  // namespace
