/*
 * Tests CryptRDPPassword with a protection that records its input: the password arrives as UTF-16
 * little-endian code units described as "psw", and the protected bytes come back as upper-case
 * hex, or as empty text when protection fails; BlobDataToHexStr formats the hex.
 */
#include "session/rdp_password.h"

#include <gtest/gtest.h>

#include "session/data_protection.h"

namespace {

// Records what it is asked to protect and answers with a fixed block, or fails.
class RecordingProtection : public DataProtection {
 public:
  // In hex this answer reads 000FA0FF, the text every case expects.
  std::optional<Bytes> answer = Bytes{0x00, 0x0F, 0xA0, 0xFF};
  Bytes seen;
  std::string description;

  std::optional<Bytes> Protect(std::span<const std::uint8_t> data, std::string_view desc) override {
    seen.assign(data.begin(), data.end());
    description = desc;
    return answer;
  }
  // Never called by these tests.
  std::optional<Bytes> Unprotect(std::span<const std::uint8_t>, std::string*) override { return std::nullopt; }
};

TEST(CryptRDPPassword, HandsTheUtf16LittleEndianCodeUnitsToProtection) {
  struct Case {
    const char* what;
    std::string password;
    Bytes bytes;
  };
  const Case cases[] = {
      {"ascii", "abc", {'a', 0, 'b', 0, 'c', 0}},
      {"cyrillic", "\xD0\x96", {0x16, 0x04}},                             // U+0416
      {"surrogate pair", "\xF0\x9F\x98\x80", {0x3D, 0xD8, 0x00, 0xDE}},  // U+1F600
      {"blanks kept", " x ", {' ', 0, 'x', 0, ' ', 0}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingProtection protection;
    EXPECT_EQ(CryptRDPPassword(c.password, protection), "000FA0FF");
    EXPECT_EQ(protection.seen, c.bytes);
    EXPECT_EQ(protection.description, "psw");
  }
}

TEST(CryptRDPPassword, FailingProtectionGivesEmptyText) {
  RecordingProtection protection;
  // With no answer, Protect returns nullopt.
  protection.answer.reset();
  EXPECT_EQ(CryptRDPPassword("secret", protection), "");
}

TEST(BlobDataToHexStr, UpperCaseTwoDigitsPerByteAndNothingForNonPositiveCounts) {
  const std::uint8_t bytes[] = {0x00, 0x0F, 0xA0, 0xFF, 0x5c};
  EXPECT_EQ(BlobDataToHexStr(bytes, 4), "000FA0FF");
  EXPECT_EQ(BlobDataToHexStr(bytes, 5), "000FA0FF5C");
  EXPECT_EQ(BlobDataToHexStr(bytes, 0), "");
  // A negative count gives empty text, as zero does.
  EXPECT_EQ(BlobDataToHexStr(bytes, -3), "");
}

}  // namespace
