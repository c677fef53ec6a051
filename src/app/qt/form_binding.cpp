#include "app/qt/form_binding.h"

#include <QAnyStringView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTextCursor>
#include <QUtf8StringView>

#include "app/form/control_bindings.h"
#include "app/form/qor_form.h"
#include "app/qt/app_event_hooks.h"
#include "app/qt/connector_window.h"
#include "app/qt/diag_chart_widget.h"
#include "app/qt/health_mark.h"
#include "app/qt/highlight_colour.h"
#include "app/qt/memo_positions.h"
#include "common/secure_wipe.h"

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

QString Q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Setters that leave a widget alone when it already shows the value: setting a text moves the caret.
template <typename Widget>
void SetText(Widget* w, std::string_view text) {
  if (!QAnyStringView::equal(w->text(), QUtf8StringView(text.data(), static_cast<qsizetype>(text.size())))) {
    w->setText(Q(text));
  }
}

// The UTF-8 of a box's text in a buffer that is wiped when it goes: the password passes through here.
class WipedUtf8 {
 public:
  explicit WipedUtf8(const QString& text) : bytes_(text.toUtf8()) {}
  ~WipedUtf8() { SecureWipe(bytes_.data(), static_cast<std::size_t>(bytes_.size())); }
  WipedUtf8(const WipedUtf8&) = delete;
  WipedUtf8& operator=(const WipedUtf8&) = delete;
  std::string_view view() const { return {bytes_.constData(), static_cast<std::size_t>(bytes_.size())}; }

 private:
  QByteArray bytes_;
};

// Only the highlight is a colour of our own; otherwise the label inherits the theme's text colour,
// so it stays readable on a dark or high-contrast palette. The red itself is lighter on a dark one.
void SetFontColor(QLabel* w, std::uint32_t rgb) {
  if (rgb != kColorRed) {
    if (w->testAttribute(Qt::WA_SetPalette)) w->setPalette(QPalette());
    return;
  }
  QPalette palette = w->palette();
  palette.setColor(QPalette::WindowText, HighlightRed(palette.color(QPalette::Window)));
  w->setPalette(palette);
}

// The entries' own texts (kept as each entry's data) decide the list's width, as they always have;
// a figure shown after one changes only its row, in place, so an open list stays as it is and the
// list grows no wider (its open part widens for the row): the list measures its entries only here.
template <typename Object>
void SyncCombo(ConnectorWindow& window, ControlId id, const TComboBox<Object>& state) {
  auto* w = window.ControlAs<QComboBox>(id);
  bool same = w->count() == state.Count();
  for (int i = 0; same && i < state.Count(); ++i) same = w->itemData(i).toString() == Q(state.items[i].text);
  if (!same) {
    w->clear();
    for (const auto& item : state.items) w->addItem(Q(item.text), Q(item.text));
    window.FitToText(id);
  }
  for (int i = 0; i < state.Count(); ++i) {
    const QString row = Q(state.items[i].Display());
    if (w->itemText(i) != row) w->setItemText(i, row);
  }
  const int index = state.item_index >= 0 && state.item_index < state.Count() ? state.item_index.get() : -1;
  if (w->currentIndex() != index) w->setCurrentIndex(index);
}

}  // namespace

