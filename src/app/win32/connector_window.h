#pragma once

// The connector's window in native controls: the main window, the tab control with its three
// pages, and every control of the layout table at its place, scaled to the monitor's resolution.
// It knows nothing of the window's logic; it reports what the user does through `events`.

#include <windows.h>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "app/form/window_layout.h"
#include "app/win32/page_background.h"
#include "app/win32/window_focus.h"

class ConnectorWindow {
 public:
  struct Events {
    std::function<void(ControlId, WORD code)> command;       // a control's WM_COMMAND notification
    std::function<void(ControlId, UINT message)> edit_input;  // a character or a mouse press in an edit box
    std::function<void(int page)> page_changed;
    std::function<void(int item)> memo_menu;                  // kMenuCopy or kMenuClear
    std::function<void()> default_button;                     // Enter outside a push button
    std::function<void(UINT_PTR id)> timer;
    std::function<void()> close;                              // WM_CLOSE
    std::function<void()> session_ending;                     // WM_QUERYENDSESSION: the session may end
    std::function<void()> session_ended;                      // WM_ENDSESSION: it does end
    std::function<void()> first_activate;
    std::function<bool()> busy;                               // the busy pointer shows
    std::function<void()> destroyed;                          // the main window is gone
  };

  // `window_class` names the main window's class; later copies look for it.
  explicit ConnectorWindow(std::wstring window_class);
  ~ConnectorWindow();
  ConnectorWindow(const ConnectorWindow&) = delete;
  ConnectorWindow& operator=(const ConnectorWindow&) = delete;

  HWND Handle() const { return window_; }
  // The system's error code when the window could not be created; 0 when it was.
  DWORD CreationError() const { return creation_error_; }
  HWND Control(ControlId id) const { return controls_.at(static_cast<std::size_t>(id)); }
  HWND Tabs() const { return tabs_; }
  HWND Page(int index) const { return pages_.at(static_cast<std::size_t>(index)); }
  // The hidden label that names the diagnostics log for screen readers.
  HWND LogLabel() const { return log_label_; }

  // Centres the window on its monitor, shows it with the keyboard in `first_focus`, and raises the
  // first activation once, whether or not the system activates the window (a display without a
  // window manager never does).
  void ShowFirstTime(ControlId first_focus);
  void ShowPage(int index);
  void SetPagesVisible(bool visible);
  bool PagesVisible() const { return pages_visible_; }
  int ActivePage() const { return active_page_; }
  bool Activated() const { return activated_; }

  // Keyboard focus as a dialog keeps it (window_focus.h).
  void FocusControl(ControlId id) { focus_.Focus(Control(id)); }
  // Enables or disables a control; the keyboard of a control disabled waits on the main window
  // and goes back to it when it is enabled again.
  void EnableControl(ControlId id, bool enabled);
  // Keys the window serves before the dialog navigation: Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PageDown and
  // Ctrl+PageUp switch pages, Enter presses the focused push button, Escape in a text box counts as
  // its key press and does nothing else. True when the key was used.
  bool HandleKey(const MSG& msg);

  void SetPanelCaption(const std::wstring& caption);
  void SetPageCaption(int page, const std::wstring& caption);
  // A label's text colour; none for the system's text colour.
  void SetTextColor(ControlId id, std::optional<COLORREF> color);
  // In high contrast a label with a colour of its own draws as highlighted text instead; follows
  // the system's setting (WM_SETTINGCHANGE).
  void SetHighContrast(bool on);
  bool HighContrast() const { return high_contrast_; }
  // The panel's text, shown while the pages are hidden.
  HWND PanelLabel() const { return panel_label_; }
  void SetMemoMenuTexts(const std::wstring& copy, const std::wstring& clear);
  // Widens a label or check box whose text does not fit its designed width.
  void FitToText(ControlId id);

  Events events;

 private:
  static LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM wp, LPARAM lp);
  static LRESULT CALLBACK PageProc(HWND window, UINT message, WPARAM wp, LPARAM lp);
  static LRESULT CALLBACK EditProc(HWND window, UINT message, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR self);
  static LRESULT CALLBACK MemoProc(HWND window, UINT message, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR self);

  LRESULT HandleMain(UINT message, WPARAM wp, LPARAM lp);
  // Messages the pages pass up from their controls; true when handled.
  bool HandleFromControls(UINT message, WPARAM wp, LPARAM lp, LRESULT& result);
  void CreateControls();
  HWND CreateControl(const ControlLayout& c, HINSTANCE instance);
  void ApplyDpi(UINT dpi);
  // The window's outer size at a resolution: the layout's client area with its frame.
  static SIZE OuterSizeAt(UINT dpi);
  void LoadSmallIcon();
  void MakeFonts();
  void PlaceControls();
  void Centre();
  void SwitchPage(int step);
  // Escape in a text box: reported as its key press; true when `target` is a text box.
  bool EscapeInEditBox(HWND target);
  void ShowMemoMenu(LPARAM at);
  void PaintClient(HDC dc);
  void SystemColoursChanged();
  // WM_CTLCOLORSTATIC: a label's colours; the brush behind it.
  HBRUSH StaticColours(HDC dc, HWND control);

  std::wstring class_name_;
  HWND window_ = nullptr;
  DWORD creation_error_ = 0;
  HWND tabs_ = nullptr;
  HWND log_label_ = nullptr;
  std::array<HWND, 3> pages_{};
  std::array<HWND, kWindowLayout.size()> controls_{};
  UINT dpi_ = 96;
  HFONT font_ = nullptr;
  HFONT bold_font_ = nullptr;
  HICON class_small_icon_ = nullptr;
  HICON small_icon_ = nullptr;  // for the window's resolution
  HWND panel_label_ = nullptr;
  PageBackground background_;
  WindowFocus focus_;
  std::wstring menu_copy_, menu_clear_;
  std::map<HWND, COLORREF> text_colors_;
  bool high_contrast_ = false;
  std::map<HWND, int> fitted_widths_;  // designed width widened to the text, 96-dpi pixels
  bool pages_visible_ = true;
  int active_page_ = 0;
  bool shown_ = false;
  bool activated_ = false;
};
