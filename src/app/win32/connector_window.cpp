#include "app/win32/connector_window.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <vector>

#include "app/win32/connector_window_parts.h"
#include "app/win32/control_ids.h"
#include "app/win32/diag_chart_view.h"
#include "app/win32/dpi.h"
#include "app/form/control_labels.h"
#include "app/win32/proc_guard.h"

namespace {

constexpr wchar_t kPageClass[] = L"BrannowayConnectorPage";
constexpr UINT kFirstActivateMessage = WM_APP + 1;

ConnectorWindow* Self(HWND window) {
  return reinterpret_cast<ConnectorWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

struct ControlClass {
  const wchar_t* name;
  DWORD style;
  DWORD ex_style;
};

ControlClass ClassOf(const ControlLayout& c) {
  switch (c.kind) {
    case ControlKind::Label:
      return {WC_STATICW, static_cast<DWORD>(SS_NOPREFIX | (c.id == ControlId::lVersion ? SS_RIGHT : SS_LEFT)), 0};
    case ControlKind::Edit: return {WC_EDITW, ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE};
    case ControlKind::PasswordEdit: return {WC_EDITW, ES_AUTOHSCROLL | ES_PASSWORD | WS_TABSTOP, WS_EX_CLIENTEDGE};
    case ControlKind::ComboBox: return {WC_COMBOBOXW, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0};
    case ControlKind::CheckBox: return {WC_BUTTONW, BS_AUTOCHECKBOX | WS_TABSTOP, 0};
    case ControlKind::Button:
      return {WC_BUTTONW, static_cast<DWORD>((c.id == ControlId::bConnect ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP), 0};
    case ControlKind::Memo:
      return {WC_EDITW, ES_MULTILINE | ES_READONLY | ES_AUTOHSCROLL | ES_AUTOVSCROLL | WS_HSCROLL | WS_VSCROLL | WS_TABSTOP,
              WS_EX_CLIENTEDGE};
    case ControlKind::Chart: return {kDiagChartClass, WS_TABSTOP, WS_EX_CLIENTEDGE};
  }
  return {WC_STATICW, 0, 0};
}

void RegisterPageClass() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT { return DefWindowProcW(w, m, wp, lp); };
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kPageClass;
  RegisterClassExW(&wc);  // a second window in the same process finds it registered
}

}  // namespace

ConnectorWindow::ConnectorWindow(std::wstring window_class) : class_name_(std::move(window_class)) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = MainProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hIcon = LoadIconW(wc.hInstance, MAKEINTRESOURCEW(1));
  // The icon file's own small picture, not the large one scaled down.
  class_small_icon_ = static_cast<HICON>(LoadImageW(wc.hInstance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                    GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
  wc.hIconSm = class_small_icon_;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = class_name_.c_str();
  RegisterClassExW(&wc);
  RegisterPageClass();
  RegisterDiagChartClass();

  const HWND created = CreateWindowExW(kMainExStyle, class_name_.c_str(), L"", kMainStyle, CW_USEDEFAULT,
                                       CW_USEDEFAULT, 100, 100, nullptr, nullptr, wc.hInstance, this);
  if (!created) {
    creation_error_ = GetLastError();
    if (creation_error_ == 0) creation_error_ = ERROR_CANNOT_MAKE;  // failed without saying why
    window_ = nullptr;
    return;
  }
  focus_.SetWindow(window_);
  CreateControls();
  background_.Open(tabs_);
  SetHighContrast(HighContrastOn());
  ApplyDpi(DpiOfWindow(window_));
  Centre();
}

ConnectorWindow::~ConnectorWindow() {
  if (window_ && IsWindow(window_)) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  if (font_) DeleteObject(font_);
  if (bold_font_) DeleteObject(bold_font_);
  UnregisterClassW(class_name_.c_str(), GetModuleHandleW(nullptr));
  if (class_small_icon_) DestroyIcon(class_small_icon_);
  if (small_icon_) DestroyIcon(small_icon_);
}

void ConnectorWindow::CreateControls() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  // The panel's text while the pages are hidden: a control of its own, so screen readers read it.
  panel_label_ = CreateWindowExW(0, WC_STATICW, L"", WS_CHILD | SS_CENTER | SS_CENTERIMAGE | SS_NOPREFIX, 0, 0, 0, 0,
                                 window_, nullptr, instance, nullptr);
  tabs_ = CreateWindowExW(0, WC_TABCONTROLW, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS, 0, 0, 0, 0,
                          window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTabsCommand)), instance, nullptr);
  for (int i = 0; i < static_cast<int>(pages_.size()); ++i) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<wchar_t*>(L"");
    SendMessageW(tabs_, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
    pages_[i] = CreateWindowExW(WS_EX_CONTROLPARENT, kPageClass, L"",
                                WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | (i == 0 ? WS_VISIBLE : 0), 0, 0, 0, 0,
                                window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstPageCommand + i)),
                                instance, nullptr);
    // Pages lie over the tab control; their controls then come first in the keyboard order.
    SetWindowPos(pages_[i], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowLongPtrW(pages_[i], GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(pages_[i], GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PageProc));
    PageBackground::UseTabTexture(pages_[i]);
  }
  // Creation order is the z-order, which is the keyboard order and also where screen readers find
  // a control's name: the label just before it. So each label comes directly before the control it
  // names, the controls by their tab order, labels that name nothing last.
  std::vector<const ControlLayout*> order;
  for (const ControlLayout& c : kWindowLayout) {
    if (c.tab_order >= 0) order.push_back(&c);
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const ControlLayout* a, const ControlLayout* b) { return a->tab_order < b->tab_order; });
  for (const ControlLayout* c : order) {
    for (const ControlLabel& l : kControlLabels) {
      if (l.control == c->id) CreateControl(LayoutOf(l.label), instance);
    }
    // The log has no label of its own: a hidden one carries its page's name.
    if (c->id == ControlId::mDiag) {
      log_label_ = CreateWindowExW(0, WC_STATICW, L"", WS_CHILD | SS_NOPREFIX, 0, 0, 0, 0,
                                   pages_[static_cast<int>(c->page)], nullptr, instance, nullptr);
    }
    CreateControl(*c, instance);
    // The chart takes the log's place, and so its place in the keyboard order.
    if (c->id == ControlId::mDiag) CreateControl(LayoutOf(ControlId::chDiag), instance);
  }
  for (const ControlLayout& c : kWindowLayout) {
    if (!Control(c.id)) CreateControl(c, instance);
  }
}

