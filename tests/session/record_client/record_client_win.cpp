// Stand-in RDP client: writes its raw command line to the file named by CONNECTOR_RECORD_FILE.
#include <windows.h>

#include <cstdlib>
#include <cwchar>

int main() {
  const wchar_t* out_path = _wgetenv(L"CONNECTOR_RECORD_FILE");
  if (!out_path) return 2;
  HANDLE f = CreateFileW(out_path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 3;
  const wchar_t* line = GetCommandLineW();
  DWORD written = 0;
  WriteFile(f, line, static_cast<DWORD>(wcslen(line) * sizeof(wchar_t)), &written, nullptr);
  CloseHandle(f);
  return 0;
}
