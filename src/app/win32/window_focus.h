#pragma once

// Where the keyboard is in the main window, kept as the system's dialogs keep it: remembered when
// the window loses activation (to another program or to one of its own message boxes) and given
// back when it is active again, with its caret and selection as they were; kept on the main window
// while the control that had it is disabled. Only Tab, Shift+Tab, the arrow keys and the first
// show select an edit box's text.

#include <windows.h>

class WindowFocus {
 public:
  void SetWindow(HWND main) { main_ = main; }

  // Where the keyboard goes when the window is first activated.
  void Start(HWND control) {
    saved_ = control;
    first_ = true;
  }
  // WM_ACTIVATE with WA_INACTIVE.
  void Deactivated();
  // WM_ACTIVATE (not minimised) and WM_SETFOCUS of the main window: the remembered control if it
  // can take the keyboard, else the first control that can.
  void Restore();
  // The control gets the keyboard now if the window is active, else when it is next activated.
  void Focus(HWND control);
  // Before `control` is disabled: if it has the keyboard, the keyboard waits on the main window
  // until the control is enabled again.
  void Leaving(HWND control);
  // After `control` is enabled: it gets back the keyboard that waited for it.
  void Enabled(HWND control);
  // WM_NEXTDLGCTL: the control `wp` names, or the next (previous when `wp` is not 0) one.
  void Next(WPARAM wp, LPARAM lp);
  // The pages are about to hide: the keyboard is remembered and stays on the main window meanwhile.
  void PagesHiding();

 private:
  bool Active() const { return GetActiveWindow() == main_; }
  bool Usable(HWND control) const;

  HWND main_ = nullptr;
  HWND saved_ = nullptr;
  HWND parked_ = nullptr;   // disabled while it had the keyboard, which waits for it on the main window
  bool first_ = false;      // the keyboard has not been given yet since the first show
};
