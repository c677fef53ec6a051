#include "common/delay_load_win.h"

#include <windows.h>
#include <delayimp.h>

#include <string>

namespace {

HMODULE LoadFromSystemFolder(const std::wstring& name) {
  if (HMODULE loaded = GetModuleHandleW(name.c_str())) return loaded;
  std::wstring path(MAX_PATH, L'\0');
  const UINT n = GetSystemDirectoryW(path.data(), static_cast<UINT>(path.size()));
  if (n == 0 || n >= path.size()) return nullptr;
  path.resize(n);
  // The DLL's own imports are looked for beside it, in the system folder, too.
  return LoadLibraryExW((path + L"\\" + name).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// The delay-load helper would search the program's folder first; it loads from the system folder.
FARPROC WINAPI BeforeDelayLoad(unsigned notification, PDelayLoadInfo info) {
  if (notification != dliNotePreLoadLibrary || !info || !info->szDll) return nullptr;
  const std::string narrow = info->szDll;
  return reinterpret_cast<FARPROC>(LoadFromSystemFolder(std::wstring(narrow.begin(), narrow.end())));
}

}  // namespace

// Declared with C linkage by <delayimp.h>; this definition replaces the runtime library's empty one.
PfnDliHook __pfnDliNotifyHook2 = BeforeDelayLoad;

bool SystemDllLoaded(const wchar_t* name) { return LoadFromSystemFolder(name) != nullptr; }