HWND ConnectorWindow::CreateControl(const ControlLayout& c, HINSTANCE instance) {
  const ControlClass cls = ClassOf(c);
  HWND control = CreateWindowExW(cls.ex_style, cls.name, L"", WS_CHILD | WS_VISIBLE | cls.style, 0, 0, 0, 0,
                                 pages_[static_cast<int>(c.page)],
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(CommandOf(c.id))), instance, nullptr);
  controls_[static_cast<std::size_t>(c.id)] = control;
  if (c.kind == ControlKind::Edit || c.kind == ControlKind::PasswordEdit) {
    SetWindowSubclass(control, EditProc, static_cast<UINT_PTR>(c.id), reinterpret_cast<DWORD_PTR>(this));
  }
  if (c.kind == ControlKind::PasswordEdit) SendMessageW(control, EM_SETPASSWORDCHAR, L'*', 0);
  if (c.kind == ControlKind::Memo) {
    SendMessageW(control, EM_SETLIMITTEXT, 0, 0);
    SetWindowSubclass(control, MemoProc, static_cast<UINT_PTR>(c.id), reinterpret_cast<DWORD_PTR>(this));
  }
  return control;
}

void ConnectorWindow::ShowFirstTime(ControlId first_focus) {
  if (shown_ || !window_) return;
  shown_ = true;
  Centre();
  // The monitor it now stands on may have another resolution than the one it was made on; the new
  // size moves its centre, so it is centred again last.
  if (const UINT dpi = DpiOfWindow(window_); dpi != dpi_) {
    ApplyDpi(dpi);
    Centre();
  }
  focus_.Start(Control(first_focus));
  ShowWindow(window_, SW_SHOWNORMAL);
  if (GetActiveWindow() == window_) focus_.Restore();
  UpdateWindow(window_);
  PostMessageW(window_, kFirstActivateMessage, 0, 0);
}

void ConnectorWindow::ShowPage(int index) {
  active_page_ = index;
  if (static_cast<int>(SendMessageW(tabs_, TCM_GETCURSEL, 0, 0)) != index) SendMessageW(tabs_, TCM_SETCURSEL, index, 0);
  // The new page shows before the old one hides, so a keyboard leaving the old page finds a place.
  for (const bool showing : {true, false}) {
    for (int i = 0; i < static_cast<int>(pages_.size()); ++i) {
      const bool show = pages_visible_ && i == index;
      if (show != showing || (IsWindowVisible(pages_[i]) != FALSE) == show) continue;
      ShowWindow(pages_[i], show ? SW_SHOW : SW_HIDE);
    }
  }
}

