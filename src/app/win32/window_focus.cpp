#include "app/win32/window_focus.h"

bool WindowFocus::Usable(HWND control) const {
  return control && control != leaving_ && IsWindow(control) && IsChild(main_, control) && IsWindowVisible(control) && IsWindowEnabled(control);
}

void WindowFocus::Deactivated() {
  HWND focus = GetFocus();
  if (focus && IsChild(main_, focus)) saved_ = focus;
}

void WindowFocus::Restore() {
  HWND target = Usable(saved_) ? saved_ : GetNextDlgTabItem(main_, nullptr, FALSE);
  // With nothing to take it (the pages hidden), the main window keeps the keyboard, so the window's
  // own keys still work; the remembered control gets it back once it can.
  if (!Usable(target)) target = main_;
  if (GetFocus() != target) SetFocus(target);
}

void WindowFocus::Focus(HWND control) {
  saved_ = control;
  if (Active()) SetFocus(control);
}

void WindowFocus::Next(WPARAM wp, LPARAM lp) {
  HWND target = LOWORD(lp) ? reinterpret_cast<HWND>(wp) : GetNextDlgTabItem(main_, GetFocus(), wp != 0);
  if (Usable(target)) Focus(target);
}

void WindowFocus::Leaving(HWND control) {
  HWND focus = Active() ? GetFocus() : saved_;
  if (focus != control) return;
  leaving_ = control;
  HWND next = GetNextDlgTabItem(main_, control, FALSE);
  if (!Usable(next)) next = main_;
  saved_ = next;
  if (Active()) SetFocus(next);
  leaving_ = nullptr;
}

// The system then gives the keyboard to the main window, whose WM_SETFOCUS finds nothing usable
// and keeps it there.
void WindowFocus::PagesHiding() { Deactivated(); }
