#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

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

TEST(InstanceKey, ThePlatformSeamFoldsCaseAndTheDigestIsFnv1a) {
  EXPECT_EQ(instance::LowerCase("C:\\Program Files\\ÄÖ Ω"), "c:\\program files\\äö ω");
  // FNV-1a 128 of nothing is its offset basis; of "a" and "foobar" the published test values.
  const struct {
    std::string_view input;
    std::string_view hex;
  } cases[] = {
      {"", "6c62272e07bb014262b821756295c58d"},
      {"a", "d228cb696f1a8caf78912b704e4a8964"},
      {"foobar", "343e1662793c64bf6f0d3597ba446f18"},
  };
  for (const auto& c : cases) {
    std::string hex;
    for (const std::uint8_t b : instance::Fnv1a128(c.input)) {
      hex += "0123456789abcdef"[b >> 4];
      hex += "0123456789abcdef"[b & 0xF];
    }
    EXPECT_EQ(hex, c.hex) << c.input;
  }
}

}  // namespace
