#include <gtest/gtest.h>

#include <string>

#include "app/instance/instance_key.h"
#include "common/paths.h"

namespace {

TEST(InstanceKey, OneKeyPerExecutablePathWhateverTheLetterCase) {
  const std::string key = instance::KeyForExecutable(paths::FromUtf8("/opt/Brannoway/brannoway-connector.exe"));
  EXPECT_EQ(key, instance::KeyForExecutable(paths::FromUtf8("/OPT/brannoway/Brannoway-Connector.EXE")));
  EXPECT_NE(key, instance::KeyForExecutable(paths::FromUtf8("/opt/other/brannoway-connector.exe")));
  // Letters beyond ASCII fold too: a folder named in Cyrillic.
  EXPECT_EQ(instance::KeyForExecutable(paths::FromUtf8("/opt/Программы/connector.exe")),
            instance::KeyForExecutable(paths::FromUtf8("/opt/программы/CONNECTOR.exe")));
  // A short name that fits every place a key goes: a mutex, a window class, a socket file.
  ASSERT_EQ(key.size(), 28u);
  EXPECT_EQ(key.rfind("brc-", 0), 0u);
  EXPECT_EQ(key.find_first_not_of("0123456789abcdef", 4), std::string::npos);
}

TEST(InstanceKey, ThePlatformSeamFoldsCaseAndHashes) {
  EXPECT_EQ(instance::LowerCase("C:\\Program Files\\ÄÖ Ω"), "c:\\program files\\äö ω");
  // SHA-256 of "abc" (FIPS 180-2, appendix B.1).
  const auto digest = instance::Sha256("abc");
  EXPECT_EQ(digest[0], 0xba);
  EXPECT_EQ(digest[1], 0x78);
  EXPECT_EQ(digest[31], 0xad);
}

}  // namespace