void ConnectorWindow::SetPagesVisible(bool visible) {
  if (pages_visible_ == visible) return;
  if (!visible) focus_.PagesHiding();
  pages_visible_ = visible;
  ShowWindow(tabs_, visible ? SW_SHOW : SW_HIDE);
  ShowWindow(panel_label_, visible ? SW_HIDE : SW_SHOWNA);
  ShowPage(active_page_);
  InvalidateRect(window_, nullptr, TRUE);
  if (visible && GetActiveWindow() == window_ && GetFocus() == window_) focus_.Restore();
}

void ConnectorWindow::EnableControl(ControlId id, bool enabled) {
  HWND control = Control(id);
  if ((IsWindowEnabled(control) != FALSE) == enabled) return;
  if (!enabled) focus_.Leaving(control);
  EnableWindow(control, enabled);
  if (enabled) focus_.Enabled(control);
}

void ConnectorWindow::SetPanelCaption(const std::wstring& caption) { SetWindowTextW(panel_label_, caption.c_str()); }

void ConnectorWindow::SetPageCaption(int page, const std::wstring& caption) {
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<wchar_t*>(caption.c_str());
  SendMessageW(tabs_, TCM_SETITEMW, page, reinterpret_cast<LPARAM>(&item));
  // The page and the log are named after their tab for screen readers.
  SetWindowTextW(pages_.at(static_cast<std::size_t>(page)), caption.c_str());
  if (pages_[page] == GetParent(Control(ControlId::mDiag))) SetWindowTextW(log_label_, caption.c_str());
}

void ConnectorWindow::SetMemoMenuTexts(const std::wstring& copy, const std::wstring& clear) {
  menu_copy_ = copy;
  menu_clear_ = clear;
}

// The window's own surface: the system's face colour. The panel's text is a control on it.
void ConnectorWindow::PaintClient(HDC dc) {
  RECT client{};
  GetClientRect(window_, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
}

void ConnectorWindow::ShowMemoMenu(LPARAM at) {
  POINT where{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
  // From the keyboard (Shift+F10, the menu key) both coordinates are -1; on 64-bit Windows the
  // whole lParam is not. The menu then opens at the log's corner.
  if (where.x == -1 && where.y == -1) {
    RECT r{};
    GetWindowRect(Control(ControlId::mDiag), &r);
    where = {r.left + 4, r.top + 4};
  }
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, kMenuCopy, menu_copy_.c_str());
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kMenuClear, menu_clear_.c_str());
  const int chosen = static_cast<int>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, where.x, where.y, 0, window_, nullptr));
  DestroyMenu(menu);
  if (chosen != 0 && events.memo_menu) events.memo_menu(chosen);
}

bool ConnectorWindow::HandleFromControls(UINT message, WPARAM wp, LPARAM lp, LRESULT& result) {
  switch (message) {
    case WM_COMMAND: {
      const int command = LOWORD(wp);
      if (command == IDOK) {
        if (events.default_button) events.default_button();
      } else if (command >= kFirstControlCommand && command < kFirstControlCommand + static_cast<int>(controls_.size()) &&
                 lp != 0 && events.command) {
        events.command(static_cast<ControlId>(command - kFirstControlCommand), HIWORD(wp));
      }
      result = 0;
      return true;
    }
    case WM_CTLCOLORSTATIC:
      result = reinterpret_cast<LRESULT>(StaticColours(reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp)));
      return true;
    case WM_SETCURSOR:
      if (events.busy && events.busy()) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        result = TRUE;
        return true;
      }
      return false;
    default: return false;
  }
}

LRESULT CALLBACK ConnectorWindow::PageProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
  return proc_guard::Run([&]() -> LRESULT {
    ConnectorWindow* self = Self(window);
    LRESULT result = 0;
    if (self && message == WM_ERASEBKGND) {
      self->background_.Erase(window, reinterpret_cast<HDC>(wp));
      return 1;
    }
    // The log, a multi-line box, treats its parent as a dialog: Tab asks it for the next control,
    // Escape asks it to close. A page moves the keyboard on, and never closes.
    if (self && message == WM_NEXTDLGCTL) {
      self->focus_.Next(wp, lp);
      return 0;
    }
    if (message == WM_CLOSE) return 0;
    if (self && self->HandleFromControls(message, wp, lp, result)) return result;
    return DefWindowProcW(window, message, wp, lp);
  });
}

