// Any settings file text: refused whole, or read as an object whose compact rewrite reads back as
// the same object. Never a crash, a deep recursion or an unbounded write.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "settings/settings_file_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto values = ParseSettingsText(text);
  if (!values) return 0;
  const JsonShape shape = MeasureJson(text, {kMaxSettingsDepth, kMaxSettingsMembers});
  if (!values->is_object() || shape.depth > kMaxSettingsDepth || shape.members > kMaxSettingsMembers) std::abort();
  const std::string written = SettingsText(*values);
  if (written.find('\n') != written.size() - 1) std::abort();  // one line, no indentation
  // Numbers may be spelled longer when written back; only a text within the limit must round-trip.
  if (written.size() > kMaxSettingsFileSize) return 0;
  const auto again = ParseSettingsText(written);
  if (!again || *again != *values) std::abort();
  return 0;
}
