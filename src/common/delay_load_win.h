#pragma once

// DLLs load from the system folder only. The system DLLs the first window does not need are
// delay-loaded: the first call into one loads it, through the hook in delay_load_win.cpp, which
// is linked whole into every executable that delay-loads (cmake/DelayLoad.cmake). Should such a
// DLL be missing, that first call would raise an exception instead of returning, so a routine
// that calls into one asks here first and ends in its neutral result when the answer is false.

#include <windows.h>

#include <string>

// First thing in main: DLLs loaded later, by name, by us or on our behalf (the shell, WinHTTP,
// crypt32), come from the system folder, never from the program's folder or the current one.
void LimitDllSearchToSystemFolder();

// The system folder (e.g. C:\Windows\system32), without a trailing separator; empty when the
// system cannot say.
std::wstring SystemFolder();

// The system folder's copy of the DLL `name` (e.g. L"winhttp.dll"), loaded now when it is not yet;
// null when the system folder has none. A module of that name loaded from anywhere else (another
// program's hook may have brought one) is never the answer: the module's own path is compared.
HMODULE SystemModule(const wchar_t* name);

// True when the system DLL `name` is loaded or loads now from the system folder.
inline bool SystemDllLoaded(const wchar_t* name) { return SystemModule(name) != nullptr; }

// A function of a system DLL found at run time, for what older systems lack or what the start must
// not load; null when the DLL or the function is missing.
FARPROC SystemProcedure(const wchar_t* dll, const char* name);

template <typename Fn>
Fn SystemFunction(const wchar_t* dll, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(SystemProcedure(dll, name)));
}
