#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "config/deployment_config.h"
#include "session/client_launch.h"
#include "support/environment.h"
#include "support/files.h"

namespace {

class FreeRdpLaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.Set("CONNECTOR_RECORD_FILE", (dir_.path() / "record.txt").string());
    // The stand-in needs no real display; the launcher only looks whether there is one.
    env_.Set("DISPLAY", ":97");
    env_.Unset("WAYLAND_DISPLAY");
    config_.rdp_client = RECORD_CLIENT_PATH;
  }

  // The whole record, once the stand-in has written it.
  std::string WaitForRecord() {
    const auto file = dir_.path() / "record.txt";
    std::string s;
    for (int i = 0; i < 3000 && s.find("<done>\n") == std::string::npos; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      s = ReadText(file);
    }
    return s;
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

// Whether a process runs: a zombie is a process that has ended.
bool Runs(pid_t pid) {
  const std::string stat = ReadText(std::filesystem::path("/proc") / std::to_string(pid) / "stat");
  const std::size_t end_of_name = stat.rfind(") ");
  return end_of_name != std::string::npos && stat.size() > end_of_name + 2 && stat[end_of_name + 2] != 'Z' &&
         stat[end_of_name + 2] != 'X';
}

// A process's group and session, from /proc.
struct ProcessIds {
  pid_t group = -1;
  pid_t session = -1;
};

ProcessIds IdsOf(pid_t pid) {
  const std::string stat = ReadText(std::filesystem::path("/proc") / std::to_string(pid) / "stat");
  const std::size_t end_of_name = stat.rfind(") ");
  if (end_of_name == std::string::npos) return {};
  std::istringstream fields(stat.substr(end_of_name + 2));
  std::string state;
  pid_t parent = 0;
  ProcessIds ids;
  fields >> state >> parent >> ids.group >> ids.session;
  return ids;
}

// Collects what the launcher tells about ended clients, from its own thread.
class EndRecorder {
 public:
  ClientLauncher::EndHandler Handler() {
    return [this](ClientEnd end) {
      std::lock_guard lock(mutex_);
      ends_.push_back(std::move(end));
      told_.notify_all();
    };
  }
  std::vector<ClientEnd> WaitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    told_.wait_for(lock, std::chrono::seconds(30), [&] { return ends_.size() >= count; });
    return ends_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable told_;
  std::vector<ClientEnd> ends_;
};

// Each end is told with its status, its entry point, the last lines of standard error and the signs
// on either stream (FreeRDP 3 prompts on standard output), and the client is reaped.
TEST_F(FreeRdpLaunchTest, EveryEndIsToldWithItsStatusAndLastErrorsAndNoZombieStays) {
  const auto launcher = MakeSystemClientLauncher(config_);
  EndRecorder recorder;
  launcher->WatchEnds(recorder.Handler());
  std::string errors;
  for (int i = 1; i <= 20; ++i) errors += "line " + std::to_string(i) + "\n";
  env_.Set("CONNECTOR_RECORD_STDOUT", "[INFO] starting\nPassword: ");
  env_.Set("CONNECTOR_RECORD_STDERR", errors + "[ERROR] failed to open display: :97");
  env_.Set("CONNECTOR_RECORD_EXIT", "147");
  const ClientLaunchResult first = launcher->Launch(request_);
  env_.Unset("CONNECTOR_RECORD_STDOUT");
  env_.Unset("CONNECTOR_RECORD_STDERR");
  env_.Set("CONNECTOR_RECORD_EXIT", "0");
  const ClientLaunchResult second = launcher->Launch(request_);
  ASSERT_TRUE(first.started && second.started);
  const std::vector<ClientEnd> ends = recorder.WaitFor(2);
  ASSERT_EQ(ends.size(), 2u);
  const auto& failed = ends[0].process_id == first.process.process_id ? ends[0] : ends[1];
  const auto& fine = ends[0].process_id == first.process.process_id ? ends[1] : ends[0];
  EXPECT_EQ(failed.exit_code, 147);
  EXPECT_EQ(failed.signal, 0);
  EXPECT_EQ(failed.host, "127.0.0.1");
  ASSERT_EQ(failed.error_lines.size(), ClientStreamTail::kMaxLines);
  EXPECT_EQ(failed.error_lines.front(), "line 14");
  EXPECT_EQ(failed.error_lines.back(), "[ERROR] failed to open display: :97");
  EXPECT_TRUE(failed.signs.asked_for_password) << "the prompt on standard output";
  EXPECT_TRUE(failed.signs.display_failed);
  EXPECT_EQ(fine.process_id, second.process.process_id);
  EXPECT_EQ(fine.exit_code, 0);
  EXPECT_TRUE(fine.error_lines.empty());
  EXPECT_FALSE(fine.signs.asked_for_password);
  for (const auto& r : {first, second}) {
    errno = 0;
    EXPECT_EQ(::waitpid(static_cast<pid_t>(r.process.process_id), nullptr, WNOHANG), -1) << "not reaped";
    EXPECT_EQ(errno, ECHILD);
  }
}

// The launcher's tokens were for the connector's own window: a client never inherits them, whatever
// the environment holds when it starts.
TEST_F(FreeRdpLaunchTest, TheClientsEnvironmentHoldsNoLaunchToken) {
  env_.Set("XDG_ACTIVATION_TOKEN", "token-of-the-launch");
  env_.Set("DESKTOP_STARTUP_ID", "launcher-1_TIME42");
  ASSERT_TRUE(MakeSystemClientLauncher(config_)->Launch(request_).started);
  const std::string record = WaitForRecord();
  EXPECT_NE(record.find("env:CONNECTOR_RECORD_FILE="), std::string::npos) << record;
  EXPECT_EQ(record.find("XDG_ACTIVATION_TOKEN"), std::string::npos) << record;
  EXPECT_EQ(record.find("DESKTOP_STARTUP_ID"), std::string::npos) << record;
}

TEST_F(FreeRdpLaunchTest, AClientEndedByASignalIsToldSo) {
  const auto launcher = MakeSystemClientLauncher(config_);
  EndRecorder recorder;
  launcher->WatchEnds(recorder.Handler());
  env_.Set("CONNECTOR_RECORD_WAIT_MS", "20000");
  const ClientLaunchResult r = launcher->Launch(request_);
  ASSERT_TRUE(r.started);
  ::kill(static_cast<pid_t>(r.process.process_id), SIGKILL);
  const std::vector<ClientEnd> ends = recorder.WaitFor(1);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].signal, SIGKILL);
  EXPECT_EQ(CauseOf(ends[0]), ClientEndCause::Other);
}

