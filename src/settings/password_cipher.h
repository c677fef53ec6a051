#pragma once

// The cipher of the remembered password: AES in CBC mode under a key derived from the deployment's
// pass phrase by the LMD digest, stored as Base64. One object serves one enciphering or deciphering:
//
//   TPasswordCipher cipher(code_page);
//   cipher.SetCipherMode(cmCBC);
//   cipher.SetKeySize(ks256);
//   cipher.GenerateKey(pass_phrase);
//   stored = cipher.EncryptString(password);   // or password = cipher.DecryptString(stored)
//
// Text crosses into bytes through the ANSI code page (ansi_code_page.h).

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Damaged stored text: too short, or a final block that cannot be one.
class ECipherException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum TCipherMode { cmECB = 0, cmCBC = 1 };
enum TKeySize { ks128 = 0, ks192 = 1, ks256 = 2 };

class TPasswordCipher {
 public:
  // code_page: the ANSI code page of builds without one of their own; Windows uses the system's.
  explicit TPasswordCipher(std::string code_page);
  ~TPasswordCipher();
  TPasswordCipher(const TPasswordCipher&) = delete;
  TPasswordCipher& operator=(const TPasswordCipher&) = delete;

  // Only CBC is implemented; the string operations refuse ECB with std::logic_error.
  void SetCipherMode(TCipherMode mode) { FCipherMode = mode; }
  void SetKeySize(TKeySize size);
  // Must follow SetKeySize.
  void GenerateKey(std::string_view Passphrase);

  std::string EncryptString(std::string_view InString) const;
  // Raises std::runtime_error("Invalid Base64 Character") or ECipherException("Invalid file format").
  std::string DecryptString(std::string_view InString) const;

 private:
  std::string FEncoding;
  TCipherMode FCipherMode = cmCBC;
  TKeySize FKeySize = ks256;
  std::size_t FKeySizeBytes = 0;
  std::array<std::uint8_t, 32> FKey{};
};

// The byte layers under the strings, exposed for tests of the stored format.
// CBC framing: an enciphered seed block, the whole blocks, a final block carrying the count.
std::vector<std::uint8_t> EncryptBytesCBC(const std::vector<std::uint8_t>& InBytes,
                                          const std::vector<std::uint8_t>& Key);
std::vector<std::uint8_t> DecryptBytesCBC(const std::vector<std::uint8_t>& InBytes,
                                          const std::vector<std::uint8_t>& Key);
