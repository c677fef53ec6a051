/*
 * Writes the connection file under the local application data folder and checks that it lands
 * there as QOR/Brannoway.rdp.
 */
#include <gtest/gtest.h>

#include "common/folders.h"
#include "common/output_file.h"
#include "session/connection_file.h"
#include "support/environment.h"

namespace {

TEST(ConnectionFileLocation, TheFileLandsInTheUsersLocalApplicationDataFolder) {
  TestUserFolders folders;
  const folders::Lookup local = folders::LocalAppData();
  ASSERT_TRUE(local.folder.has_value()) << local.error;
  const auto path = ConnectionFilePath(*local.folder);
  ASSERT_TRUE(CreateOwnerOnlyDirectories(path.parent_path()));
  // A false result means the write succeeded; an empty protected password is accepted.
  ASSERT_FALSE(WriteConnectionFile(path, DefaultRdpSettings(), {"localhost:777", "u", ""}));
  EXPECT_TRUE(std::filesystem::is_regular_file(path));
  EXPECT_EQ(path.filename(), "Brannoway.rdp");
  EXPECT_EQ(path.parent_path().filename(), "QOR");
  std::filesystem::remove(path);
}

}  // namespace
