#include "app/win32/form_binding.h"

#include <commctrl.h>

#include "app/form/control_bindings.h"
#include "app/form/qor_form.h"
#include "app/win32/connector_window.h"
#include "app/win32/control_ids.h"
#include "app/win32/diag_chart_view.h"
#include "app/win32/wide.h"

namespace {

using namespace bindings;

// A combo box seen through its entries' texts and its selection, whatever object its entries carry.
struct ComboView {
  std::vector<std::string> texts;
  Shown<int>* item_index;
};

template <typename Object>
ComboView ViewOf(TComboBox<Object>& box) {
  ComboView view{{}, &box.item_index};
  view.texts.reserve(box.items.size());
  for (const auto& item : box.items) view.texts.push_back(item.text);
  return view;
}

struct ComboBinding {
  ControlId id;
  ComboView (*view)(TQorForm&);
  Handler change;
};

constexpr ComboBinding kCombos[] = {
    {ControlId::cbServer, [](TQorForm& f) { return ViewOf(f.cbServer); }, [](TQorForm& f) { f.cbServerChange(); }},
    {ControlId::cbWindowSize, [](TQorForm& f) { return ViewOf(f.cbWindowSize); }, [](TQorForm& f) { f.cbWindowSizeChange(); }},
    {ControlId::cbColor, [](TQorForm& f) { return ViewOf(f.cbColor); }, [](TQorForm& f) { f.cbColorChange(); }},
    {ControlId::cbKeys, [](TQorForm& f) { return ViewOf(f.cbKeys); }, [](TQorForm& f) { f.cbKeysChange(); }},
    {ControlId::cbLang, [](TQorForm& f) { return ViewOf(f.cbLang); }, [](TQorForm& f) { f.cbLangChange(); }},
};

COLORREF ToColorRef(std::uint32_t rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

std::wstring TextOf(HWND control) {
  const int length = GetWindowTextLengthW(control);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), length + 1)));
  return text;
}

void SetEnabled(HWND control, bool enabled) {
  if ((IsWindowEnabled(control) != FALSE) != enabled) EnableWindow(control, enabled);
}

void SetVisible(HWND control, bool visible) {
  if ((GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0 != visible) ShowWindow(control, visible ? SW_SHOWNA : SW_HIDE);
}

}  // namespace

FormBinding::FormBinding(TQorForm& form, ConnectorWindow& window) : form_(form), window_(window) {
  SetDiagChartHistory(window_.Control(ControlId::chDiag), &form_.DiagCycleHistory());
  window_.events.command = [this](ControlId id, WORD code) { Command(id, code); };
  window_.events.edit_input = [this](ControlId id, UINT message) { EditInput(id, message); };
  window_.events.page_changed = [this](int page) {
    Call([this, page] { form_.PageControl1.active_page = static_cast<Page>(page); });
  };
  window_.events.memo_menu = [this](int item) {
    Call([this, item] { item == kMenuCopy ? form_.nnCopyClick() : form_.nnClearClick(); });
    CaretToStart();
  };
  window_.events.default_button = [this] { DefaultButton(); };
}

FormBinding::~FormBinding() {
  window_.events.command = nullptr;
  window_.events.edit_input = nullptr;
  window_.events.page_changed = nullptr;
  window_.events.memo_menu = nullptr;
  window_.events.default_button = nullptr;
  SetDiagChartHistory(window_.Control(ControlId::chDiag), nullptr);  // the window outlives the logic
}

void FormBinding::Call(const std::function<void()>& fn) {
  fn();
  Sync();
}

void FormBinding::DefaultButton() {
  const bool visible = form_.PageControl1.visible && form_.PageControl1.active_page == Page::Connect;
  if (visible && form_.bConnect.enabled) Call([this] { form_.bConnectClick(); });
}

void FormBinding::Command(ControlId id, WORD code) {
  if (syncing_) return;  // drawing never calls a handler back
  HWND control = window_.Control(id);
  for (const CheckBinding& b : kChecks) {
    if (b.id != id || code != BN_CLICKED) continue;
    (form_.*b.state).checked = SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
    Call([this, &b] {
      if (b.click) b.click(form_);
    });
    return;
  }
  for (const ButtonBinding& b : kButtons) {
    if (b.id != id || code != BN_CLICKED) continue;
    Call([this, &b] { b.click(form_); });
    if (id == ControlId::bDiagCopy) CaretToStart();
    return;
  }
  for (const ComboBinding& b : kCombos) {
    if (b.id != id || code != CBN_SELCHANGE) continue;
    *b.view(form_).item_index = static_cast<int>(SendMessageW(control, CB_GETCURSEL, 0, 0));
    return Call([this, &b] { b.change(form_); });
  }
  for (const EditBinding& b : kEdits) {
    if (b.id != id || code != EN_CHANGE) continue;
    shown_text_[static_cast<std::size_t>(id)] = TextOf(control);
    b.set_text(form_, Utf8(shown_text_[static_cast<std::size_t>(id)]));
    return Sync();
  }
}

void FormBinding::EditInput(ControlId id, UINT message) {
  for (const EditBinding& b : kEdits) {
    if (b.id != id) continue;
    Call([this, &b, message] { message == WM_CHAR ? b.key_press(form_) : b.mouse_down(form_); });
  }
}

