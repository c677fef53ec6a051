/*
 * Builds the lines of a connection file from a profile and one connect's values, and writes them
 * as UTF-16LE text after a byte-order mark. Each line is the file key, the type letter and the
 * value, joined by colons, in kProfileFields order. LineValue decides where each text value comes
 * from.
 */
#include "session/connection_file.h"

#include "common/output_file.h"
#include "common/paths.h"
#include "common/text.h"
#include "session/profile_fields.h"

namespace {

// A field bound to the server address, the user name or the protected password takes the connect's
// value. Only a Field source reads the profile's own member.
const std::string& LineValue(const ProfileField& f, const TRdpSettings& profile, const ConnectionFileValues& v) {
  switch (f.source) {
    case LineSource::ServerAddress: return v.server_address;
    case LineSource::UserName: return v.user_name;
    case LineSource::ProtectedPassword: return v.protected_password;
    case LineSource::Field: break;
  }
  return profile.*f.text_member;
}

}  // namespace

std::filesystem::path ConnectionFilePath(const std::filesystem::path& local_app_data) {
  return local_app_data / kConnectionFolderName / kConnectionFileName;
}

std::vector<std::string> ConnectionFileLines(const TRdpSettings& profile, const ConnectionFileValues& values) {
  std::vector<std::string> lines;
  lines.reserve(kProfileFields.size());
  for (const ProfileField& f : kProfileFields) {
    std::string line(f.file_key);
    line += ':';
    line += f.file_type;
    line += ':';
    // Integers are written in decimal: a profile with desktopwidth 1280 gives the line
    // desktopwidth:i:1280.
    if (f.IsInteger()) {
      line += std::to_string(profile.*f.int_member);
    } else {
      line += LineValue(f, profile, values);
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string FindLineBreakInValues(const TRdpSettings& profile, const ConnectionFileValues& values) {
  for (const ProfileField& f : kProfileFields) {
    if (!f.IsInteger() && text::ContainsLineBreak(LineValue(f, profile, values))) return std::string(f.file_key);
  }
  return {};
}

void WriteLnFs(OutputFile& file, const std::string& line) {
  const auto bytes = text::Utf16LeBytes(line + "\r\n");
  file.Write(bytes);
}

ConnectionFileError WriteConnectionFile(const std::filesystem::path& path, const TRdpSettings& profile,
                                        const ConnectionFileValues& values) {
  // This check runs before the file is created, so a rejected profile leaves any existing file
  // untouched.
  if (std::string key = FindLineBreakInValues(profile, values); !key.empty()) {
    return {ConnectionFileFailure::LineBreak, std::move(key)};
  }
  std::string error;
  OutputFile file = OutputFile::Create(path, &error);
  if (!file.IsOpen()) return {ConnectionFileFailure::CannotCreate, std::move(error)};
  // The bytes FF FE mark the text as UTF-16LE. Only this first write's failure is reported.
  static constexpr std::uint8_t kBom[] = {0xFF, 0xFE};
  if (!file.Write(kBom)) return {ConnectionFileFailure::CannotWrite, paths::ToUtf8(path)};
  for (const std::string& line : ConnectionFileLines(profile, values)) WriteLnFs(file, line);
  file.Close();
  return {};
}
