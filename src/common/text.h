#pragma once

// Text in the core is UTF-8 in std::string. It becomes UTF-16 only where a platform or a file
// format asks for it: the connection file, data protection, the Win32 and Qt front ends.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace text {

// Removes leading and trailing characters whose code is 32 or less.
std::string Trim(std::string_view s);
// The same without a copy, for texts that must not be copied (a password).
std::string_view TrimmedView(std::string_view s);
bool IsBlank(std::string_view s);

std::string ToLowerAscii(std::string_view s);
bool EqualsIgnoreCaseAscii(std::string_view a, std::string_view b);

// Invalid UTF-8 becomes U+FFFD; lone surrogates do likewise on the way back.
std::u16string Utf8ToUtf16(std::string_view s);
std::string Utf16ToUtf8(std::u16string_view s);

// The UTF-16 code units of a text, low byte first, no terminator.
std::vector<std::uint8_t> Utf16LeBytes(std::string_view s);

// Upper-case hexadecimal, two digits a byte, high digit first, no separators.
std::string HexUpper(const std::uint8_t* p, std::size_t n);

bool ContainsLineBreak(std::string_view s);

}  // namespace text
