#pragma once

// The name copies of the connector meet under: one per executable, letter case ignored.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace instance {

// Copies started from the same executable path, letter case ignored, share this key.
std::string KeyForExecutable(const std::filesystem::path& executable);

// The platform's part: Unicode lower case of a UTF-8 text, and SHA-256.
std::string LowerCase(std::string_view utf8);
std::array<std::uint8_t, 32> Sha256(std::string_view bytes);

}  // namespace instance
