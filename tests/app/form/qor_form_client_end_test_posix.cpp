// What becomes of a real client after Connect: a stand-in FreeRDP with a table of exit statuses and
// words, and the real FreeRDP clients (Debian's FreeRDP 2 and FreeRDP 3) against a loopback port
// where nothing listens and against a real RDP server (freerdp-shadow-cli with NLA on a private
// Xvfb) with the right and a wrong password.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>

#include "app/form/qor_form_fixture.h"
#include "lang/lang_strings.h"
#include "support/environment.h"
#include "support/files.h"
#include "support/real_clients.h"
#include "support/shadow_server.h"
#include "support/x_windows.h"

namespace {

using testproc::Spawn;
using testproc::Stop;
using testproc::WaitUntil;

// The real launcher, counting the ends it has told, so a test knows when one was handed over.
class CountingLauncher : public ClientLauncher {
 public:
  explicit CountingLauncher(const DeploymentConfig& config) : inner_(MakeSystemClientLauncher(config)) {}
  ClientLaunchResult Launch(const ClientLaunchRequest& request) override { return inner_->Launch(request); }
  bool AcceptsPassword(std::string_view password) const override { return inner_->AcceptsPassword(password); }
  void WatchEnds(EndHandler on_end) override {
    if (!on_end) return inner_->WatchEnds(nullptr);
    inner_->WatchEnds([this, on_end = std::move(on_end)](ClientEnd end) {
      on_end(std::move(end));
      ++ends;
    });
  }
  std::atomic<int> ends{0};

 private:
  std::unique_ptr<ClientLauncher> inner_;
};

class ClientOutcomeTest : public QorFormTest {
 protected:
  void SetUp() override {
    env_.Set("HOME", (dir_.path() / "home").string());
    std::filesystem::create_directories(dir_.path() / "home");
    env_.Set("DISPLAY", ":97");  // the stand-in needs none; the launcher only looks for one
    env_.Unset("WAYLAND_DISPLAY");
  }
  void TearDown() override {
    if (form_) form_->FormClose();
    form_.reset();
  }

  // Connect with the launcher of this test, in auto-connect mode, to one fixed entry point.
  TQorForm& ConnectTo(const std::string& host, const std::string& user, const std::string& password,
                      const char* lang = "en") {
    if (form_) form_->FormClose();
    form_.reset();  // before the launcher it listens to
    config_.entry_points[0] = host;
    launcher_ = std::make_unique<CountingLauncher>(config_);
    launcher_override_ = launcher_.get();
    store_.values["language"] = std::string(lang);
    store_.values["full_address"] = host;
    store_.values["auto_connect"] = 1;
    TQorForm& f = Create();
    f.eUser.text = user;
    f.ePassword.text = SecretText(password);
    f.bConnectClick();
    Serve([&] { return !f.Connecting(); });
    return f;
  }

  // Serves the window until the client's end has reached it, and a box it asks for has shown.
  bool ServeUntilEnded(int ends = 1) {
    const bool told = Serve([&] { return launcher_->ends >= ends; });
    ui_.RunPending();
    return told;
  }
  bool ServeUntilBox() { return Serve([&] { return !host_.messages.empty(); }); }

