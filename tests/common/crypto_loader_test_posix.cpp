#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "common/secret_text.h"
#include "settings/aes_block.h"
#include "support/loaded_library.h"

namespace {

// Nothing maps OpenSSL's libcrypto before a cipher is needed, wiping a secret included; the first
// cipher loads it and computes as OpenSSL does. Each ctest test runs in a process of its own.
TEST(CryptoLoader, LibcryptoIsLoadedByTheFirstCipherNotByTheProgramsStartOrAWipe) {
  { SecretText password("Secret word 1"); }
  EXPECT_FALSE(LibraryIsLoaded("libcrypto"));

  // FIPS-197, appendix C.1: AES-128.
  const std::array<std::uint8_t, 16> key = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                            0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f};
  std::array<std::uint8_t, 16> block = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                        0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
  const AesBlock aes(key);
  aes.Encrypt(block.data());
  EXPECT_TRUE(LibraryIsLoaded("libcrypto"));
  const std::array<std::uint8_t, 16> expected = {0x69, 0xc4, 0xe0, 0xd8, 0x6a, 0x7b, 0x04, 0x30,
                                                 0xd8, 0xcd, 0xb7, 0x80, 0x70, 0xb4, 0xc5, 0x5a};
  EXPECT_EQ(block, expected);
  std::array<std::uint8_t, 16> random{};
  EXPECT_TRUE(RandomBytes(random));
}

}  // namespace
