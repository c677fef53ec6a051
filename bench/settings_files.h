#pragma once

// Settings files for the start-up and close benchmarks: the largest a start reads (at the size
// limit, with as many members as it keeps), and one with as many short keys as the size allows,
// which a start sets aside.

#include <string>

#include "settings/settings_file_text.h"

// kMaxSettingsMembers texts of equal length filling the size limit.
inline std::string SettingsAtTheLimit() {
  const std::size_t per_member = kMaxSettingsFileSize / kMaxSettingsMembers;
  std::string text = "{";
  for (std::size_t i = 0; i < kMaxSettingsMembers; ++i) {
    std::string member = (i ? ",\"k" : "\"k") + std::to_string(i) + "\":\"";
    member += std::string(per_member - member.size() - 2, 'x') + "\"";
    text += member;
  }
  text += "}";
  while (text.size() > kMaxSettingsFileSize) text.erase(text.size() - 3, 1);  // shorten the last text
  return text;
}

// Distinct short keys up to the size limit: about 95,000.
inline std::string SettingsWithMostKeys() {
  std::string text = "{";
  for (std::size_t i = 0;; ++i) {
    const std::string member = (i ? ",\"" : "\"") + std::to_string(i) + "\":1";
    if (text.size() + member.size() + 1 > kMaxSettingsFileSize) break;
    text += member;
  }
  return text + "}";
}