void FormBinding::Sync() {
  if (syncing_) return;
  syncing_ = true;
  const auto set_text = [this](ControlId id, std::string_view utf8) {
    std::wstring& shown = shown_text_[static_cast<std::size_t>(id)];
    std::wstring text = Wide(utf8);
    if (text == shown) return false;
    shown = std::move(text);
    SetWindowTextW(window_.Control(id), shown.c_str());
    return true;
  };
  if (std::wstring caption = Wide(form_.Caption.get()); caption != shown_caption_) {
    shown_caption_ = std::move(caption);
    SetWindowTextW(window_.Handle(), shown_caption_.c_str());
  }
  for (const LabelBinding& b : kLabels) {
    const TLabel& state = form_.*b.state;
    if (set_text(b.id, state.caption.get())) window_.FitToText(b.id);
    window_.SetTextColor(b.id, ToColorRef(state.font_color));
    SetEnabled(window_.Control(b.id), state.enabled);
    SetVisible(window_.Control(b.id), state.visible);
  }
  for (const CheckBinding& b : kChecks) {
    HWND box = window_.Control(b.id);
    if (set_text(b.id, (form_.*b.state).caption.get())) window_.FitToText(b.id);
    const WPARAM checked = (form_.*b.state).checked ? BST_CHECKED : BST_UNCHECKED;
    if (static_cast<WPARAM>(SendMessageW(box, BM_GETCHECK, 0, 0)) != checked) SendMessageW(box, BM_SETCHECK, checked, 0);
  }
  for (const ButtonBinding& b : kButtons) {
    set_text(b.id, (form_.*b.state).caption.get());
    SetEnabled(window_.Control(b.id), (form_.*b.state).enabled);
  }
  for (const EditBinding& b : kEdits) {
    set_text(b.id, b.text(form_));
    SetEnabled(window_.Control(b.id), b.enabled(form_));
  }
  SyncLists();
  for (int i = 0; i < static_cast<int>(shown_tabs_.size()); ++i) {
    std::wstring caption = Wide((form_.*kSheets[i]).caption.get());
    if (caption == shown_tabs_[i]) continue;
    shown_tabs_[i] = std::move(caption);
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = shown_tabs_[i].data();
    SendMessageW(window_.Tabs(), TCM_SETITEMW, i, reinterpret_cast<LPARAM>(&item));
  }
  window_.SetPagesVisible(form_.PageControl1.visible);
  if (window_.ActivePage() != static_cast<int>(form_.PageControl1.active_page.get())) {
    window_.ShowPage(static_cast<int>(form_.PageControl1.active_page.get()));
  }
  window_.SetPanelCaption(Wide(form_.Panel1.caption.get()));
  window_.SetMemoMenuTexts(Wide(form_.nnCopy.caption.get()), Wide(form_.nnClear.caption.get()));
  SyncMemo();
  SyncDiagView();
  syncing_ = false;
}

// The log or the chart in their shared place; the chart works its picture out only when what it
// shows changed, and not while hidden.
void FormBinding::SyncDiagView() {
  HWND chart = window_.Control(ControlId::chDiag);
  SetVisible(window_.Control(ControlId::mDiag), form_.mDiag.visible);
  SetVisible(chart, form_.chDiag.visible);
  if (form_.chDiag.visible && form_.chDiag.picture() != chart_drawn_) {
    RefreshDiagChart(chart);
    chart_drawn_ = form_.chDiag.picture();
  }
}

void FormBinding::SyncLists() {
  for (const ComboBinding& b : kCombos) {
    HWND combo = window_.Control(b.id);
    const ComboView view = b.view(form_);
    std::vector<std::string>& shown = shown_items_[static_cast<std::size_t>(b.id)];
    if (shown != view.texts) {
      SendMessageW(combo, CB_RESETCONTENT, 0, 0);
      for (const std::string& text : view.texts) {
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(text).c_str()));
      }
      shown = view.texts;
    }
    const int count = static_cast<int>(view.texts.size());
    const int index = *view.item_index >= 0 && *view.item_index < count ? view.item_index->get() : -1;
    if (static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0)) != index) SendMessageW(combo, CB_SETCURSEL, index, 0);
  }
}

// The copy command leaves the log's caret at its start, with nothing selected.
void FormBinding::CaretToStart() { SendMessageW(window_.Control(ControlId::mDiag), EM_SETSEL, 0, 0); }

// The log grows at its end; only new lines are added, so the reader's scroll position stays.
void FormBinding::SyncMemo() {
  HWND memo = window_.Control(ControlId::mDiag);
  const std::vector<std::string>& lines = form_.mDiag.lines;
  const bool grown = lines.size() >= memo_shown_.size() && std::equal(memo_shown_.begin(), memo_shown_.end(), lines.begin());
  if (!grown) {
    SetWindowTextW(memo, L"");
    memo_shown_.clear();
  }
  if (lines.size() > memo_shown_.size()) {
    std::wstring added;
    for (std::size_t i = memo_shown_.size(); i < lines.size(); ++i) {
      if (i > 0) added += L"\r\n";
      added += Wide(lines[i]);
    }
    DWORD start = 0, end = 0;
    SendMessageW(memo, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const int length = GetWindowTextLengthW(memo);
    SendMessageW(memo, EM_SETSEL, length, length);
    SendMessageW(memo, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(added.c_str()));
    SendMessageW(memo, EM_SETSEL, start, end);
    memo_shown_ = lines;
  }
}
