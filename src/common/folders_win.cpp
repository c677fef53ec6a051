#include <windows.h>
#include <shlobj.h>

#include <string>

#include "common/delay_load_win.h"
#include "common/folders.h"
#include "common/system_error.h"

namespace folders {

Lookup LocalAppData() {
  Lookup result;
  char buffer[MAX_PATH] = {};
  if (!SystemDllLoaded(L"shell32.dll") ||
      SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer) != 0) {
    result.error = syserr::Text(syserr::LastError());
    return result;
  }
  // The narrow form is in the ANSI code page; widen it the way the system does.
  const int n = MultiByteToWideChar(CP_ACP, 0, buffer, -1, nullptr, 0);
  std::wstring wide(n > 0 ? n - 1 : 0, L'\0');
  if (n > 1) MultiByteToWideChar(CP_ACP, 0, buffer, -1, wide.data(), n);
  result.folder = std::filesystem::path(wide);
  return result;
}

std::filesystem::path ExecutableDirectory() {
  std::wstring buffer(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  if (n == 0 || n >= buffer.size()) return {};
  buffer.resize(n);
  return std::filesystem::path(buffer).parent_path();
}

}  // namespace folders
