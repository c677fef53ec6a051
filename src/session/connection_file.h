#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "session/rdp_settings.h"

class OutputFile;

// What a connect adds to the profile for one connection file.
struct ConnectionFileValues {
  std::string server_address;      // the chosen host and ":777"
  std::string user_name;           // trimmed
  std::string protected_password;  // hex, possibly empty
};

inline constexpr const char* kRdpPort = "777";
inline constexpr const char* kConnectionFolderName = "QOR";
inline constexpr const char* kConnectionFileName = "Brannoway.rdp";

// <local application-data folder>/QOR/Brannoway.rdp
std::filesystem::path ConnectionFilePath(const std::filesystem::path& local_app_data);

// The 52 lines, without line ends, in file order.
std::vector<std::string> ConnectionFileLines(const TRdpSettings& profile, const ConnectionFileValues& values);

// Empty when every value fits on its line; else the key of the property whose value holds a line
// break, which would add or split a line of the file.
std::string FindLineBreakInValues(const TRdpSettings& profile, const ConnectionFileValues& values);

// Appends the line and CR LF as UTF-16LE. A failed write is not reported: the next line goes on.
void WriteLnFs(OutputFile& file, const std::string& line);

// Why the file was not written. `detail` is the property's key for a line break, the whole message
// (the file and the system's reason) for a file that cannot be created, and the file's path for a
// failed first write.
enum class ConnectionFileFailure { None, LineBreak, CannotCreate, CannotWrite };
struct ConnectionFileError {
  ConnectionFileFailure failure = ConnectionFileFailure::None;
  std::string detail;
  explicit operator bool() const { return failure != ConnectionFileFailure::None; }
};

// Creates the file (replacing any), writes the byte-order mark and the 52 lines, and closes it.
// Fails when the file cannot be created or its first bytes cannot be written, or when a value would
// break the line format.
ConnectionFileError WriteConnectionFile(const std::filesystem::path& path, const TRdpSettings& profile,
                                        const ConnectionFileValues& values);
