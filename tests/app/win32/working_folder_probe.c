/* Started by the shell in the address-opening test: writes its current folder (UTF-16) to the file
   named by CONNECTOR_WORKING_FOLDER_FILE, whole or not at all. */
#include <windows.h>

int main(void) {
  wchar_t out[MAX_PATH], temp[MAX_PATH + 8], folder[MAX_PATH];
  if (!GetEnvironmentVariableW(L"CONNECTOR_WORKING_FOLDER_FILE", out, MAX_PATH)) return 2;
  const DWORD n = GetCurrentDirectoryW(MAX_PATH, folder);
  if (n == 0 || n >= MAX_PATH) return 3;
  lstrcpyW(temp, out);
  lstrcatW(temp, L".part");
  HANDLE f = CreateFileW(temp, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (f == INVALID_HANDLE_VALUE) return 4;
  DWORD written = 0;
  WriteFile(f, folder, n * sizeof(wchar_t), &written, NULL);
  CloseHandle(f);
  return MoveFileExW(temp, out, MOVEFILE_REPLACE_EXISTING) ? 0 : 5;
}
