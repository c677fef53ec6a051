#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

// A file opened for writing by this process alone: created or emptied, owner-only on POSIX,
// shared with nobody on Windows. Closed by its destructor at the latest.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  ~OutputFile();

  // On failure the result is closed and *error says which file and why, in the user's words.
  static OutputFile Create(const std::filesystem::path& path, std::string* error);

  bool IsOpen() const { return handle_ != kClosed; }
  // Writes all bytes or reports false.
  bool Write(std::span<const std::uint8_t> bytes);
  bool Close();

 private:
  static constexpr std::intptr_t kClosed = -1;
  explicit OutputFile(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_ = kClosed;
};

// Creates a folder with all missing parents; the ones it makes are owner-only on POSIX.
bool CreateOwnerOnlyDirectories(const std::filesystem::path& folder);

// "Cannot create file "<path>". <reason>"
std::string CannotCreateFileMessage(const std::filesystem::path& path, int system_error);
