// The code page of the remembered password's cipher, as connector.json names it on Linux: a name
// the cipher cannot use stops the start with the file and the key, as any other bad value does.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "config/deployment_config.h"
#include "settings/ansi_code_page.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

TEST(CodePageConfig, ANameTheCipherCannotUseStopsTheStartWithTheFileAndTheKey) {
  const struct {
    const char* json;
    const char* complaint;  // nullptr: accepted
  } cases[] = {
      {R"({"ansi_code_page": "windows-1252"})", nullptr},
      {R"({"ansi_code_page": "UTF-8"})", nullptr},
      {R"({"ansi_code_page": "CP1251"})", nullptr},
      {R"({"ansi_code_page": "windows-1215"})", "must name a code page iconv knows"},
      {R"({"ansi_code_page": ""})", "must name a code page iconv knows"},
      {R"({"ansi_code_page": "UTF-16"})", "must name a code page that keeps ASCII as it is"},
      {R"({"ansi_code_page": "EBCDIC-US"})", "must name a code page that keeps ASCII as it is"},
      {R"({"ansi_code_page": 1251})", "must be a text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    TempDir dir;
    WriteText(dir.path() / "connector.json", c.json);
    const DeploymentConfigResult r = LoadDeploymentConfig(dir.path());
    if (!c.complaint) {
      EXPECT_EQ(r.error, "");
      EXPECT_EQ(r.config.ansi_code_page, nlohmann::json::parse(c.json)["ansi_code_page"].get<std::string>());
      continue;
    }
    const std::string prefix = (dir.path() / "connector.json").string() + ": \"ansi_code_page\" ";
    EXPECT_EQ(r.error.rfind(prefix + c.complaint, 0), 0u) << r.error;
  }
}

// The value a build fixes serves the cipher too; connector.json is not needed to make it work.
TEST(CodePageConfig, TheBuiltInCodePageIsOneTheCipherCanUse) {
  EXPECT_EQ(CheckCodePage(BuiltInDeploymentConfig().ansi_code_page), CodePageCheck::Usable);
}

}  // namespace
