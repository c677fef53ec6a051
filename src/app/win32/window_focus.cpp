#include "app/win32/window_focus.h"

#include <utility>

namespace {

void GiveKeyboard(HWND control) {
  if (GetFocus() != control) SetFocus(control);
}

// As the dialog manager moves the keyboard (Tab, Shift+Tab, an arrow key, the first show): an edit
// box gets it with its text selected, so typing replaces it.
void MoveKeyboard(HWND control) {
  GiveKeyboard(control);
  if (SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(control, EM_SETSEL, 0, -1);
}

}  // namespace

bool WindowFocus::Usable(HWND control) const {
  return control && IsWindow(control) && IsChild(main_, control) && IsWindowVisible(control) && IsWindowEnabled(control);
}

void WindowFocus::Deactivated() {
  HWND focus = GetFocus();
  if (focus && IsChild(main_, focus)) {
    saved_ = focus;
    parked_ = nullptr;  // the user moved on from the disabled control
  }
}

void WindowFocus::Restore() {
  if (parked_ && IsWindow(parked_)) {
    // Until it is enabled again the keyboard waits on the main window, where no key changes anything.
    if (GetFocus() != main_) SetFocus(main_);
    return;
  }
  HWND target = Usable(saved_) ? saved_ : GetNextDlgTabItem(main_, nullptr, FALSE);
  // With nothing to take it (the pages hidden), the main window keeps the keyboard, so the window's
  // own keys still work; the remembered control gets it back once it can.
  if (!Usable(target)) target = main_;
  if (target == main_) {
    if (GetFocus() != main_) SetFocus(main_);
    return;
  }
  // A return (another program, a message box) finds the caret and the selection as they were, so
  // what was typed before is kept; only the first show moves the keyboard in as Tab does.
  if (std::exchange(first_, false)) {
    MoveKeyboard(target);
  } else {
    GiveKeyboard(target);
  }
}

void WindowFocus::Focus(HWND control) {
  saved_ = control;
  parked_ = nullptr;
  if (Active()) SetFocus(control);
}

void WindowFocus::Next(WPARAM wp, LPARAM lp) {
  HWND target = LOWORD(lp) ? reinterpret_cast<HWND>(wp) : GetNextDlgTabItem(main_, GetFocus(), wp != 0);
  // The dialog navigation's arrow keys name the next control of the group, a label too; a label
  // never takes the keyboard, so the arrow goes on past it.
  const bool back = GetKeyState(VK_UP) < 0 || GetKeyState(VK_LEFT) < 0;
  for (int i = 0; i < 8 && target && (SendMessageW(target, WM_GETDLGCODE, 0, 0) & DLGC_STATIC); ++i) {
    target = GetNextDlgGroupItem(main_, target, back);
  }
  if (!Usable(target)) return;
  saved_ = target;
  parked_ = nullptr;
  first_ = false;
  if (Active()) MoveKeyboard(target);
}

void WindowFocus::Leaving(HWND control) {
  HWND focus = Active() ? GetFocus() : saved_;
  if (focus != control) return;
  // Moving on to the next control would let the next key, meant for this one, change that one
  // (a Space after Connect would tick a check box): the keyboard waits on the main window instead.
  parked_ = control;
  saved_ = control;
  if (Active()) SetFocus(main_);
}

void WindowFocus::Enabled(HWND control) {
  if (control != parked_) return;
  parked_ = nullptr;
  // Only if the keyboard is still waiting for it; a Tab meanwhile took it elsewhere.
  if (Active() && GetFocus() == main_) GiveKeyboard(control);
}

// The system then gives the keyboard to the main window, whose WM_SETFOCUS finds nothing usable
// and keeps it there.
void WindowFocus::PagesHiding() { Deactivated(); }
