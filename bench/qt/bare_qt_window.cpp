// The yardstick of the start-up benchmark: a bare Qt window with the connector's three pages and the
// same controls at the same places, with their Russian texts and list entries, and nothing behind
// them (no settings, no network, no window logic). Measured the same way as the connector.
#include <cmath>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include "app/qt/first_paint_probe.h"
#include "app/form/window_layout.h"
#include "lang/lang_strings.h"

namespace {

QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// A few entries per list, as many as the connector's longest lists hold.
constexpr int kListEntries = 8;

QWidget* MakeControl(const ControlLayout& c, QWidget* page, const LangTable& texts) {
  const QString text = Q(c.name) + QStringLiteral(" ") + Q(texts[STR_cbAutoConnect]);
  QWidget* w = nullptr;
  switch (c.kind) {
    case ControlKind::Label: w = new QLabel(text, page); break;
    case ControlKind::Edit: w = new QLineEdit(page); break;
    case ControlKind::PasswordEdit: {
      auto* edit = new QLineEdit(page);
      edit->setEchoMode(QLineEdit::Password);
      w = edit;
      break;
    }
    case ControlKind::ComboBox: {
      auto* combo = new QComboBox(page);
      for (int i = 0; i < kListEntries; ++i) combo->addItem(Q(texts[STR_cbKeys_1]) + QString::number(i));
      combo->setCurrentIndex(0);
      w = combo;
      break;
    }
    case ControlKind::CheckBox: w = new QCheckBox(text, page); break;
    case ControlKind::Button: w = new QPushButton(Q(texts[STR_Connect]), page); break;
    case ControlKind::Memo: w = new QPlainTextEdit(page); break;
    case ControlKind::Chart: w = new QFrame(page); break;
    case ControlKind::Mark: w = new QWidget(page); break;
  }
  w->setGeometry(c.left, c.top, c.width, c.height);
  return w;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  const LangTable texts = LangStringsFor("ru");
  QWidget window;
  window.setWindowTitle(Q(kWindowCaption));
  window.setFixedSize(kClientWidth, kClientHeight);
  auto* pages = new QTabWidget(&window);
  pages->setGeometry(window.rect());
  QWidget* sheets[3];
  for (int i = 0; i < 3; ++i) {
    sheets[i] = new QWidget(pages);
    pages->addTab(sheets[i], Q(texts[STR_tabConnect + i]));
  }
  for (const ControlLayout& c : kWindowLayout) MakeControl(c, sheets[static_cast<int>(c.page)], texts);
  WatchFirstPaintForBenchmark(window);
  window.show();
  return QApplication::exec();
}