FormBinding::FormBinding(TQorForm& form, ConnectorWindow& window) : form_(form), window_(window) {
  window_.ControlAs<DiagChartWidget>(ControlId::chDiag)->SetHistory(&form_.DiagCycleHistory());
  // The health line wraps onto its second line within its place instead of widening.
  auto* health = window_.ControlAs<QLabel>(ControlId::lHealth);
  health->setWordWrap(true);
  health->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  ConnectControls();
  AddParts();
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
    connect(window_.ControlAs<QPushButton>(b.id), &QPushButton::clicked, this, [this, &b] { Call([this, &b] { b.click(form_); }); });
  }
  const auto connect_combos = [this](const auto& table) {
    for (const auto& b : table) {
      connect(window_.ControlAs<QComboBox>(b.id), &QComboBox::currentIndexChanged, this, [this, &b](int index) {
        (form_.*b.state).item_index = index;
        Call([this, &b] { b.change(form_); });
      });
    }
  };
  connect_combos(kServerCombos);
  connect_combos(kSizeCombos);
  connect_combos(kTextCombos);
  for (const EditBinding& b : kEdits) {
    auto* edit = window_.ControlAs<QLineEdit>(b.id);
    connect(edit, &QLineEdit::textEdited, this, [this, &b](const QString& text) {
      const WipedUtf8 utf8(text);
      b.set_text(form_, utf8.view());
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
  connect(window_.DiagCopyAction(), &QAction::triggered, this, [this] { Call([this] { form_.nnCopyClick(); }); });
  connect(window_.DiagClearAction(), &QAction::triggered, this, [this] { Call([this] { form_.nnClearClick(); }); });
}

// What each piece of the window shows, by the counter of the state behind it.
void FormBinding::AddParts() {
  const auto add = [this](std::function<Revision()> revision, std::function<void()> draw) {
    parts_.push_back({std::move(revision), std::move(draw)});
  };
  add([this] { return form_.cbLang.revision(); }, [this] { translations_.Use(form_.InterfaceLanguage()); });
  add([this] { return form_.Caption.revision(); }, [this] { window_.setWindowTitle(Q(form_.Caption.get())); });
  for (const LabelBinding& b : kLabels) {
    add([this, &b] { return (form_.*b.state).revision(); },
        [this, &b] {
          auto* label = window_.ControlAs<QLabel>(b.id);
          const TLabel& state = form_.*b.state;
          SetText(label, state.caption.get());
          window_.FitToText(b.id);
          SetFontColor(label, state.font_color);
          label->setEnabled(state.enabled);
          label->setVisible(state.visible);
        });
  }
  for (const CheckBinding& b : kChecks) {
    add([this, &b] { return (form_.*b.state).revision(); },
        [this, &b] {
          auto* box = window_.ControlAs<QCheckBox>(b.id);
          const QSignalBlocker block(box);
          SetText(box, (form_.*b.state).caption.get());
          window_.FitToText(b.id);
          box->setChecked((form_.*b.state).checked);
        });
  }
  for (const ButtonBinding& b : kButtons) {
    add([this, &b] { return (form_.*b.state).revision(); },
        [this, &b] {
          auto* button = window_.ControlAs<QPushButton>(b.id);
          const QSignalBlocker block(button);
          SetText(button, (form_.*b.state).caption.get());
          DrawButtonEnabled(button, (form_.*b.state).enabled);
        });
  }
  const auto add_combos = [this, &add](const auto& table) {
    for (const auto& b : table) {
      add([this, &b] { return (form_.*b.state).revision(); },
          [this, &b] {
            const QSignalBlocker block(window_.Control(b.id));
            SyncCombo(window_, b.id, form_.*b.state);
          });
    }
  };
  add_combos(kServerCombos);
  add_combos(kSizeCombos);
  add_combos(kTextCombos);
  for (const EditBinding& b : kEdits) {
    add([this, &b] { return b.revision(form_); },
        [this, &b] {
          auto* edit = window_.ControlAs<QLineEdit>(b.id);
          const QSignalBlocker block(edit);
          SetText(edit, b.text(form_));
          edit->setEnabled(b.enabled(form_));
        });
  }
  add([this] {
        Revision r = form_.PageControl1.revision();
        for (const auto sheet : kSheets) r += (form_.*sheet).caption.revision();
        return r;
      },
      [this] { DrawPages(); });
  add([this] { return form_.Panel1.caption.revision(); }, [this] { SetText(window_.Panel(), form_.Panel1.caption.get()); });
  add([this] { return form_.nnCopy.caption.revision() + form_.nnClear.caption.revision(); },
      [this] {
        SetText(window_.DiagCopyAction(), form_.nnCopy.caption.get());
        SetText(window_.DiagClearAction(), form_.nnClear.caption.get());
      });
  add([this] { return form_.mDiag.revision(); }, [this] { DrawMemo(); });
  add([this] { return form_.lHealth.revision(); }, [this] { DrawHealth(); });
  add([this] { return form_.mDiag.visible.revision() + form_.chDiag.revision(); }, [this] { DrawDiagView(); });
}

// Only a character typed into an edit box counts as its key press: Shift, Tab and the like do not.
bool FormBinding::eventFilter(QObject* watched, QEvent* event) {
  for (const EditBinding& b : kEdits) {
    if (watched != window_.Control(b.id)) continue;
    if (event->type() == QEvent::KeyPress && TypesCharacter(static_cast<const QKeyEvent&>(*event))) {
      Call([this, &b] { b.key_press(form_); });
    }
    if (event->type() == QEvent::MouseButtonPress) Call([this, &b] { b.mouse_down(form_); });
  }
  return QObject::eventFilter(watched, event);
}

void FormBinding::FocusStartingControl() { window_.Control(form_.StartingFocus())->setFocus(Qt::OtherFocusReason); }

// A focused button that is disabled would hand the focus to the next control, where a Space meant
// for the button flips a setting. The window keeps the focus meanwhile, and it returns to the
// button when the button is enabled again, unless it was moved elsewhere in between.
void FormBinding::DrawButtonEnabled(QPushButton* button, bool enabled) {
  if (button->isEnabled() == enabled) return;
  if (!enabled && button->hasFocus()) {
    parked_focus_from_ = button;
    window_.setFocus(Qt::OtherFocusReason);
  }
  button->setEnabled(enabled);
  if (enabled && parked_focus_from_ == button) {
    parked_focus_from_ = nullptr;
    if (window_.focusWidget() == &window_) button->setFocus(Qt::OtherFocusReason);
  }
}

void FormBinding::DrawPages() {
  QTabWidget* pages = window_.Pages();
  const QSignalBlocker block(pages);
  for (int i = 0; i < pages->count(); ++i) {
    const QString caption = Q((form_.*kSheets[i]).caption.get());
    if (pages->tabText(i) != caption) pages->setTabText(i, caption);
  }
  // The log and the chart in its place have no label of their own; their page's caption names them.
  window_.Control(ControlId::mDiag)->setAccessibleName(Q(form_.tabDiag.caption.get()));
  window_.Control(ControlId::chDiag)->setAccessibleName(Q(form_.tabDiag.caption.get()));
  const int page = static_cast<int>(form_.PageControl1.active_page.get());
  if (pages->currentIndex() != page) pages->setCurrentIndex(page);
  pages->setVisible(form_.PageControl1.visible);
}

void FormBinding::DrawMemo() {
  auto* memo = window_.ControlAs<QPlainTextEdit>(ControlId::mDiag);
  const QSignalBlocker block(memo);
  const ShownList<std::string>& lines = form_.mDiag.lines;
  // Lines added at the end are appended; any other change draws the log again.
  if (lines.generation() != memo_generation_ || lines.size() < memo_lines_) {
    memo->clear();
    memo_lines_ = 0;
    memo_generation_ = lines.generation();
  }
  for (std::size_t i = memo_lines_; i < lines.size(); ++i) memo->appendPlainText(Q(lines[i]));
  memo_lines_ = lines.size();
  const std::pair<int, int> wanted{form_.mDiag.sel_start, form_.mDiag.sel_length};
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

// The health line in the theme's text colour, and its mark in the colour of its state.
void FormBinding::DrawHealth() {
  const THealthLine& state = form_.lHealth;
  auto* label = window_.ControlAs<QLabel>(ControlId::lHealth);
  SetText(label, state.caption.get());
  label->setVisible(state.visible);
  auto* mark = window_.ControlAs<HealthMark>(ControlId::shHealth);
  const std::uint32_t rgb = HealthMarkColour(state.state);
  mark->SetColour(QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
  mark->setVisible(state.visible);
}

// Nothing shown moved since the last drawing: nothing to do.
void FormBinding::Sync() {
  if (syncing_ || StateEpoch() == drawn_epoch_) return;
  syncing_ = true;
  for (Part& part : parts_) {
    if (part.revision() != part.drawn) part.draw();
  }
  // Drawing writes back what the widgets now hold (the log's caret): that is drawn already.
  for (Part& part : parts_) part.drawn = part.revision();
  drawn_epoch_ = StateEpoch();
  syncing_ = false;
}

// The log or the chart in their shared place; the chart works its picture out only when what it
// shows changed, and not while hidden.
void FormBinding::DrawDiagView() {
  window_.Control(ControlId::mDiag)->setVisible(form_.mDiag.visible);
  auto* chart = window_.ControlAs<DiagChartWidget>(ControlId::chDiag);
  chart->setVisible(form_.chDiag.visible);
  if (form_.chDiag.visible && form_.chDiag.picture() != chart_drawn_) {
    chart->Refresh();
    chart_drawn_ = form_.chDiag.picture();
  }
}