LRESULT CALLBACK ConnectorWindow::EditProc(HWND window, UINT message, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR self) {
  return proc_guard::Run([&]() -> LRESULT {
    auto* w = reinterpret_cast<ConnectorWindow*>(self);
    switch (message) {
      case WM_CHAR:
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
        if (w->events.edit_input) w->events.edit_input(static_cast<ControlId>(id), message);
        break;
      case WM_NCDESTROY: RemoveWindowSubclass(window, EditProc, id); break;
      default: break;
    }
    return DefSubclassProc(window, message, wp, lp);
  });
}

LRESULT CALLBACK ConnectorWindow::MemoProc(HWND window, UINT message, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR self) {
  return proc_guard::Run([&]() -> LRESULT {
    if (message == WM_CONTEXTMENU) {
      reinterpret_cast<ConnectorWindow*>(self)->ShowMemoMenu(lp);
      return 0;
    }
    if (message == WM_NCDESTROY) RemoveWindowSubclass(window, MemoProc, id);
    return DefSubclassProc(window, message, wp, lp);
  });
}

LRESULT CALLBACK ConnectorWindow::MainProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
  return proc_guard::Run([&]() -> LRESULT {
    if (message == WM_NCCREATE) {
      auto* self = static_cast<ConnectorWindow*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
      self->window_ = window;
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    ConnectorWindow* self = Self(window);
    if (!self) return DefWindowProcW(window, message, wp, lp);
    return self->HandleMain(message, wp, lp);
  });
}

LRESULT ConnectorWindow::HandleMain(UINT message, WPARAM wp, LPARAM lp) {
  LRESULT result = 0;
  if (HandleFromControls(message, wp, lp, result)) return result;
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      PaintClient(BeginPaint(window_, &ps));
      EndPaint(window_, &ps);
      return 0;
    }
    // Asked for by a themed control drawing what lies behind it, and by screen captures.
    case WM_PRINTCLIENT: PaintClient(reinterpret_cast<HDC>(wp)); return 0;
    case WM_ERASEBKGND: return 1;
    // The dialog navigation's arrow keys, as on the pages.
    case WM_NEXTDLGCTL: focus_.Next(wp, lp); return 0;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lp);
      if (header->hwndFrom == tabs_ && header->code == TCN_SELCHANGE) {
        ShowPage(static_cast<int>(SendMessageW(tabs_, TCM_GETCURSEL, 0, 0)));
        if (events.page_changed) events.page_changed(active_page_);
      }
      return 0;
    }
    case DM_GETDEFID: return MAKELRESULT(IDOK, DC_HASDEFID);
    case WM_TIMER:
      if (events.timer) events.timer(wp);
      return 0;
    case WM_ACTIVATE:
      // As a dialog: the keyboard is remembered on leaving and given back on return, instead of
      // the system's default of focusing the bare main window.
      if (LOWORD(wp) == WA_INACTIVE) {
        focus_.Deactivated();
      } else if (!HIWORD(wp)) {
        focus_.Restore();
      }
      if (LOWORD(wp) != WA_INACTIVE && shown_ && !activated_) PostMessageW(window_, kFirstActivateMessage, 0, 0);
      return 0;
    case WM_SETFOCUS:
      focus_.Restore();
      return 0;
    case kFirstActivateMessage:
      if (!activated_) {
        activated_ = true;
        if (events.first_activate) events.first_activate();
      }
      return 0;
    case WM_SYSCOLORCHANGE:
    case WM_THEMECHANGED:
      SystemColoursChanged();
      return 0;
    case WM_SETTINGCHANGE:
      SetHighContrast(HighContrastOn());
      break;
    case kGetDpiScaledSize: {
      // The layout's own size at the new resolution, so the window is sized once, not scaled and
      // then laid out again.
      *reinterpret_cast<SIZE*>(lp) = OuterSizeAt(static_cast<UINT>(wp));
      return TRUE;
    }
    case WM_DPICHANGED: {
      // New fonts and places first, then one move to the rectangle the system suggests.
      const RECT suggested = *reinterpret_cast<const RECT*>(lp);
      ApplyDpi(HIWORD(wp));
      SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                   suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_CLOSE:
      if (events.close) {
        events.close();
      } else {
        DestroyWindow(window_);
      }
      return 0;
    case WM_QUERYENDSESSION:
      if (events.session_ending) events.session_ending();
      return TRUE;
    case WM_ENDSESSION:
      // FALSE: another program refused the log-off, and the window goes on working.
      if (wp && events.session_ended) events.session_ended();
      return 0;
    case WM_DESTROY:
      if (events.destroyed) events.destroyed();
      return 0;
    default: break;
  }
  return DefWindowProcW(window_, message, wp, lp);
}
