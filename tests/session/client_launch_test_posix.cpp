#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include <chrono>
#include <thread>

#include "config/deployment_config.h"
#include "session/client_launch.h"
#include "support/environment.h"
#include "support/files.h"

namespace {

class FreeRdpLaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.Set("CONNECTOR_RECORD_FILE", (dir_.path() / "record.txt").string());
    config_.rdp_client = RECORD_CLIENT_PATH;
  }

  std::string WaitForRecord() {
    const auto file = dir_.path() / "record.txt";
    for (int i = 0; i < 3000; ++i) {
      const std::string s = ReadText(file);
      if (s.find("<end>") != std::string::npos) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return ReadText(file);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ReadText(file);
  }

  TempDir dir_;
  ScopedEnv env_;
  DeploymentConfig config_ = BuiltInDeploymentConfig();
  ClientLaunchRequest request_{"/tmp/QOR/Brannoway.rdp", "127.0.0.1", "127.0.0.1:777", "kelvane", SecretText(" pa\"ss $(x)\t ")};
};

TEST_F(FreeRdpLaunchTest, ThePasswordArrivesOnStandardInputOnly) {
  const ClientLaunchResult r = MakeSystemClientLauncher(config_)->Launch(request_);
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_GT(r.process.process_id, 0);
  const std::string record = WaitForRecord();
  EXPECT_NE(record.find("arg:/tmp/QOR/Brannoway.rdp\narg:/v:127.0.0.1:777\narg:/d:kelvane\narg:/from-stdin\n"),
            std::string::npos)
      << record;
  EXPECT_NE(record.find("stdin: pa\"ss $(x)\t \n<end>"), std::string::npos) << record;
  EXPECT_EQ(record.find("pa\"ss", record.find("<end>")), std::string::npos) << "password in the environment";
  EXPECT_EQ(record.find("pa\"ss"), record.find("stdin: pa") + 7) << "password anywhere but stdin";
}

// Only standard input, output and error reach the client, whatever the connector has open.
TEST_F(FreeRdpLaunchTest, TheClientInheritsOnlyTheThreeStandardDescriptors) {
  const int leaked = ::open("/dev/null", O_RDONLY);  // no close-on-exec, as libcurl's sockets
  ASSERT_GE(leaked, 3);
  const ClientLaunchResult r = MakeSystemClientLauncher(config_)->Launch(request_);
  ::close(leaked);
  ASSERT_TRUE(r.started) << r.error;
  const std::string record = WaitForRecord();
  EXPECT_NE(record.find("fd:0\nfd:1\nfd:2\n"), std::string::npos) << record;
  EXPECT_EQ(record.find("fd:" + std::to_string(leaked) + "\n"), std::string::npos) << record;
  EXPECT_EQ(record.find("fd:3"), std::string::npos) << record;
}

TEST_F(FreeRdpLaunchTest, AnEndedClientIsCollectedNotLeftAZombie) {
  const auto launcher = MakeSystemClientLauncher(config_);
  const ClientLaunchResult r = launcher->Launch(request_);
  ASSERT_TRUE(r.started) << r.error;
  WaitForRecord();
  const auto proc = std::filesystem::path("/proc") / std::to_string(r.process.process_id);
  for (int i = 0; i < 3000 && std::filesystem::exists(proc); ++i) {
    launcher->CollectExited();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(std::filesystem::exists(proc)) << "the ended client is still a process (a zombie)";
}

// A client that does not read yet never holds up the launch: the password follows when it reads.
TEST_F(FreeRdpLaunchTest, ALongPasswordToAClientThatReadsLateNeverBlocksTheLaunch) {
  env_.Set("CONNECTOR_RECORD_WAIT_MS", "500");
  request_.password = SecretText(std::string(1 << 20, 'p'));
  const ClientLaunchResult r = MakeSystemClientLauncher(config_)->Launch(request_);
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_NE(WaitForRecord().find("stdin:" + std::string(request_.password.view()) + "\n<end>"), std::string::npos);
}

TEST_F(FreeRdpLaunchTest, APasswordWithALineBreakIsNotSent) {
  const auto launcher = MakeSystemClientLauncher(config_);
  for (const char* password : {"a\nb", "a\rb", "ab\n"}) {
    EXPECT_FALSE(launcher->AcceptsPassword(password)) << password;
    request_.password = SecretText(password);
    EXPECT_FALSE(launcher->Launch(request_).started) << password;
  }
  EXPECT_TRUE(launcher->AcceptsPassword(" pa\"ss\t$(x) "));
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "record.txt"));
}

TEST_F(FreeRdpLaunchTest, FailuresCarryTheReason) {
  config_.rdp_client = (dir_.path() / "no-such-client").string();
  ClientLaunchResult r = MakeSystemClientLauncher(config_)->Launch(request_);
  EXPECT_FALSE(r.started);
  EXPECT_FALSE(r.error.empty());

  config_.rdp_client = RECORD_CLIENT_PATH;
  env_.Unset("HOME");
  r = MakeSystemClientLauncher(config_)->Launch(request_);
  EXPECT_FALSE(r.started);
  EXPECT_EQ(r.failure, ClientLaunchFailure::NoHome);
}

TEST_F(FreeRdpLaunchTest, WithoutAConfiguredClientFreeRdpIsLookedUpOnThePath) {
  TempDir bin;
  std::filesystem::copy_file(RECORD_CLIENT_PATH, bin.path() / "xfreerdp");
  env_.Set("PATH", bin.path().string());
  config_.rdp_client.clear();
  const ClientLaunchResult r = MakeSystemClientLauncher(config_)->Launch(request_);
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_NE(WaitForRecord().find("arg:" + (bin.path() / "xfreerdp").string() + "\n"), std::string::npos);

  // FreeRDP 3 wins over FreeRDP 2 when both are there.
  std::filesystem::remove(dir_.path() / "record.txt");
  std::filesystem::copy_file(RECORD_CLIENT_PATH, bin.path() / "xfreerdp3");
  ASSERT_TRUE(MakeSystemClientLauncher(config_)->Launch(request_).started);
  EXPECT_NE(WaitForRecord().find("arg:" + (bin.path() / "xfreerdp3").string() + "\n"), std::string::npos);

  env_.Set("PATH", dir_.path().string());
  const ClientLaunchResult none = MakeSystemClientLauncher(config_)->Launch(request_);
  EXPECT_FALSE(none.started);
  EXPECT_EQ(none.failure, ClientLaunchFailure::NoClient);
}

TEST_F(FreeRdpLaunchTest, AnEmptyHomeIsRefusedLikeAMissingOne) {
  env_.Set("HOME", "");
  const ClientLaunchResult r = MakeSystemClientLauncher(config_)->Launch(request_);
  EXPECT_FALSE(r.started);
  EXPECT_EQ(r.failure, ClientLaunchFailure::NoHome);
}

}  // namespace
