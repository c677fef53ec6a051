#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "session/rdp_settings.h"

// Where a connection-file line takes its value from.
enum class LineSource {
  Field,              // the profile field itself
  ServerAddress,      // the host chosen for this connect, with the port
  UserName,           // the user-name box, trimmed
  ProtectedPassword,  // the password protected for the current user, in hex
};

// One property of the profile. Exactly one of int_member and text_member is set.
struct ProfileField {
  std::string_view name;      // field and stored value name
  int declared;               // 1-based position in TRdpSettings
  std::int32_t TRdpSettings::*int_member;
  std::string TRdpSettings::*text_member;
  std::int32_t int_default;
  std::string_view text_default;
  std::string_view file_key;  // key of the connection-file line
  char file_type;             // 'i', 's' or 'b'
  LineSource source;

  bool IsInteger() const { return int_member != nullptr; }
};

// The 52 fields in the order they are loaded, saved and written to the connection file. That is
// declaration order with one exception: redirectprinters stands after audiomode.
extern const std::array<ProfileField, 52> kProfileFields;

// The connector's own settings, as stored.
inline constexpr std::string_view kSaveCredName = "save_cred";
inline constexpr std::string_view kAutoConnectName = "auto_connect";
inline constexpr std::string_view kLanguageName = "language";
inline constexpr std::string_view kDiagViewName = "diag_view";
inline constexpr std::int32_t kSaveCredDefault = 0;
inline constexpr std::int32_t kAutoConnectDefault = 0;
inline constexpr std::string_view kLanguageDefault = "ru";
// What the diagnostics page shows: its log, or its chart.
inline constexpr std::string_view kDiagViewLog = "log";
inline constexpr std::string_view kDiagViewChart = "chart";
inline constexpr std::string_view kDiagViewDefault = kDiagViewLog;
// 1 once the user has been told that the password typed cannot be remembered (the code page of the
// stored form cannot hold it), so that they are told only once.
inline constexpr std::string_view kPasswordNotKeptName = "password_not_kept";
inline constexpr std::int32_t kPasswordNotKeptDefault = 0;

// The one value that is loaded but never saved.
inline constexpr std::string_view kNeverSavedField = "winposstr";
// The domain every load forces, whatever was stored.
inline constexpr std::string_view kForcedDomain = "kelvane";
inline constexpr std::string_view kAutoAddress = "auto";
