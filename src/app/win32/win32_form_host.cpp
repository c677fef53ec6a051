#include "app/win32/win32_form_host.h"

#include <shellapi.h>

#include "app/win32/clipboard.h"
#include "app/win32/connector_window.h"
#include "app/win32/message_pump.h"
#include "app/win32/com_apartment.h"
#include "app/win32/wide.h"
#include "common/delay_load_win.h"

namespace {

// Each timer's identifier is its FormTimer plus one.
constexpr FormTimer kTimers[] = {FormTimer::Idle, FormTimer::Diag, FormTimer::Figures};
constexpr UINT_PTR IdOf(FormTimer timer) { return static_cast<UINT_PTR>(timer) + 1; }

UINT IconFlag(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Error: return MB_ICONERROR;
    case MessageIcon::Question: return MB_ICONQUESTION;
    case MessageIcon::Warning: return MB_ICONWARNING;
    case MessageIcon::None: break;
  }
  return 0;
}

}  // namespace

Win32FormHost::Win32FormHost(ConnectorWindow& window, MessagePump& pump) : window_(window), pump_(pump) {}

void Win32FormHost::ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) {
  MessageBoxExW(window_.Handle(), Wide(text).c_str(), Wide(caption).c_str(), MB_OK | IconFlag(icon), 0);
}

bool Win32FormHost::AskYesNo(const std::string& text, const std::string& caption) {
  return MessageBoxW(window_.Handle(), Wide(text).c_str(), Wide(caption).c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void Win32FormHost::ReportError(const std::string& text) {
  MessageBoxW(window_.Handle(), Wide(text).c_str(), Wide(kWindowCaption).c_str(), MB_OK | MB_ICONERROR);
}

void Win32FormHost::SetTimer(FormTimer timer, bool enabled, int interval_ms) {
  const UINT_PTR id = IdOf(timer);
  if (enabled) {
    ::SetTimer(window_.Handle(), id, static_cast<UINT>(interval_ms), nullptr);
  } else {
    KillTimer(window_.Handle(), id);
  }
}

bool Win32FormHost::TimerOf(UINT_PTR id, FormTimer& timer) {
  for (const FormTimer t : kTimers) {
    if (IdOf(t) != id) continue;
    timer = t;
    return true;
  }
  return false;
}

void Win32FormHost::SetBusyPointer(bool busy) {
  busy_ = busy;
  // Only over this window: the pointer over another program's window is that program's.
  POINT at{};
  GetCursorPos(&at);
  HWND under = WindowFromPoint(at);
  if (under && GetAncestor(under, GA_ROOT) == window_.Handle()) SetCursor(LoadCursorW(nullptr, busy ? IDC_WAIT : IDC_ARROW));
}

void Win32FormHost::FocusControl(ControlId control) { window_.FocusControl(control); }

void Win32FormHost::SetClipboardText(const std::string& text) { PutTextOnClipboard(window_.Handle(), Wide(text)); }

void Win32FormHost::SetStayOnTop(bool on_top) {
  if (StayOnTop() == on_top) return;
  SetWindowPos(window_.Handle(), on_top ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

bool Win32FormHost::StayOnTop() const { return (GetWindowLongW(window_.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

void Win32FormHost::OpenUrl(const std::string& url) {
  if (!SystemDllLoaded(L"shell32.dll")) return;
  ComReadyOnThisThread();  // without it the shell still opens most addresses itself
  // The handler the shell starts works in the system folder, not in the program's folder or
  // wherever the user started it from (its DLL search would look there); the program's own
  // current folder stays as it was.
  const std::wstring folder = SystemFolder();
  ShellExecuteW(window_.Handle(), L"open", Wide(url).c_str(), nullptr, folder.empty() ? nullptr : folder.c_str(),
                SW_SHOWNORMAL);
}

void Win32FormHost::RepaintNow() {
  RedrawWindow(window_.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  pump_.RunPending();
}

// Posted, so the close runs from the message loop and not inside the handler that asked for it.
void Win32FormHost::CloseWindow() { PostMessageW(window_.Handle(), WM_CLOSE, 0, 0); }
