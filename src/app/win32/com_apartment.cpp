#include "app/win32/com_apartment.h"

#include <windows.h>
#include <objbase.h>

#include "common/delay_load_win.h"

bool ComReadyOnThisThread() {
  // Kept for the thread's life: the UI thread's apartment ends with the process.
  thread_local const bool ready = [] {
    if (!SystemDllLoaded(L"ole32.dll")) return false;
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    // Already initialised otherwise by someone else on this thread: usable all the same.
    return SUCCEEDED(hr) || hr == RPC_E_CHANGED_MODE;
  }();
  return ready;
}
