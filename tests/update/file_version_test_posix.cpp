#include "update/file_version.h"

#include <gtest/gtest.h>

#include "build_version.h"
#include "update/update_check.h"

namespace {

TEST(FileVersionInfo, OurOwnVersionIsTheFourPartBuildVersionAndNothingElse) {
  const TFileVersionInfo info = FileVersionInfo("/proc/self/exe");
  EXPECT_EQ(info, TFileVersionInfo{.FileVersion = CONNECTOR_VERSION_TEXT});
  // The update server publishes versions in this form; any other spelling would never match.
  EXPECT_TRUE(VersionValidate(info.FileVersion)) << info.FileVersion;
}

}  // namespace
