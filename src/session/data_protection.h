#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// Protects a block so that only the current user can read it back. On Windows this is the system's
// data protection in user scope, the only form the system's RDP client reads; elsewhere a per-user
// key that never leaves the user's own folder.
class DataProtection {
 public:
  virtual ~DataProtection() = default;
  virtual std::optional<Bytes> Protect(std::span<const std::uint8_t> data, std::string_view description) = 0;
  // Gives back the data and the description it was protected with.
  virtual std::optional<Bytes> Unprotect(std::span<const std::uint8_t> blob, std::string* description) = 0;
};

// The platform's protection for the current user.
DataProtection& SystemDataProtection();

// POSIX builds: the protection with its key in a file of the caller's choosing.
std::unique_ptr<DataProtection> MakeKeyFileProtection(const std::filesystem::path& key_file);
