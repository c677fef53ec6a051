#pragma once

// The core's UTF-8 texts as the UTF-16 the "W" functions take, and back.

#include <string>
#include <string_view>

#include "common/text.h"

inline std::wstring Wide(std::string_view utf8) {
  const std::u16string s = text::Utf8ToUtf16(utf8);
  return std::wstring(s.begin(), s.end());
}

inline std::string Utf8(std::wstring_view wide) {
  return text::Utf16ToUtf8(std::u16string(wide.begin(), wide.end()));
}
