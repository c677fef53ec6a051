#include "common/delay_load_win.h"

#include <windows.h>
#include <delayimp.h>

#include <cwctype>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace {

std::wstring ModulePath(HMODULE module) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) return path.substr(0, n);
    path.resize(path.size() * 2);
  }
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

std::wstring SystemPath(const wchar_t* name) {
  const std::wstring folder = SystemFolder();
  return folder.empty() || !name ? std::wstring() : folder + L"\\" + name;
}

HMODULE LoadWithSearchFlag(const wchar_t* file, const std::wstring& path) {
  // The flag keeps the DLL's own imports to the system folder too.
  HMODULE loaded = LoadLibraryExW(file, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  // Systems without the search-flags update refuse the flag: the full path alone then, whose own
  // imports are looked for beside it, in the system folder.
  if (!loaded && GetLastError() == ERROR_INVALID_PARAMETER) {
    loaded = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  }
  return loaded;
}

// A reference of its own to the system folder's copy, never to a module that merely has the same
// name: the system's loader answers a name with any module of that name already loaded, from
// wherever it came; the full path is asked then.
HMODULE LoadFromSystemFolder(const wchar_t* name) {
  const std::wstring path = SystemPath(name);
  if (path.empty()) return nullptr;
  HMODULE loaded = LoadWithSearchFlag(name, path);
  if (loaded && !SamePath(ModulePath(loaded), path)) {
    FreeLibrary(loaded);
    loaded = LoadWithSearchFlag(path.c_str(), path);
    if (loaded && !SamePath(ModulePath(loaded), path)) {
      FreeLibrary(loaded);
      SetLastError(ERROR_MOD_NOT_FOUND);
      return nullptr;
    }
  }
  return loaded;
}

// The runtime's delay-load helper calls LoadLibraryA with the default search order, the
// program's folder first, whenever this hook returns nothing for the load. So the hook never
// returns nothing: a DLL missing from the system folder raises the helper's own exception for a
// missing module here, before the helper can look anywhere else. Callers ask SystemDllLoaded
// first, so this happens only to a call that forgot.
// What the hook returns is a reference the helper owns: when two threads meet in the helper for
// one DLL, the one that comes second frees its reference, which must then not be the only one.
FARPROC WINAPI BeforeDelayLoad(unsigned notification, PDelayLoadInfo info) {
  if (notification != dliNotePreLoadLibrary || !info || !info->szDll) return nullptr;
  const std::string narrow = info->szDll;
  const std::wstring name(narrow.begin(), narrow.end());
  if (HMODULE loaded = LoadFromSystemFolder(name.c_str())) return reinterpret_cast<FARPROC>(loaded);
  info->dwLastError = GetLastError();
  ULONG_PTR argument = reinterpret_cast<ULONG_PTR>(info);
  RaiseException(VcppException(ERROR_SEVERITY_ERROR, ERROR_MOD_NOT_FOUND), 0, 1, &argument);
  ExitProcess(ERROR_MOD_NOT_FOUND);  // should a handler continue past the exception
}

}  // namespace

// Declared with C linkage by <delayimp.h>; this definition replaces the runtime library's empty one.
PfnDliHook __pfnDliNotifyHook2 = BeforeDelayLoad;

void LimitDllSearchToSystemFolder() {
  // Looked up, as systems without the search-flags update lack it.
  using SetDefaultDirs = BOOL(WINAPI*)(DWORD);
  const auto set_default = SystemFunction<SetDefaultDirs>(L"kernel32.dll", "SetDefaultDllDirectories");
  if (set_default && set_default(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
  // Takes at least the current folder out of the search.
  SetDllDirectoryW(L"");
}

std::wstring SystemFolder() {
  wchar_t folder[MAX_PATH];
  const UINT n = GetSystemDirectoryW(folder, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::wstring(folder, n) : std::wstring();
}

// Asked before every call into a delay-loaded DLL (each ping, say): once found, the system folder's
// copy is kept with a reference of our own and answered from memory, without another call into
// the system's loader while other threads may be loading DLLs.
HMODULE SystemModule(const wchar_t* name) {
  static std::mutex mutex;
  static std::map<std::wstring, HMODULE, std::less<>> found;
  std::wstring key = name ? name : L"";
  // Not CharLowerBuffW: user32 (and with it, under Wine, the version library) would load with us.
  for (wchar_t& c : key) c = static_cast<wchar_t>(std::towlower(c));
  const std::lock_guard lock(mutex);
  if (const auto known = found.find(key); known != found.end()) return known->second;
  const std::wstring path = SystemPath(name);
  if (path.empty()) return nullptr;
  HMODULE module = nullptr;
  if (GetModuleHandleExW(0, name, &module) && !SamePath(ModulePath(module), path)) {
    FreeLibrary(module);
    module = nullptr;
  }
  if (!module) module = LoadFromSystemFolder(name);
  if (module) found.emplace(std::move(key), module);
  return module;
}

FARPROC SystemProcedure(const wchar_t* dll, const char* name) {
  HMODULE module = SystemModule(dll);
  return module ? GetProcAddress(module, name) : nullptr;
}
