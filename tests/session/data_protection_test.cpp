// The system's own protection, as the connect uses it: on Windows the real user-scope data
// protection, elsewhere the per-user key in the settings folder (pointed at a test folder).
#include "session/data_protection.h"

#include <gtest/gtest.h>

#include "common/text.h"
#include "session/rdp_password.h"
#include "support/environment.h"

namespace {

Bytes FromHex(const std::string& hex) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

TEST(SystemDataProtection, TheClientGetsBackExactlyThePasswordBytesAndTheDescription) {
  TestUserFolders folders;
  const std::string password = " P\xD0\xB0ss \xF0\x9F\x98\x80";
  const std::string hex = CryptRDPPassword(password);
  ASSERT_FALSE(hex.empty());
  EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_EQ(hex.size() % 2, 0u);

  std::string description;
  const auto plain = SystemDataProtection().Unprotect(FromHex(hex), &description);
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(*plain, text::Utf16LeBytes(password));
  EXPECT_EQ(description, "psw");
}

TEST(SystemDataProtection, EachProtectionDiffersButBothOpen) {
  TestUserFolders folders;
  const std::string a = CryptRDPPassword("same");
  const std::string b = CryptRDPPassword("same");
  EXPECT_NE(a, b);
  EXPECT_TRUE(SystemDataProtection().Unprotect(FromHex(a), nullptr).has_value());
  EXPECT_TRUE(SystemDataProtection().Unprotect(FromHex(b), nullptr).has_value());
}

}  // namespace
