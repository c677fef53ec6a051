/*
 * Checks on POSIX that the connection folder and file come out owner-only whatever the umask, and
 * how the local data folder falls back from XDG_DATA_HOME to HOME.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "common/folders.h"
#include "common/output_file.h"
#include "session/connection_file.h"
#include "support/environment.h"

namespace {

mode_t ModeOf(const std::filesystem::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file
  // type bits, so a directory compares equal to 0700.
  return st.st_mode & 07777;
}

TEST(ConnectionFileLocationPosix, FolderAndFileAreOwnerOnly) {
  TestUserFolders folders;
  ::umask(022);
  // With TestUserFolders in place this folder is home()/data, as the last check of this test
  // expects.
  const auto path = ConnectionFilePath(*folders::LocalAppData().folder);
  ASSERT_TRUE(CreateOwnerOnlyDirectories(path.parent_path()));
  ASSERT_FALSE(WriteConnectionFile(path, DefaultRdpSettings(), {"localhost:777", "u", ""}));
  // A umask of 022 alone would give 0755 and 0644, so 0700 and 0600 must come from the code that
  // creates them.
  EXPECT_EQ(ModeOf(path.parent_path()), 0700u);
  EXPECT_EQ(ModeOf(path), 0600u);
  EXPECT_EQ(path, folders.home() / "data" / "QOR" / "Brannoway.rdp");
}

TEST(ConnectionFileLocationPosix, DataHomeFallsBackToHomeAndFailsWithoutEither) {
  TestUserFolders folders;
  ScopedEnv env;
  env.Unset("XDG_DATA_HOME");
  EXPECT_EQ(folders::LocalAppData().folder, folders.home() / ".local" / "share");
  // A relative value is passed over just as an unset one is.
  env.Set("XDG_DATA_HOME", "relative/is/ignored");
  EXPECT_EQ(folders::LocalAppData().folder, folders.home() / ".local" / "share");
  env.Unset("XDG_DATA_HOME");
  env.Unset("HOME");
  const folders::Lookup none = folders::LocalAppData();
  EXPECT_FALSE(none.folder.has_value());
  EXPECT_FALSE(none.error.empty());
}

}  // namespace
