#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace paths {

// Paths cross into and out of the UTF-8 core here, the same way on every platform.
std::filesystem::path FromUtf8(std::string_view s);
std::string ToUtf8(const std::filesystem::path& p);

}  // namespace paths
