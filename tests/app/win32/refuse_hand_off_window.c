// A hook that refuses the window through which the connector's workers hand their results to the
// UI thread, as a system out of window resources, or a program that filters windows, would: the
// connector's creation then fails with an exception.
#include <windows.h>

__declspec(dllexport) LRESULT CALLBACK RefuseHandOffWindow(int code, WPARAM wp, LPARAM lp) {
  if (code == HCBT_CREATEWND) {
    wchar_t cls[64] = {0};
    GetClassNameW((HWND)wp, cls, 64);
    if (lstrcmpW(cls, L"BrannowayConnectorUiThread") == 0) return 1;
  }
  return CallNextHookEx(NULL, code, wp, lp);
}
