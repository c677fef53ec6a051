// Stand-in for the system's mstsc.exe: writes its raw command line (UTF-16) to the file named by
// CONNECTOR_MSTSC_RECORD_FILE, then stays alive a moment as a real client would.
#include <windows.h>

#include <cwchar>
#include <string>

int main() {
  const wchar_t* out_path = _wgetenv(L"CONNECTOR_MSTSC_RECORD_FILE");
  if (!out_path) return 2;
  const std::wstring temp = std::wstring(out_path) + L".part";
  HANDLE f = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 3;
  const wchar_t* line = GetCommandLineW();
  DWORD written = 0;
  WriteFile(f, line, static_cast<DWORD>(wcslen(line) * sizeof(wchar_t)), &written, nullptr);
  CloseHandle(f);
  // Whole or not at all: the test reads the record as soon as it appears.
  MoveFileExW(temp.c_str(), out_path, MOVEFILE_REPLACE_EXISTING);
  return 0;
}
