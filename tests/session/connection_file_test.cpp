/*
 * Tests the writing of the connection file: byte for byte against golden files built from JSON
 * inputs, overwriting, the error for a missing folder, the refusal of values holding line breaks,
 * the order and format of the lines, and the fixed path. Golden inputs are mapped onto
 * TRdpSettings through the member pointers of kProfileFields.
 */
#include "session/connection_file.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/output_file.h"
#include "common/text.h"
#include "session/profile_fields.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

struct GoldenInput {
  TRdpSettings profile;
  ConnectionFileValues values;
};

// The input file names fields by their stored names; unnamed fields keep their defaults.
GoldenInput LoadGoldenInput(const std::string& name) {
  const auto doc = nlohmann::json::parse(ReadText(TestData("session/" + name + ".input.json")));
  GoldenInput in{DefaultRdpSettings(), {}};
  for (const auto& [key, value] : doc.at("profile").items()) {
    const auto f = std::find_if(kProfileFields.begin(), kProfileFields.end(),
                                [&](const ProfileField& pf) { return pf.name == key; });
    // An unknown key fails the test but is skipped, so the end iterator is never dereferenced.
    EXPECT_NE(f, kProfileFields.end()) << key;
    if (f == kProfileFields.end()) continue;
    // Each field has either an integer or a text member pointer, and IsInteger picks which one to
    // assign through; get throws when the JSON value has the other type.
    if (f->IsInteger()) {
      in.profile.*f->int_member = value.get<std::int32_t>();
    } else {
      in.profile.*f->text_member = value.get<std::string>();
    }
  }
  const auto& v = doc.at("values");
  // Given in the order server address, user name, protected password, as the other tests build
  // ConnectionFileValues.
  in.values = {v.at("server_address"), v.at("user_name"), v.at("protected_password")};
  return in;
}

class ConnectionFileTest : public ::testing::Test {
 protected:
  TempDir dir_;
  // Declared after dir_, so dir_ exists before this path is built from it.
  std::filesystem::path file_ = dir_.path() / "Brannoway.rdp";
};

class GoldenFileTest : public ConnectionFileTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(GoldenFileTest, MatchesByteForByte) {
  const GoldenInput in = LoadGoldenInput(GetParam());
  ASSERT_FALSE(WriteConnectionFile(file_, in.profile, in.values));
  // Compared as raw bytes, so the two leading bytes, the encoding and the CRLF line ends all have
  // to match.
  EXPECT_EQ(ReadBytes(file_), ReadBytes(TestData(std::string("session/") + GetParam() + ".rdp")));
}

// Each name selects session/<name>.input.json as input and session/<name>.rdp as the expected
// file.
INSTANTIATE_TEST_SUITE_P(Golden, GoldenFileTest, ::testing::Values("defaults", "all_fields"));

TEST_F(ConnectionFileTest, WritingTwiceLeavesTheSecondContents) {
  TRdpSettings profile = DefaultRdpSettings();
  ASSERT_FALSE(WriteConnectionFile(file_, profile, {"first.test:777", "a", "AA"}));
  ASSERT_FALSE(WriteConnectionFile(file_, profile, {"second.test:777", "b", ""}));
  const auto bytes = ReadBytes(file_);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.size() % 2, 0u);
  // The two leading bytes are skipped and the rest read as UTF-16 code units, which is why the
  // size must be even: 10 bytes give 4 units.
  const std::string content = text::Utf16ToUtf8(
      std::u16string(reinterpret_cast<const char16_t*>(bytes.data() + 2), (bytes.size() - 2) / 2));
  EXPECT_NE(content.find("full address:s:second.test:777\r\nusername:s:b\r\n"), std::string::npos);
  // An empty protected password still writes the password 51 line, with nothing after the type.
  EXPECT_NE(content.find("password 51:b:\r\n"), std::string::npos);
  // No trace of the first write is left, so the file is replaced rather than appended to.
  EXPECT_EQ(content.find("first.test"), std::string::npos);
}

TEST_F(ConnectionFileTest, MissingFolderIsReportedAndNothingIsWritten) {
  const auto inside_missing = dir_.path() / "no such folder" / "Brannoway.rdp";
  const ConnectionFileError failed = WriteConnectionFile(inside_missing, DefaultRdpSettings(), {"h:777", "u", ""});
  EXPECT_EQ(failed.failure, ConnectionFileFailure::CannotCreate);
  const std::string& error = failed.detail;
  // rfind at position 0 is a starts-with check on the message.
  EXPECT_EQ(error.rfind("Cannot create file \"", 0), 0u) << error;
  EXPECT_NE(error.find("Brannoway.rdp\". "), std::string::npos) << error;
  // The system's reason must follow the closing quote, period and space.
  EXPECT_GT(error.size(), error.find("\". ") + 3) << "the system's reason follows the name";
  EXPECT_FALSE(std::filesystem::exists(inside_missing));
}

// A line break inside a value would add a property of the writer's choosing to the file.
TEST_F(ConnectionFileTest, ValuesWithLineBreaksAreRefused) {
  // field is null when the line break is in the typed values; key is the property the error detail
  // must name.
  struct Case {
    const char* what;
    std::string TRdpSettings::*field;
    ConnectionFileValues values;
    const char* key;
  };
  const Case cases[] = {
      {"user name", nullptr, {"h:777", "bob\r\nalternate shell:s:calc.exe", ""}, "username"},
      {"server address", nullptr, {"h\n:777", "bob", ""}, "full address"},
      {"stored field", &TRdpSettings::alternate_shell, {"h:777", "bob", ""}, "alternate shell"},
      {"lone CR", &TRdpSettings::winposstr, {"h:777", "bob", ""}, "winposstr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TRdpSettings profile = DefaultRdpSettings();
    // The lone CR case gets a carriage return with no line feed; the others get a bare line feed.
    if (c.field) profile.*c.field = std::string(c.what) == "lone CR" ? "0,1\r2" : "a\nb";
    const ConnectionFileError error = WriteConnectionFile(file_, profile, c.values);
    EXPECT_EQ(error.failure, ConnectionFileFailure::LineBreak);
    EXPECT_EQ(error.detail, c.key);
    // The refusal comes before the file is created.
    EXPECT_FALSE(std::filesystem::exists(file_));
  }
}

TEST(ConnectionFileLines, FollowTheProfileOrderAndFormat) {
  TRdpSettings profile = DefaultRdpSettings();
  profile.session_bpp = 8;  // not range-checked
  profile.full_address = "auto";
  profile.username = "stored user";
  profile.password_51 = "stored cipher text";
  const auto lines = ConnectionFileLines(profile, {"chosen.test:777", "typed", "ABCD"});
  // One line per profile field, in storage order, so audiomode is at 25 and redirectprinters at
  // 26.
  ASSERT_EQ(lines.size(), 52u);
  // The values passed in replace the profile's stored full address, user name and password 51.
  EXPECT_EQ(lines[4], "full address:s:chosen.test:777");
  EXPECT_EQ(lines[5], "username:s:typed");
  EXPECT_EQ(lines[7], "password 51:b:ABCD");
  EXPECT_EQ(lines[8], "session bpp:i:8");
  EXPECT_EQ(lines[25], "audiomode:i:2");
  EXPECT_EQ(lines[26], "redirectprinters:i:1");
  EXPECT_EQ(lines[36], "alternate shell:s:");
}

TEST(ConnectionFilePath, IsTheFixedFolderAndName) {
  const auto p = ConnectionFilePath(std::filesystem::path("base"));
  EXPECT_EQ(p, std::filesystem::path("base") / "QOR" / "Brannoway.rdp");
}

}  // namespace