// The client has a session of its own and starts with no signal blocked or ignored, whatever the
// connector blocks or ignores.
TEST_F(FreeRdpLaunchTest, TheClientRunsInASessionOfItsOwnWithDefaultSignals) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction old_usr1 {};
  ::sigaction(SIGUSR1, &ignore, &old_usr1);
  sigset_t block, old_mask;
  sigemptyset(&block);
  sigaddset(&block, SIGUSR2);
  ::pthread_sigmask(SIG_BLOCK, &block, &old_mask);
  const ClientLaunchResult r = MakeSystemClientLauncher(config_)->Launch(request_);
  ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  ::sigaction(SIGUSR1, &old_usr1, nullptr);
  ASSERT_TRUE(r.started) << r.error;
  const std::string record = WaitForRecord();
  EXPECT_NE(record.find("session:own\n"), std::string::npos) << record;
  // The standard signals 1 to 31; the C library keeps the real-time ones above for itself.
  const auto standard_signals = [&](const std::string& field) {
    const std::size_t at = record.find(field + ":\t");
    return at == std::string::npos ? ~0ull : std::stoull(record.substr(at + field.size() + 2, 16), nullptr, 16) & 0x7FFFFFFFull;
  };
  EXPECT_EQ(standard_signals("SigBlk"), 0u) << record;
  EXPECT_EQ(standard_signals("SigIgn"), 0u) << record;
}

// Ctrl+C in the connector's terminal, a closed terminal or the connector's end reach its process
// group; the client is not in it and keeps running.
TEST_F(FreeRdpLaunchTest, TheClientOutlivesTheSignalsThatEndTheConnector) {
  env_.Set("CONNECTOR_RECORD_WAIT_MS", "20000");
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t connector = ::fork();
    ASSERT_GE(connector, 0);
    if (connector == 0) {
      // A stand-in connector: a job of its own, as a shell starts it, that starts a client. The
      // signal ends it whatever the test's own caller ignores.
      ::setpgid(0, 0);
      ::signal(sig, SIG_DFL);
      const ClientLaunchResult r = MakeSystemClientLauncher(config_)->Launch(request_);
      const pid_t client = r.started ? static_cast<pid_t>(r.process.process_id) : 0;
      [[maybe_unused]] const ssize_t n = ::write(report[1], &client, sizeof client);
      for (;;) ::pause();
    }
    ::close(report[1]);
    pid_t client = 0;
    ASSERT_EQ(::read(report[0], &client, sizeof client), static_cast<ssize_t>(sizeof client));
    ::close(report[0]);
    ASSERT_GT(client, 0);
    ::setpgid(connector, connector);
    ASSERT_EQ(::kill(-connector, sig), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(connector, &status, 0), connector);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig);
    // The signal went to the connector's process group; the client has a session and a group of
    // its own, so it could not reach it.
    const ProcessIds ids = IdsOf(client);
    EXPECT_EQ(ids.session, client) << "not a session of its own";
    EXPECT_EQ(ids.group, client) << "not a process group of its own";
    EXPECT_TRUE(Runs(client)) << "the client ended with the connector";
    ::kill(client, SIGKILL);
  }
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

