/*
 * Feeds arbitrary bytes to DecryptString as stored text; a std::exception is accepted, any other
 * outcome, such as a crash, is a finding.
 */
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "settings/password_cipher.h"

// Any stored text either deciphers or raises; nothing else may happen.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The cipher is built and keyed on the first input only, then reused by every later run.
  static TPasswordCipher* cipher = [] {
    auto* c = new TPasswordCipher("windows-1251");
    c->SetCipherMode(cmCBC);
    c->SetKeySize(ks256);
    c->GenerateKey("{3F2504E0-4F89-41D3-9A0C-0305E82C3301}");
    return c;
  }();
  try {
    cipher->DecryptString(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const std::exception&) {
  }
  return 0;
}