  ScopedEnv env_;
  std::unique_ptr<CountingLauncher> launcher_;
};

// A stand-in FreeRDP: reads its password line from standard input, writes what it is told to its
// standard output and error and ends with the status it is told.
class StandInTest : public ClientOutcomeTest {
 protected:
  void SetUp() override {
    ClientOutcomeTest::SetUp();
    const auto script = dir_.path() / "stand-in-freerdp";
    std::ofstream(script) << "#!/bin/sh\n"
                             "IFS= read -r password || exit 90\n"
                             "[ -n \"$password\" ] || exit 91\n"
                             ": > \"$STANDIN_STARTED\"\n"
                             "printf '%b' \"$STANDIN_OUTPUT\"\n"
                             "printf '%b' \"$STANDIN_ERRORS\" >&2\n"
                             "exit \"$STANDIN_EXIT\"\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    config_.rdp_client = script.string();
    env_.Set("STANDIN_STARTED", Started().string());
  }
  std::filesystem::path Started() const { return dir_.path() / "started"; }
};

// FreeRDP 2 prompts for the password on standard error, FreeRDP 3 on standard output; a status that
// leaves open whether the entry point was reached has its RDP service asked.
TEST_F(StandInTest, EachEndShowsItsBoxOrNothingAndSetsTheMarker) {
  enum Service { Unasked, Answers, Silent };
  struct Case {
    int code;
    const char* output;
    const char* errors;
    Service service;
    std::optional<LangText> text;  // none: no box
  };
  const Case cases[] = {
      {0, "", "", Unasked, std::nullopt},
      {1, "", "[INFO] disconnected\n", Unasked, std::nullopt},
      {2, "", "", Unasked, std::nullopt},
      {11, "", "", Unasked, std::nullopt},
      {132, "", "", Unasked, STR_ClientRefused},
      {154, "", "", Unasked, STR_ClientRefused},
      {147, "", "Password: [ERROR][com.freerdp.core] - transport_read_layer: ERRCONNECT_CONNECT_TRANSPORT_FAILED\n",
       Unasked, STR_ClientRefused},
      {147, "[INFO] starting\nPassword:        \n", "[ERROR][com.freerdp.core] - transport_read_layer: failed\n",
       Unasked, STR_ClientRefused},
      {147, "", "[ERROR][com.freerdp.core] - transport_write: Broken pipe\n", Silent, STR_ClientUnreachable},
      {147, "", "[ERROR][com.freerdp.core] - transport_read_layer: failed\n", Answers, STR_ClientSecure},
      {141, "", "[ERROR][com.freerdp.core.nego] - [nego_connect]: Failed to connect\n", Silent, STR_ClientUnreachable},
      {140, "", "", Unasked, STR_ClientUnreachable},
      {160, "", "", Unasked, STR_ClientUnreachable},
      {135, "", "", Unasked, STR_ClientAccount},
      {149, "", "", Unasked, STR_ClientAccount},
      {143, "", "", Unasked, STR_ClientSecure},
      {1, "", "[ERROR][com.freerdp.client.x11] - failed to open display: :97\n", Unasked, STR_NoDisplay},
      {138, "[INFO][com.freerdp.channels.rdpdr.client] - Loading device service printer (static)\n",
       "[ERROR][com.freerdp.channels.printer.client] - no printer back end\n", Unasked, STR_ClientPrinter},
      {138, "", "[ERROR][com.freerdp.core] - freerdp_post_connect failed\n", Unasked, STR_ClientFailed},
      {128, "", "", Unasked, STR_ClientFailed},
  };
  const LangTable en = LangStringsFor("en");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " " + c.output + c.errors);
    host_.messages.clear();
    std::filesystem::remove(Started());
    FakeRdpProbe service;
    if (c.service == Answers) service.AlwaysAnswer("127.0.0.1", 3);
    rdp_probe_override_ = &service;
    env_.Set("STANDIN_EXIT", std::to_string(c.code));
    env_.Set("STANDIN_OUTPUT", c.output);
    env_.Set("STANDIN_ERRORS", c.errors);
    TQorForm& f = ConnectTo("127.0.0.1", "ivanov", "pw");
    ASSERT_TRUE(f.mstscPi().has_value());
    EXPECT_EQ(f.TimerIdle.tag, 1) << "the client started";
    ASSERT_TRUE(ServeUntilEnded());
    EXPECT_TRUE(std::filesystem::exists(Started())) << "the stand-in got no password";
    if (!c.text) {
      EXPECT_TRUE(host_.messages.empty());
      EXPECT_EQ(f.TimerIdle.tag, 1);
    } else {
      ASSERT_TRUE(ServeUntilBox());
      ASSERT_EQ(host_.messages.size(), 1u);
      const std::string expected = *c.text == STR_ClientFailed   ? FillText(en[STR_ClientFailed], std::to_string(c.code))
                                   : *c.text == STR_ClientPrinter ? FillText(en[STR_ClientPrinter], en[STR_cbRedirectprinters])
                                                                  : en[*c.text];
      EXPECT_EQ(host_.messages[0].text, expected);
      EXPECT_EQ(f.TimerIdle.tag, 0) << "a failed client is a failed Connect";
      if (*c.errors) EXPECT_NE(f.mDiag.Text().find(std::string(c.errors).substr(0, 20)), std::string::npos);
    }
    EXPECT_EQ(service.Calls("127.0.0.1") > 0, c.service != Unasked);
    f.FormClose();
    form_.reset();
  }
}

// Without any display Connect stops with its reason and starts nothing.
TEST_F(StandInTest, WithoutADisplayConnectRefusesAndStartsNothing) {
  env_.Unset("DISPLAY");
  env_.Set("STANDIN_EXIT", "0");
  TQorForm& f = ConnectTo("127.0.0.1", "ivanov", "pw", "en");
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_EQ(host_.messages[0].text, LangStringsFor("en")[STR_ClientStartFailed] + "\n\r" + LangStringsFor("en")[STR_NoDisplay]);
  EXPECT_FALSE(f.mstscPi().has_value());
  EXPECT_EQ(f.TimerIdle.tag, 0);
}

