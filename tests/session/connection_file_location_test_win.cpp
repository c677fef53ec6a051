/*
 * Checks on Windows that the local application data folder is the directory LOCALAPPDATA names.
 */
#include <gtest/gtest.h>

#include "common/environment.h"
#include "common/folders.h"
#include "common/paths.h"

namespace {

TEST(ConnectionFileLocationWin, LocalApplicationDataIsTheShellFolder) {
  const folders::Lookup local = folders::LocalAppData();
  ASSERT_TRUE(local.folder.has_value()) << local.error;
  const auto expected = env::Get("LOCALAPPDATA");
  ASSERT_TRUE(expected.has_value());
  // equivalent compares the directories themselves, so differences of case or separators between
  // the two spellings don't matter.
  EXPECT_TRUE(std::filesystem::equivalent(*local.folder, paths::FromUtf8(*expected)))
      << paths::ToUtf8(*local.folder) << " vs " << *expected;
}

}  // namespace
