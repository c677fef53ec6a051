#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The interface texts that change with the language, in the order the table assigns them.
enum LangText : int {
  STR_NewVer1,
  STR_NewVer2,
  STR_FullScreen,
  STR_DiagAlreadyStarted,
  STR_DiagStarted,
  STR_DiagStop,
  STR_DiagStopped,
  STR_DiagStart,
  STR_PingInfo,
  STR_TraceChanged,
  STR_NewTrace,
  STR_OldTrace,
  STR_DiagCopy,
  STR_Connect,
  STR_DiagClear,
  STR_cbServer_Auto,
  STR_cbSaveCred,
  STR_cbAutoConnect,
  STR_cbRedirectclipboard,
  STR_cbRedirectprinters,
  STR_tabConnect,
  STR_tabDiag,
  STR_tabSettings,
  STR_lColor,
  STR_lKeys,
  STR_cbColor_32,
  STR_cbKeys_1,
  STR_cbKeys_2,
  STR_cbKeys_3,
  STR_cbDisplayconnectionbar,
  STR_cbAllow_font_smoothing,
  STR_cbBitmapcachepersistenable,
  STR_cbCompression,
  STR_User,
  STR_Password,
  STR_Server,
  STR_WindowSize,
  STR_Connecting,
  STR_PasswordLineBreak,
  kLangTextCount
};

using LangTable = std::array<std::string, kLangTextCount>;

// One row of the text table: both languages of one text.
struct LangRow {
  LangText id;
  std::string_view name;
  std::string_view ru;
  std::string_view en;
};
extern const std::array<LangRow, kLangTextCount> kLangRows;

inline constexpr std::string_view kLangRu = "ru";
inline constexpr std::string_view kLangEn = "en";

// Publishes the texts of a language as one new table: "en" is English, any other code Russian.
// Readers on any thread keep whichever whole table they took.
void GetLangStrings(std::string_view lang);

// The current table; all entries empty before the first GetLangStrings.
std::shared_ptr<const LangTable> CurrentLangStrings();

// One whole text of the current table.
std::string Str(LangText id);

// The table of a language, without publishing it.
LangTable LangStringsFor(std::string_view lang);

// Fills STR_PingInfo's pattern: host, average ms, maximum ms, lost replies, sent requests.
std::string FormatPingInfo(std::string_view pattern, std::string_view host, std::int32_t average,
                           std::int32_t maximum, std::int32_t lost, std::int32_t sent);
