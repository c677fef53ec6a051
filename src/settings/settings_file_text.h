#pragma once

// The text of the Linux settings file: one JSON object, value name -> integer or text. The file is
// outside input (any program of the user may write it), so reading it is bounded: a text that is
// too large, nested too deep, not JSON or not an object is refused whole, and the store then sets
// the file aside instead of reading any of it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// Far above the few kilobytes the connector's own values take.
inline constexpr std::size_t kMaxSettingsFileSize = 1024 * 1024;
// The connector writes a flat object; a little nesting from other hands is kept, more is refused.
inline constexpr std::size_t kMaxSettingsDepth = 16;

// The object the text holds, or nothing when the text must be set aside.
std::optional<nlohmann::ordered_json> ParseSettingsText(std::string_view text);

// The text to write for `values`: compact, one line, invalid UTF-8 replaced.
std::string SettingsText(const nlohmann::ordered_json& values);

// The deepest nesting of arrays and objects in a JSON text, strings skipped; counts up to `limit`
// + 1 and stops there. Any text, valid or not, gives an answer.
std::size_t JsonNestingDepth(std::string_view text, std::size_t limit);
