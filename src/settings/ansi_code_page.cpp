#include "settings/ansi_code_page.h"

#include "common/secure_wipe.h"

bool RoundTripsThroughCodePage(std::string_view text, std::string_view code_page) {
  std::vector<std::uint8_t> bytes = AnsiBytes(text, code_page);
  std::string back = AnsiText(bytes, code_page);
  const bool same = back == text;
  // Both hold the password, or what the code page made of it.
  SecureWipe(bytes.data(), bytes.capacity());
  SecureWipe(back.data(), back.capacity());
  return same;
}
