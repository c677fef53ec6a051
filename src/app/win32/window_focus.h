#pragma once

// Where the keyboard is in the main window, kept as the system's dialogs keep it: remembered when
// the window loses activation (to another program or to one of its own message boxes) and given
// back when it is active again; passed on to the next control before a control loses it.

#include <windows.h>

class WindowFocus {
 public:
  void SetWindow(HWND main) { main_ = main; }

  // Where the keyboard goes when the window is first activated.
  void Start(HWND control) { saved_ = control; }
  // WM_ACTIVATE with WA_INACTIVE.
  void Deactivated();
  // WM_ACTIVATE (not minimised) and WM_SETFOCUS of the main window: the remembered control if it
  // can take the keyboard, else the first control that can.
  void Restore();
  // The control gets the keyboard now if the window is active, else when it is next activated.
  void Focus(HWND control);
  // Before `control` is disabled or hidden: the keyboard moves on to the next control.
  void Leaving(HWND control);
  // WM_NEXTDLGCTL: the control `wp` names, or the next (previous when `wp` is not 0) one.
  void Next(WPARAM wp, LPARAM lp);
  // The pages are about to hide: the keyboard is remembered and stays on the main window meanwhile.
  void PagesHiding();

 private:
  bool Active() const { return GetActiveWindow() == main_; }
  bool Usable(HWND control) const;

  HWND main_ = nullptr;
  HWND saved_ = nullptr;
  HWND leaving_ = nullptr;  // about to be disabled or hidden: never a place for the keyboard
};