// The real FreeRDP clients on a private X display, each in the same cases.
class RealClientTest : public ClientOutcomeTest, public ::testing::WithParamInterface<RealClient> {
 protected:
  void SetUp() override {
    ClientOutcomeTest::SetUp();
    client_ = GetParam().Found();
    if (client_.empty()) GTEST_SKIP() << GetParam().Missing();
    config_.rdp_client = client_;
    rdp_probe_override_ = system_probe_.get();  // the entry point's real RDP service
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    xvfb_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "640x480x24", "-nolisten", "tcp"},
                  dir_.path() / "xvfb.log");
    ::close(fds[1]);
    std::string display;
    for (char ch; ::read(fds[0], &ch, 1) == 1 && ch != '\n';) display += ch;
    ::close(fds[0]);
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";
    env_.Set("DISPLAY", ":" + display);
    versions_ = "\nclient: " + VersionOf(client_);
  }
  void TearDown() override {
    if (client_pid_ > 0) {
      // Ended while its launcher still watches, so it is reaped.
      ::kill(client_pid_, SIGKILL);
      ServeUntilEnded(launcher_->ends + 1);
    }
    ClientOutcomeTest::TearDown();
    server_.reset();
    Stop(xvfb_);
  }

  // A real RDP server for user "alice"; skips without root, which port 777 needs.
  void StartServer() {
    if (::geteuid() != 0) GTEST_SKIP() << "port 777 needs root";
    server_ = std::make_unique<ShadowServer>();
    const std::string why_not = server_->Start(dir_.path(), "alice", "right-secret");
    ASSERT_TRUE(why_not.empty()) << why_not;
    versions_ += "\nserver: " + VersionOf("freerdp-shadow-cli");
  }

  std::string client_;
  std::string versions_;  // of the client and the server met, for the messages of a failure
  std::unique_ptr<RdpProbe> system_probe_ = MakeSystemRdpProbe();
  std::unique_ptr<ShadowServer> server_;
  pid_t xvfb_ = -1;
  pid_t client_pid_ = -1;
};

TEST_P(RealClientTest, NothingListeningAtTheEntryPointShowsTheUnreachableBox) {
  TQorForm& f = ConnectTo(testproc::SilentLoopbackAddress(777), "alice", "any");
  ASSERT_TRUE(f.mstscPi().has_value()) << (host_.messages.empty() ? "" : host_.messages[0].text);
  ASSERT_TRUE(ServeUntilEnded());
  ASSERT_TRUE(ServeUntilBox()) << f.mDiag.Text();
  ASSERT_EQ(host_.messages.size(), 1u) << f.mDiag.Text();
  EXPECT_EQ(host_.messages[0].text, LangStringsFor("en")[STR_ClientUnreachable]) << f.mDiag.Text() << versions_;
  EXPECT_EQ(f.TimerIdle.tag, 0);
  EXPECT_NE(f.mDiag.Text().find("The RDP client ended with code"), std::string::npos);
}

// The log-on shows as the client's own window on the display: FreeRDP opens it once the server has
// let the user in, whatever either program writes to its log.
TEST_P(RealClientTest, AgainstARealServerTheRightPasswordLogsInAndAWrongOneIsRefused) {
  StartServer();
  if (IsSkipped() || HasFatalFailure()) return;
  {
    TQorForm& f = ConnectTo(server_->address(), "alice", "right-secret");
    ASSERT_TRUE(f.mstscPi().has_value());
    client_pid_ = static_cast<pid_t>(f.mstscPi()->process_id);
    ASSERT_TRUE(WaitUntil([&] { return xwindows::Shows(client_pid_) || launcher_->ends > 0; }, std::chrono::seconds(60)))
        << versions_;
    ui_.RunPending();
    ASSERT_EQ(launcher_->ends, 0) << f.mDiag.Text() << (host_.messages.empty() ? "" : host_.messages[0].text) << versions_;
    EXPECT_TRUE(host_.messages.empty());
    EXPECT_EQ(f.TimerIdle.tag, 1);
    // The user's own end of the session shows nothing either.
    ::kill(client_pid_, SIGTERM);
    ASSERT_TRUE(ServeUntilEnded());
    client_pid_ = -1;
    EXPECT_TRUE(host_.messages.empty()) << host_.messages[0].text;
    EXPECT_EQ(f.TimerIdle.tag, 1);
    f.FormClose();
  }
  {
    TQorForm& f = ConnectTo(server_->address(), "alice", "wrong-secret");
    ASSERT_TRUE(f.mstscPi().has_value());
    ASSERT_TRUE(ServeUntilEnded());
    ASSERT_TRUE(ServeUntilBox()) << f.mDiag.Text() << versions_;
    ASSERT_EQ(host_.messages.size(), 1u);
    EXPECT_EQ(host_.messages[0].text, LangStringsFor("en")[STR_ClientRefused]) << f.mDiag.Text() << versions_;
    EXPECT_EQ(f.TimerIdle.tag, 0);
    EXPECT_EQ(f.mDiag.Text().find("wrong-secret"), std::string::npos) << "the password in the log";
  }
}

INSTANTIATE_TEST_SUITE_P(Clients, RealClientTest, ::testing::ValuesIn(RealClients()), RealClientName());

}  // namespace