// An empty or relative PATH entry would look in whatever folder the connector was started from.
TEST_F(FreeRdpLaunchTest, TheSearchAlongThePathSkipsEmptyAndRelativeEntries) {
  config_.rdp_client.clear();
  TempDir work;
  std::filesystem::create_directories(work.path() / "bin");
  std::filesystem::copy_file(RECORD_CLIENT_PATH, work.path() / "xfreerdp");
  std::filesystem::copy_file(RECORD_CLIENT_PATH, work.path() / "bin" / "xfreerdp");
  const auto old_cwd = std::filesystem::current_path();
  std::filesystem::current_path(work.path());
  for (const char* path : {"", ":", ".", "bin", "./bin:.", "::bin:"}) {
    env_.Set("PATH", path);
    const ClientLaunchResult r = MakeSystemClientLauncher(config_)->Launch(request_);
    EXPECT_FALSE(r.started) << '"' << path << '"';
    EXPECT_EQ(r.failure, ClientLaunchFailure::NoClient) << '"' << path << '"';
  }
  env_.Set("PATH", "bin:" + (work.path() / "bin").string());
  const ClientLaunchResult found = MakeSystemClientLauncher(config_)->Launch(request_);
  std::filesystem::current_path(old_cwd);
  ASSERT_TRUE(found.started) << found.error;
  EXPECT_NE(WaitForRecord().find("arg:" + (work.path() / "bin" / "xfreerdp").string() + "\n"), std::string::npos);
}

// Without DISPLAY only FreeRDP's Wayland or SDL client can show a window, and only with
// WAYLAND_DISPLAY; otherwise nothing is started.
TEST_F(FreeRdpLaunchTest, TheClientMustHaveADisplayForItsWindow) {
  TempDir bin;
  env_.Set("PATH", bin.path().string());
  std::filesystem::copy_file(RECORD_CLIENT_PATH, bin.path() / "xfreerdp3");
  config_.rdp_client.clear();
  env_.Unset("DISPLAY");
  ClientLaunchResult r = MakeSystemClientLauncher(config_)->Launch(request_);
  EXPECT_EQ(r.failure, ClientLaunchFailure::NoDisplay);
  EXPECT_FALSE(r.started);
  env_.Set("DISPLAY", "");
  env_.Set("WAYLAND_DISPLAY", "wayland-7");
  r = MakeSystemClientLauncher(config_)->Launch(request_);
  EXPECT_EQ(r.failure, ClientLaunchFailure::NoDisplay) << "an X11 client under Wayland alone";
  config_.rdp_client = RECORD_CLIENT_PATH;
  r = MakeSystemClientLauncher(config_)->Launch(request_);
  EXPECT_EQ(r.failure, ClientLaunchFailure::NoDisplay) << "a configured client that is not a Wayland one";
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "record.txt")) << "a client was started";

  config_.rdp_client.clear();
  for (const char* wayland_client : {"wlfreerdp", "sdl-freerdp3", "wlfreerdp3"}) {
    std::filesystem::copy_file(RECORD_CLIENT_PATH, bin.path() / wayland_client);
    r = MakeSystemClientLauncher(config_)->Launch(request_);
    ASSERT_TRUE(r.started) << wayland_client;
    EXPECT_NE(WaitForRecord().find("arg:" + (bin.path() / wayland_client).string() + "\n"), std::string::npos);
    std::filesystem::remove(dir_.path() / "record.txt");
  }
  // With both, the X11 client as before.
  env_.Set("DISPLAY", ":97");
  ASSERT_TRUE(MakeSystemClientLauncher(config_)->Launch(request_).started);
  EXPECT_NE(WaitForRecord().find("arg:" + (bin.path() / "xfreerdp3").string() + "\n"), std::string::npos);
}

TEST_F(FreeRdpLaunchTest, AnEmptyHomeIsRefusedLikeAMissingOne) {
  env_.Set("HOME", "");
  const ClientLaunchResult r = MakeSystemClientLauncher(config_)->Launch(request_);
  EXPECT_FALSE(r.started);
  EXPECT_EQ(r.failure, ClientLaunchFailure::NoHome);
}

}  // namespace
