#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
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

  // The connector's own messages.
  STR_NoEntryPoint,
  STR_InvalidHost,        // %s: the entry point
  STR_ClientStartFailed,  // names the platform's RDP client
  STR_NoRdpClient,
  STR_HomeNotSet,
  STR_LineBreakInValue,   // %s: the connection file's property
  STR_CannotWriteFile,    // %s: the file's path

  // Diagnostics: the entry point's RDP service when all its pings were lost.
  STR_RdpAnswered,
  STR_RdpSilent,
  STR_PasswordLineBreak,
  STR_WindowNotCreated,   // %s: the system's reason
  STR_ProgramFailed,      // %s: what failed

  // The diagnostics chart.
  STR_cbDiagChart,
  STR_ChartMs,
  STR_ChartThreshold,        // %d: the threshold in ms
  STR_ChartSummary,          // %s: the target; %d: average ms, maximum ms, loss per cent, its tenths
  STR_ChartSummaryNoAnswer,  // %s: the target
  STR_ChartNoData,

  // How a started RDP client ended, when it ended in failure (Linux: FreeRDP tells no one else).
  STR_ClientRefused,
  STR_ClientAccount,
  STR_ClientUnreachable,
  STR_ClientSecure,
  STR_NoDisplay,
  STR_ClientFailed,     // %s: the exit code, or the signal
  STR_ClientEndedLog,   // %s: the exit code, or the signal

  // The command line (Linux).
  STR_Usage,               // %s: the command's name
  STR_UsageHint,           // %s: the command's name
  STR_UnknownOption,       // %s: the option
  STR_UnexpectedArgument,  // %s: the argument
  STR_OptionNeedsValue,    // %s: the option
  // A password that "remember" cannot keep: the code page of its stored form lacks a character.
  STR_PasswordNotKept,
  STR_ClientPrinter,    // %s: the printer redirection setting, as the window names it
  kLangTextCount
};

using LangTable = std::array<std::string, kLangTextCount>;

// A text that names something of the platform (its RDP client) has one row per platform.
enum class TextPlatform { Any, Windows, Posix };

// The platform whose rows this build uses.
TextPlatform ThisTextPlatform();

// One row of the text table: both languages of one text, on every platform or on one.
struct LangRow {
  LangText id;
  std::string_view name;
  std::string_view ru;
  std::string_view en;
  TextPlatform platform = TextPlatform::Any;
};
// In the order of LangText.
extern const std::span<const LangRow> kLangRows;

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

// Puts `arg` in place of each %s of a text.
std::string FillText(std::string_view pattern, std::string_view arg);

// Fills STR_PingInfo's pattern: host, average ms, maximum ms, lost replies, sent requests.
std::string FormatPingInfo(std::string_view pattern, std::string_view host, std::int32_t average,
                           std::int32_t maximum, std::int32_t lost, std::int32_t sent);
