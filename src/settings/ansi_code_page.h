#pragma once

// Text (UTF-8 in the core) to the bytes of the ANSI code page and back, as the stored-password
// cipher needs them. Windows uses the system's ANSI code page and ignores `code_page`; elsewhere
// `code_page` names an iconv code page (e.g. "windows-1251"). A character the code page lacks
// becomes its best-fit replacement, otherwise "?".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

std::vector<std::uint8_t> AnsiBytes(std::string_view text, std::string_view code_page);
std::string AnsiText(const std::vector<std::uint8_t>& bytes, std::string_view code_page);
