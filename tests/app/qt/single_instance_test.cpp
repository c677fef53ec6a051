/*
 * Tests of how copies of the connector find each other. The key is derived from the executable
 * path, letter case folded, and the socket folder must be private. The session comes from the
 * log-in, else from the display. A SingleInstance first claims and only then, if the claim fails,
 * asks the running copy to activate. In the activation tests the asking copy runs on a std::async
 * thread while the test thread serves Qt events through ServeUntil, so the first copy's socket can
 * answer. Without that loop the request goes unanswered, as the last test shows.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <thread>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "app/instance/instance_rule.h"
#include "app/instance/instance_session.h"
#include "app/instance/runtime_folder.h"
#include "app/qt/single_instance.h"
#include "app/qt/serve_events.h"
#include "support/environment.h"
#include "support/temp_dir.h"

namespace {

// Mode 0700 makes the folder pass IsPrivateFolder; create_directory just returns false for an
// existing folder, so calling this twice with the same dir gives the same path.
std::filesystem::path PrivateFolder(const TempDir& dir) {
  const auto folder = dir.path() / "runtime";
  std::filesystem::create_directory(folder);
  ::chmod(folder.c_str(), 0700);
  return folder;
}

TEST(InstanceKey, SamePathInOtherLetterCaseIsTheSameCopyOtherPathsAreNot) {
  // Only the path's letter case is ignored; the key must stay short enough for a socket path under
  // the runtime folder.
  const std::string key = instance::KeyForExecutable("/opt/Brannoway/brannoway-connector");
  EXPECT_EQ(key, instance::KeyForExecutable("/OPT/brannoway/Brannoway-Connector"));
  EXPECT_NE(key, instance::KeyForExecutable("/opt/other/brannoway-connector"));
  EXPECT_LT(key.size(), 40u) << "must fit a local socket's path";
}

TEST(InstanceKey, OnlyAFolderOfThisUserClosedToOthersIsUsed) {
  TempDir dir;
  ScopedEnv env;
  const auto open_folder = dir.path() / "open";
  std::filesystem::create_directory(open_folder);
  ::chmod(open_folder.c_str(), 0755);
  EXPECT_FALSE(instance::IsPrivateFolder(open_folder));
  // The link points at a folder that is itself private, yet is still refused.
  std::filesystem::create_directory_symlink(PrivateFolder(dir), dir.path() / "link");
  EXPECT_FALSE(instance::IsPrivateFolder(dir.path() / "link")) << "a link could point anywhere";

  env.Set("XDG_RUNTIME_DIR", PrivateFolder(dir).string());
  EXPECT_EQ(instance::PrivateRuntimeFolder(), PrivateFolder(dir));

  // A runtime folder others can enter is passed over for our own folder under /tmp.
  env.Set("XDG_RUNTIME_DIR", open_folder.string());
  // With an open XDG_RUNTIME_DIR the fallback is derived from the uid: for uid 1000 it is
  // /tmp/brannoway-connector-1000, and it must itself come out private.
  const auto fallback = instance::PrivateRuntimeFolder();
  ASSERT_TRUE(fallback);
  EXPECT_EQ(*fallback, "/tmp/brannoway-connector-" + std::to_string(::getuid()));
  EXPECT_TRUE(instance::IsPrivateFolder(*fallback));
}

TEST(InstanceKey, TheSessionIsTheLogInElseTheDisplay) {
  ScopedEnv env;
  env.Set("XDG_SESSION_ID", "7");
  env.Set("DISPLAY", ":0");
  EXPECT_EQ(instance::SessionOfEnvironment(), "session:7");
  env.Unset("XDG_SESSION_ID");
  env.Unset("WAYLAND_DISPLAY");
  // With both DISPLAY and WAYLAND_DISPLAY set, the Wayland name wins; XDG_SESSION_ID outranks
  // both.
  EXPECT_EQ(instance::SessionOfEnvironment(), "display::0");
  env.Set("WAYLAND_DISPLAY", "wayland-1");
  EXPECT_EQ(instance::SessionOfEnvironment(), "display:wayland-1");
  EXPECT_EQ(instance::SessionTag("session:7"), instance::SessionTag("session:7"));
  EXPECT_NE(instance::SessionTag("session:7"), instance::SessionTag("session:8"));
  // The tag holds only lowercase hex digits.
  EXPECT_EQ(instance::SessionTag("display::0").find_first_not_of("0123456789abcdef"), std::string::npos);
}

// Another desktop session of the same user gets its own window; the same session does not.
TEST(SingleInstance, EachSessionOfTheUserHasItsOwnCopy) {
  TempDir dir;
  const auto folder = PrivateFolder(dir);
  SingleInstance first("/opt/app/brannoway-connector", folder, nullptr, "session:1");
  SingleInstance other_session("/opt/app/brannoway-connector", folder, nullptr, "session:2");
  SingleInstance same_session("/opt/app/brannoway-connector", folder, nullptr, "session:1");
  EXPECT_TRUE(first.Claim());
  EXPECT_TRUE(other_session.Claim());
  // Claims are told apart by path and session together, so only the repeated session:1 is refused.
  EXPECT_FALSE(same_session.Claim());
}

// Once the first copy's window has closed, a later copy takes over while the first still ends.
TEST(SingleInstance, ReleasedAtCloseALaterCopyClaimsIt) {
  TempDir dir;
  const auto folder = PrivateFolder(dir);
  SingleInstance first("/opt/app/brannoway-connector", folder);
  ASSERT_TRUE(first.Claim());
  SingleInstance later("/opt/app/brannoway-connector", folder);
  EXPECT_FALSE(later.Claim());
  // Releasing deletes the socket file, so a later copy is free to claim.
  first.Release();
  EXPECT_FALSE(std::filesystem::exists(first.SocketPath()));
  // nullopt means the later copy did not end: it claimed and now answers in place of the first.
  EXPECT_EQ(EndIfAnotherCopyRuns(later), std::nullopt);
  EXPECT_TRUE(std::filesystem::exists(later.SocketPath())) << "the later copy answers from now on";
}

TEST(SingleInstance, ASecondCopyAsksTheFirstToShowItsWindow) {
  TempDir dir;
  const auto folder = PrivateFolder(dir);
  SingleInstance first("/opt/app/brannoway-connector", folder);
  ASSERT_TRUE(first.Claim());
  int requests = 0;
  QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++requests; });

  // ActivateRunningCopy blocks until answered, and the answer needs the first copy's event loop;
  // this thread stays free to serve it.
  std::future<std::pair<bool, bool>> second = std::async(std::launch::async, [&] {
    SingleInstance copy("/OPT/App/brannoway-connector", folder);
    const bool claimed = copy.Claim();
    // A copy that claimed has no one to ask, so it reports false without asking.
    return std::make_pair(claimed, claimed ? false : copy.ActivateRunningCopy());
  });
  const auto [claimed, confirmed] = ServeUntil(second);
  EXPECT_FALSE(claimed);
  EXPECT_TRUE(confirmed);
  EXPECT_EQ(requests, 1);

  struct stat st {};
  ASSERT_EQ(::stat(first.SocketPath().c_str(), &st), 0);
  // No group or other permission bits may be set on the socket.
  EXPECT_EQ(st.st_mode & 077, 0u) << "the socket is closed to other users";
}

TEST(SingleInstance, ACopyFromAnotherPathRunsOnItsOwn) {
  TempDir dir;
  const auto folder = PrivateFolder(dir);
  SingleInstance first("/opt/app/brannoway-connector", folder);
  SingleInstance other("/opt/app2/brannoway-connector", folder);
  EXPECT_TRUE(first.Claim());
  EXPECT_TRUE(other.Claim());
}

TEST(SingleInstance, TheLockOfAnEndedCopyIsFreeAndItsStaleSocketReplaced) {
  TempDir dir;
  const auto folder = PrivateFolder(dir);
  {
    SingleInstance ended("/opt/app/brannoway-connector", folder);
    // Leaving this scope destroys the claiming copy; the next claim must still succeed and the
    // activation must reach the new owner.
    ASSERT_TRUE(ended.Claim());
  }
  SingleInstance first("/opt/app/brannoway-connector", folder);
  ASSERT_TRUE(first.Claim());
  int requests = 0;
  QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++requests; });
  std::future<bool> second = std::async(std::launch::async, [&] {
    SingleInstance copy("/opt/app/brannoway-connector", folder);
    return !copy.Claim() && copy.ActivateRunningCopy();
  });
  EXPECT_TRUE(ServeUntil(second));
  EXPECT_EQ(requests, 1);
}

TEST(SingleInstance, AnUnansweredRequestGivesUpInTime) {
  TempDir dir;
  const auto folder = PrivateFolder(dir);
  SingleInstance first("/opt/app/brannoway-connector", folder);
  ASSERT_TRUE(first.Claim());
  // The first copy's loop never runs here, so nobody answers.
  SingleInstance copy("/opt/app/brannoway-connector", folder);
  EXPECT_FALSE(copy.Claim());
  // No event loop runs here, so the request must fail within the given wait instead of hanging.
  EXPECT_FALSE(copy.ActivateRunningCopy(300));
}

}  // namespace
