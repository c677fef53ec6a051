#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <string>

#include "common/delay_load_win.h"
#include "common/folders.h"
#include "common/system_error.h"

namespace folders {

namespace {

// A known-folder failure as the system error it stands for, so its text is the system's own.
int ErrorOf(HRESULT result) {
  return HRESULT_FACILITY(result) == FACILITY_WIN32 ? HRESULT_CODE(result) : static_cast<int>(result);
}

}  // namespace

// The wide call: a profile path outside the ANSI code page (a Cyrillic user name on a Western
// system) comes back whole, where the narrow one would give question marks.
Lookup LocalAppData() {
  Lookup result;
  if (!SystemDllLoaded(L"shell32.dll") || !SystemDllLoaded(L"ole32.dll")) {
    result.error = syserr::Text(syserr::LastError());
    return result;
  }
  wchar_t* path = nullptr;
  const HRESULT found = SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &path);
  if (SUCCEEDED(found) && path != nullptr) {
    result.folder = std::filesystem::path(path);
  } else {
    result.error = syserr::Text(ErrorOf(found));
  }
  CoTaskMemFree(path);
  return result;
}

std::filesystem::path ExecutablePath() {
  std::wstring buffer(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  if (n == 0 || n >= buffer.size()) return {};
  buffer.resize(n);
  return std::filesystem::path(buffer);
}

std::filesystem::path ExecutableDirectory() { return ExecutablePath().parent_path(); }

}  // namespace folders
