/*
 * Builds per-language text tables from the row list and publishes one as a shared pointer to const
 * under a mutex. Readers copy the pointer, so a table they hold stays alive and whole while a new
 * one replaces it.
 */
#include "lang/lang_strings.h"

#include <mutex>

namespace {

std::mutex table_mutex;

std::shared_ptr<const LangTable>& Published() {
  // Starts as an all-empty table, so CurrentLangStrings never returns null.
  static std::shared_ptr<const LangTable> table = std::make_shared<const LangTable>();
  return table;
}

}  // namespace

LangTable LangStringsFor(std::string_view lang) {
  const bool english = lang == kLangEn;
  LangTable table;
  const TextPlatform platform = ThisTextPlatform();
  for (const LangRow& row : kLangRows) {
    // Rows for another platform are skipped, and any code but "en" takes the Russian column.
    if (row.platform == TextPlatform::Any || row.platform == platform) table[row.id] = english ? row.en : row.ru;
  }
  return table;
}

void GetLangStrings(std::string_view lang) {
  // The table is built before locking, so the lock covers only the pointer swap.
  auto fresh = std::make_shared<const LangTable>(LangStringsFor(lang));
  std::lock_guard lock(table_mutex);
  Published() = std::move(fresh);
}

std::shared_ptr<const LangTable> CurrentLangStrings() {
  std::lock_guard lock(table_mutex);
  return Published();
}

std::string Str(LangText id) { return (*CurrentLangStrings())[id]; }

std::string FillText(std::string_view pattern, std::string_view arg) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // Only %s is replaced; a lone % or a %d stays as written.
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
      out += arg;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

std::string FormatPingInfo(std::string_view pattern, std::string_view host, std::int32_t average,
                           std::int32_t maximum, std::int32_t lost, std::int32_t sent) {
  const std::int32_t numbers[] = {average, maximum, lost, sent};
  std::size_t next_number = 0;
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size()) {
      const char kind = pattern[i + 1];
      if (kind == 's') { out += host; ++i; continue; }
      // Each %d takes the next number in order; a fifth %d stays literal. For example, the English
      // ping pattern with host h and 12, 30, 1, 4 gives "h, Avg .: 12 ms, Max .: 30, Loss: 1 of
      // 4".
      if (kind == 'd' && next_number < std::size(numbers)) { out += std::to_string(numbers[next_number++]); ++i; continue; }
    }
    out += pattern[i];
  }
  return out;
}
