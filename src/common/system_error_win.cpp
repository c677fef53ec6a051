/*
 * Reads the thread's last error and turns a code into UTF-8 text with FormatMessageW, which
 * allocates the buffer itself. The buffer is freed with LocalFree even when formatting fails, and
 * an unknown code yields an empty text.
 */
#include <windows.h>

#include "common/system_error.h"
#include "common/text.h"

namespace syserr {

int LastError() { return static_cast<int>(GetLastError()); }

std::string Text(int code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string message;
  if (length != 0 && buffer != nullptr) {
    message = text::Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(buffer), length));
  }
  // Runs on every path, including when no buffer was allocated.
  LocalFree(buffer);
  return StripMessageTail(message);
}

}  // namespace syserr
