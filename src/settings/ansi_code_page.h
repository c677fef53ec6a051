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

// Whether a configured code page can serve the cipher: iconv must know it both ways, and it must
// keep ASCII byte for byte (the pass phrase and the stored Base64 cross it too). Windows takes any
// name: it uses the system's code page.
enum class CodePageCheck { Usable, Unknown, ChangesAscii };
CodePageCheck CheckCodePage(std::string_view code_page);

// Whether the text comes back unchanged from the code page's bytes. A password that does not would
// be remembered as another one ("?" or a best fit in place of what the code page lacks).
bool RoundTripsThroughCodePage(std::string_view text, std::string_view code_page);
