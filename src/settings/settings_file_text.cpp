#include "settings/settings_file_text.h"

std::size_t JsonNestingDepth(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > deepest) deepest = depth;
      if (deepest > limit) return deepest;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

std::optional<nlohmann::ordered_json> ParseSettingsText(std::string_view text) {
  // The depth is checked before parsing: the parser would build any depth, and writing such a
  // value back recurses once per level.
  if (text.size() > kMaxSettingsFileSize || JsonNestingDepth(text, kMaxSettingsDepth) > kMaxSettingsDepth) {
    return std::nullopt;
  }
  nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  return parsed;
}

std::string SettingsText(const nlohmann::ordered_json& values) {
  return values.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}
