/*
 * Lower-cases text through Windows' invariant locale table, falling back to ASCII-only lower case
 * when mapping fails.
 */
#include <windows.h>

#include "app/instance/instance_key.h"
#include "common/text.h"

namespace instance {

std::string LowerCase(std::string_view utf8) {
  const std::u16string wide = text::Utf8ToUtf16(utf8);
  // Empty input returns at once; the mapping call is never given a zero length.
  if (wide.empty()) return {};
  const auto* in = reinterpret_cast<const wchar_t*>(wide.data());
  const int n = static_cast<int>(wide.size());
  std::u16string lower(wide.size(), u'\0');
  // The invariant table: the same key whatever the user's language.
  if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, in, n, reinterpret_cast<wchar_t*>(lower.data()), n,
                    nullptr, nullptr, 0) != n) {
    return text::ToLowerAscii(utf8);
  }
  return text::Utf16ToUtf8(lower);
}

}  // namespace instance
