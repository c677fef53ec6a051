// Arbitrary bytes through the UTF-8/UTF-16 conversions: no crash, and the output is stable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string once = text::Utf16ToUtf8(text::Utf8ToUtf16(input));
  const std::string twice = text::Utf16ToUtf8(text::Utf8ToUtf16(once));
  if (once != twice) std::abort();
  if (text::Trim(once).size() > once.size()) std::abort();
  return 0;
}
