#include "app/qt/form_binding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QAnyStringView>
#include <QLineEdit>
#include <QUtf8StringView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>

#include "app/form/control_bindings.h"
#include "app/form/qor_form.h"
#include "app/qt/connector_window.h"
#include "app/qt/diag_chart_widget.h"
#include "app/qt/memo_positions.h"

namespace {

using namespace bindings;

template <typename Object>
struct ComboBinding {
  ControlId id;
  TComboBox<Object> TQorForm::*state;
  Handler change;
};

constexpr ComboBinding<TPingValues> kServerCombos[] = {
    {ControlId::cbServer, &TQorForm::cbServer, [](TQorForm& f) { f.cbServerChange(); }}};
constexpr ComboBinding<TScreenSize> kSizeCombos[] = {
    {ControlId::cbWindowSize, &TQorForm::cbWindowSize, [](TQorForm& f) { f.cbWindowSizeChange(); }}};
constexpr ComboBinding<NoObject> kTextCombos[] = {
    {ControlId::cbColor, &TQorForm::cbColor, [](TQorForm& f) { f.cbColorChange(); }},
    {ControlId::cbKeys, &TQorForm::cbKeys, [](TQorForm& f) { f.cbKeysChange(); }},
    {ControlId::cbLang, &TQorForm::cbLang, [](TQorForm& f) { f.cbLangChange(); }},
};

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Setters that leave a widget alone when it already shows the value: setting a text moves the caret.
void SetText(QLabel* w, const std::string& text) {
  if (w->text() != Q(text)) w->setText(Q(text));
}
void SetText(QAbstractButton* w, const std::string& text) {
  if (w->text() != Q(text)) w->setText(Q(text));
}
// Compared in place, without a converted copy: the password box is synced on every redraw, and a
// copy of its text on each would leave the password all over the heap.
void SetText(QLineEdit* w, std::string_view text) {
  if (!QAnyStringView::equal(w->text(), QUtf8StringView(text.data(), static_cast<qsizetype>(text.size())))) {
    w->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  }
}

void SetFontColor(QLabel* w, std::uint32_t rgb) {
  const QColor color = QColor::fromRgb(static_cast<QRgb>(rgb));
  if (w->palette().color(QPalette::WindowText) == color) return;
  QPalette palette = w->palette();
  palette.setColor(QPalette::WindowText, color);
  w->setPalette(palette);
}

template <typename Object>
// Returns whether the entries changed.
bool SyncCombo(QComboBox* w, const TComboBox<Object>& state) {
  bool same = w->count() == state.Count();
  for (int i = 0; same && i < state.Count(); ++i) same = w->itemText(i) == Q(state.items[i].text);
  if (!same) {
    w->clear();
    for (const auto& item : state.items) w->addItem(Q(item.text));
  }
  const int index = state.item_index >= 0 && state.item_index < state.Count() ? state.item_index.get() : -1;
  if (w->currentIndex() != index) w->setCurrentIndex(index);
  return !same;
}

}  // namespace

FormBinding::FormBinding(TQorForm& form, ConnectorWindow& window) : form_(form), window_(window) {
  window_.ControlAs<DiagChartWidget>(ControlId::chDiag)->SetHistory(&form_.DiagCycleHistory());
  ConnectControls();
}

// The window outlives the logic: the chart lets go of the logic's cycles.
FormBinding::~FormBinding() { window_.ControlAs<DiagChartWidget>(ControlId::chDiag)->SetHistory(nullptr); }

void FormBinding::Call(const std::function<void()>& fn) {
  fn();
  Sync();
}

void FormBinding::ConnectControls() {
  for (const CheckBinding& b : kChecks) {
    auto* box = window_.ControlAs<QCheckBox>(b.id);
    connect(box, &QCheckBox::clicked, this, [this, &b, box] {
      (form_.*b.state).checked = box->isChecked();
      if (b.click) b.click(form_);
      Sync();
    });
  }
  for (const ButtonBinding& b : kButtons) {
    connect(window_.ControlAs<QPushButton>(b.id), &QPushButton::clicked, this,
            [this, b] {
              b.click(form_);
              Sync();
            });
  }
  const auto connect_combos = [this](const auto& table) {
    for (const auto& b : table) {
      connect(window_.ControlAs<QComboBox>(b.id), &QComboBox::currentIndexChanged, this, [this, b](int index) {
        (form_.*b.state).item_index = index;
        b.change(form_);
        Sync();
      });
    }
  };
  connect_combos(kServerCombos);
  connect_combos(kSizeCombos);
  connect_combos(kTextCombos);
  for (const EditBinding& b : kEdits) {
    auto* edit = window_.ControlAs<QLineEdit>(b.id);
    connect(edit, &QLineEdit::textEdited, this, [this, b](const QString& text) {
      b.set_text(form_, text.toStdString());
      Sync();
    });
    edit->installEventFilter(this);
  }
  connect(window_.Pages(), &QTabWidget::currentChanged, this, [this](int index) {
    form_.PageControl1.active_page = static_cast<Page>(index);
    Sync();
  });
  auto* memo = window_.ControlAs<QPlainTextEdit>(ControlId::mDiag);
  connect(memo, &QPlainTextEdit::selectionChanged, this, &FormBinding::MemoSelectionChanged);
  connect(memo, &QPlainTextEdit::cursorPositionChanged, this, &FormBinding::MemoSelectionChanged);
  connect(window_.DiagCopyAction(), &QAction::triggered, this, [this] {
    form_.nnCopyClick();
    Sync();
  });
  connect(window_.DiagClearAction(), &QAction::triggered, this, [this] {
    form_.nnClearClick();
    Sync();
  });
}

