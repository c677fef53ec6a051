#include <clocale>
#include <cwctype>

#include <locale.h>

#include "app/instance/instance_key.h"
#include "common/text.h"

namespace instance {

std::string LowerCase(std::string_view utf8) {
  // The case table of a UTF-8 locale, whatever locale the program itself runs in.
  static const locale_t utf8_locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (!utf8_locale) return text::ToLowerAscii(utf8);
  std::u16string wide = text::Utf8ToUtf16(utf8);
  for (char16_t& c : wide) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;  // surrogate halves keep their case
    const wint_t lower = towlower_l(static_cast<wint_t>(c), utf8_locale);
    if (lower <= 0xFFFF) c = static_cast<char16_t>(lower);
  }
  return text::Utf16ToUtf8(wide);
}

}  // namespace instance
