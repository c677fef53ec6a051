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

// FNV-1a, 128 bits, most significant byte first. The key only tells paths apart: it names a
// mutex, a window class and a socket that any process of the user can list anyway, so it needs no
// cryptographic hash, and computing it loads no crypto library before the first window.
std::array<std::uint8_t, 16> Fnv1a128(std::string_view bytes);

// The platform's part: Unicode lower case of a UTF-8 text.
std::string LowerCase(std::string_view utf8);

}  // namespace instance
