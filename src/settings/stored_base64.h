#pragma once

// The Base64 form of stored passwords. Encoding is the standard one; decoding follows the stored
// format's own rules, which are looser than the standard's (see DecodeBase64).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// RFC 4648 section 4, "=" padding, no line breaks.
std::string EncodeBase64(const std::vector<std::uint8_t>& in);

// Raises std::runtime_error("Invalid Base64 Character") for a byte outside '+'..'z'. A byte of that
// range outside the alphabet counts as 127. A last group of fewer than four characters is ignored.
std::vector<std::uint8_t> DecodeBase64(std::string_view in);