// Key presses and mouse clicks in the two edit boxes reach their handlers before the box acts.
bool FormBinding::eventFilter(QObject* watched, QEvent* event) {
  for (const EditBinding& b : kEdits) {
    if (watched != window_.Control(b.id)) continue;
    if (event->type() == QEvent::KeyPress) Call([this, &b] { b.key_press(form_); });
    if (event->type() == QEvent::MouseButtonPress) Call([this, &b] { b.mouse_down(form_); });
  }
  return QObject::eventFilter(watched, event);
}

// The caret and selection belong to the widget; the logic's copy follows them, and a change the
// logic makes itself (the copy command's reset) is drawn back.
void FormBinding::MemoSelectionChanged() {
  if (syncing_) return;
  const auto* memo = window_.ControlAs<QPlainTextEdit>(ControlId::mDiag);
  const QTextCursor cursor = memo->textCursor();
  const int start = LogicPosition(*memo->document(), cursor.selectionStart());
  const int end = LogicPosition(*memo->document(), cursor.selectionEnd());
  form_.mDiag.sel_start = start;
  form_.mDiag.sel_length = end - start;
  memo_selection_ = {start, end - start};
}

void FormBinding::Sync() {
  if (syncing_) return;
  syncing_ = true;
  std::vector<std::unique_ptr<QSignalBlocker>> blockers;
  for (const ControlLayout& c : kWindowLayout) blockers.push_back(std::make_unique<QSignalBlocker>(window_.Control(c.id)));
  blockers.push_back(std::make_unique<QSignalBlocker>(window_.Pages()));

  if (window_.windowTitle() != Q(form_.Caption)) window_.setWindowTitle(Q(form_.Caption));
  for (const LabelBinding& b : kLabels) {
    auto* label = window_.ControlAs<QLabel>(b.id);
    const TLabel& state = form_.*b.state;
    SetText(label, state.caption);
    window_.FitToText(b.id);
    SetFontColor(label, state.font_color);
    label->setEnabled(state.enabled);
    label->setVisible(state.visible);
  }
  for (const CheckBinding& b : kChecks) {
    auto* box = window_.ControlAs<QCheckBox>(b.id);
    SetText(box, (form_.*b.state).caption);
    window_.FitToText(b.id);
    box->setChecked((form_.*b.state).checked);
  }
  for (const ButtonBinding& b : kButtons) {
    auto* button = window_.ControlAs<QPushButton>(b.id);
    SetText(button, (form_.*b.state).caption);
    button->setEnabled((form_.*b.state).enabled);
  }
  const auto sync_combos = [this](const auto& table) {
    for (const auto& b : table) {
      if (SyncCombo(window_.ControlAs<QComboBox>(b.id), form_.*b.state)) window_.FitToText(b.id);
    }
  };
  sync_combos(kServerCombos);
  sync_combos(kSizeCombos);
  sync_combos(kTextCombos);
  for (const EditBinding& b : kEdits) {
    auto* edit = window_.ControlAs<QLineEdit>(b.id);
    SetText(edit, b.text(form_));
    edit->setEnabled(b.enabled(form_));
  }
  QTabWidget* pages = window_.Pages();
  for (int i = 0; i < pages->count(); ++i) {
    if (pages->tabText(i) != Q((form_.*kSheets[i]).caption)) pages->setTabText(i, Q((form_.*kSheets[i]).caption));
  }
  if (pages->currentIndex() != static_cast<int>(form_.PageControl1.active_page.get())) {
    pages->setCurrentIndex(static_cast<int>(form_.PageControl1.active_page.get()));
  }
  pages->setVisible(form_.PageControl1.visible);
  SetText(window_.Panel(), form_.Panel1.caption);
  if (window_.DiagCopyAction()->text() != Q(form_.nnCopy.caption)) window_.DiagCopyAction()->setText(Q(form_.nnCopy.caption));
  if (window_.DiagClearAction()->text() != Q(form_.nnClear.caption)) window_.DiagClearAction()->setText(Q(form_.nnClear.caption));
  SyncMemo();
  SyncDiagView();
  syncing_ = false;
}

// The log or the chart in their shared place; the chart works its picture out only when what it
// shows changed, and not while hidden.
void FormBinding::SyncDiagView() {
  window_.Control(ControlId::mDiag)->setVisible(form_.mDiag.visible);
  auto* chart = window_.ControlAs<DiagChartWidget>(ControlId::chDiag);
  chart->setVisible(form_.chDiag.visible);
  if (form_.chDiag.visible && form_.chDiag.picture() != chart_drawn_) {
    chart->Refresh();
    chart_drawn_ = form_.chDiag.picture();
  }
}

void FormBinding::SyncMemo() {
  auto* memo = window_.ControlAs<QPlainTextEdit>(ControlId::mDiag);
  const std::vector<std::string>& lines = form_.mDiag.lines;
  const bool grown = lines.size() >= memo_shown_.size() && std::equal(memo_shown_.begin(), memo_shown_.end(), lines.begin());
  const std::pair<int, int> wanted{form_.mDiag.sel_start, form_.mDiag.sel_length};
  if (!grown) {
    memo->clear();
    memo_shown_.clear();
  }
  if (lines.size() > memo_shown_.size()) {
    for (std::size_t i = memo_shown_.size(); i < lines.size(); ++i) memo->appendPlainText(Q(lines[i]));
    memo_shown_ = lines;
  }
  if (wanted != memo_selection_) {
    const QTextDocument& document = *memo->document();
    QTextCursor cursor = memo->textCursor();
    cursor.setPosition(WidgetPosition(document, wanted.first));
    cursor.setPosition(WidgetPosition(document, wanted.first + wanted.second), QTextCursor::KeepAnchor);
    memo->setTextCursor(cursor);
  }
  syncing_ = false;
  MemoSelectionChanged();  // new text may have moved the caret
  syncing_ = true;
}
