// The real connector in a kiosk session: alone on an X server with no window manager, so nothing
// ever activates its window, with remembered credentials and auto-connect. It must still reach the
// client (a stand-in that records what it got, and the real FreeRDP 2 and 3 against a real server),
// whatever its launcher handed it: tokens in the environment, or SIGCHLD ignored.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <sstream>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <nlohmann/json.hpp>

#include "config/deployment_config.h"
#include "session/profile_fields.h"
#include "settings/settings_io.h"
#include "settings/settings_store.h"
#include "support/environment.h"
#include "support/files.h"
#include "support/real_clients.h"
#include "support/shadow_server.h"
#include "support/temp_dir.h"
#include "support/x_windows.h"
#include "x11_watch.h"

namespace fs = std::filesystem;

namespace {

// What the launcher hands the connector, and what the connector is set up with.
struct Launch {
  std::string rdp_client;
  std::string entry_point = "127.0.0.1";
  std::string password = "kiosk password";
  bool sigchld_ignored = false;
  std::vector<std::pair<QString, QString>> environment;
};

// A copy of the connector beside its own connector.json, with the settings the user left behind: a
// fixed entry point, remembered credentials, auto-connect.
class KioskSession {
 public:
  explicit KioskSession(const Launch& launch) {
    fs::create_directories(app_.parent_path());
    fs::create_directories(runtime_);
    ::chmod(runtime_.c_str(), 0700);
    fs::copy_file(CONNECTOR_PATH, app_);
    nlohmann::json config = nlohmann::json::parse(ReadText(LOCAL_CONFIG_PATH));
    config["rdp_client"] = launch.rdp_client;
    config["entry_points"][0] = launch.entry_point;
    WriteText(app_.parent_path() / "connector.json", config.dump());

    const DeploymentConfig built_in = BuiltInDeploymentConfig();
    const std::unique_ptr<SettingsStore> store = OpenUserSettingsStore();
    SettingsBatch batch(*store);
    store->RegSetVal("full_address", launch.entry_point);
    store->RegSetVal("username", "alice");
    store->RegSetVal("password_51", EncipherStoredPassword(launch.password, {built_in.app_guid, built_in.ansi_code_page}));
    store->RegSetVal(kSaveCredName, std::int32_t{1});
    store->RegSetVal(kAutoConnectName, std::int32_t{1});
    committed_ = batch.Commit();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();  // HOME, XDG folders, DISPLAY
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime_.string()));
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("CONNECTOR_RECORD_FILE", QString::fromStdString(record_.string()));
    for (const auto& [name, value] : launch.environment) env.insert(name, value);
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // As a launcher, a terminal multiplexer or a service manager may start it.
    if (launch.sigchld_ignored) process_.setChildProcessModifier([] { ::signal(SIGCHLD, SIG_IGN); });
    process_.start(QString::fromStdString(app_.string()), {});
  }
  ~KioskSession() {
    process_.kill();
    process_.waitForFinished();
  }

  bool Started() { return committed_ && process_.waitForStarted(); }
  pid_t Pid() const { return static_cast<pid_t>(process_.processId()); }
  const fs::path& Record() const { return record_; }
  const fs::path& Home() const { return user_.home(); }

  // Serves Qt's events here until `done` holds, the connector ends, or a minute passes.
  bool WaitFor(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 60000 && process_.state() == QProcess::Running) QTest::qWait(50);
    return done();
  }

  // The child of the connector whose window shows (the client's session), or 0.
  pid_t ClientWithWindow() const {
    for (const xwindows::Window& w : xwindows::Shown()) {
      if (w.pid != Pid() && ParentOf(w.pid) == Pid()) return w.pid;
    }
    return 0;
  }

 private:
  static pid_t ParentOf(pid_t pid) {
    const std::string stat = ReadText(fs::path("/proc") / std::to_string(pid) / "stat");
    const std::size_t end_of_name = stat.rfind(") ");
    if (end_of_name == std::string::npos) return -1;
    std::istringstream fields(stat.substr(end_of_name + 2));
    std::string state;
    pid_t parent = -1;
    fields >> state >> parent;
    return parent;
  }

  TempDir dir_;
  TestUserFolders user_;
  fs::path app_ = dir_.path() / "app" / "brannoway-connector";
  fs::path runtime_ = dir_.path() / "run";
  fs::path record_ = dir_.path() / "client-record.txt";
  bool committed_ = false;
  QProcess process_;
};

// The stand-in client gets the remembered password on its standard input and the connection file,
// and not the launcher's tokens, which were the connector's: on X11 its window carries the startup
// id and tells the launcher that the launch is complete.
TEST(Kiosk, AutoConnectReachesTheClientWithoutAWindowManager) {
  x11::RootWatcher root;
  KioskSession kiosk({RECORD_CLIENT_PATH, "127.0.0.1", "kiosk password", false,
                      {{"XDG_ACTIVATION_TOKEN", "token-of-the-launch"}, {"DESKTOP_STARTUP_ID", "launcher-9_TIME7"}}});
  ASSERT_TRUE(kiosk.Started());
  // The stand-in client writes its record once it has read its standard input to the end.
  kiosk.WaitFor([&] { return ReadText(kiosk.Record()).find("<done>") != std::string::npos; });
  const std::string recorded = ReadText(kiosk.Record());
  EXPECT_NE(recorded.find("arg:/v:127.0.0.1:777\n"), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("stdin:kiosk password\n<end>"), std::string::npos) << recorded;
  EXPECT_EQ(recorded.find("XDG_ACTIVATION_TOKEN"), std::string::npos) << "the client inherited the launch's token";
  EXPECT_EQ(recorded.find("DESKTOP_STARTUP_ID"), std::string::npos) << "the client inherited the startup id";
  EXPECT_FALSE(ReadText(kiosk.Home() / "data" / "QOR" / "Brannoway.rdp").empty());

  xcb_window_t window = 0;
  for (const xwindows::Window& w : xwindows::Shown()) {
    if (w.pid == kiosk.Pid() && !w.dialog) window = w.id;
  }
  ASSERT_NE(window, 0u);
  EXPECT_EQ(root.Property(window, "_NET_STARTUP_ID"), "launcher-9_TIME7");
  EXPECT_EQ(root.StartupMessage(window), "remove: ID=\"launcher-9_TIME7\"");
}

// The real clients log on to a real server with the remembered password, and nothing is told.
class KioskRealClient : public ::testing::TestWithParam<RealClient> {};

TEST_P(KioskRealClient, AutoConnectLogsOnWithoutAWindowManager) {
  const std::string client = GetParam().Found();
  if (client.empty()) GTEST_SKIP() << GetParam().Missing();
  if (::geteuid() != 0) GTEST_SKIP() << "port 777 needs root";
  TempDir server_dir;
  ShadowServer server;
  const std::string why_not = server.Start(server_dir.path(), "alice", "kiosk password");
  ASSERT_TRUE(why_not.empty()) << why_not;
  KioskSession kiosk({client, server.address()});
  ASSERT_TRUE(kiosk.Started());
  EXPECT_TRUE(kiosk.WaitFor([&] { return kiosk.ClientWithWindow() != 0 || xwindows::Shows(kiosk.Pid(), true); }));
  const pid_t session = kiosk.ClientWithWindow();
  EXPECT_NE(session, 0) << "the client did not log on; " << VersionOf(client) << ", server "
                        << VersionOf("freerdp-shadow-cli");
  EXPECT_FALSE(xwindows::Shows(kiosk.Pid(), true)) << "the connector told a failure";
  if (session > 0) ::kill(session, SIGTERM);  // it has a session of its own: the connector's end leaves it
}

INSTANTIATE_TEST_SUITE_P(Clients, KioskRealClient, ::testing::ValuesIn(RealClients()), RealClientName());

// Started by a launcher that ignores SIGCHLD, which exec keeps: the client's failure is still told
// in a box (a dialog of the connector's) — the stand-in's exit 147, and each real client against a
// loopback address where nothing listens.
class SigchldIgnored : public ::testing::TestWithParam<RealClient> {};

TEST_P(SigchldIgnored, AClientsFailureIsStillTold) {
  const std::string client = GetParam().Found();
  if (client.empty()) GTEST_SKIP() << GetParam().Missing();
  Launch launch{client, testproc::SilentLoopbackAddress(777)};
  launch.sigchld_ignored = true;
  launch.environment = {{"CONNECTOR_RECORD_EXIT", "147"}};
  KioskSession kiosk(launch);
  ASSERT_TRUE(kiosk.Started());
  EXPECT_TRUE(kiosk.WaitFor([&] { return xwindows::Shows(kiosk.Pid(), true); }))
      << "no box told the failure; " << VersionOf(client);
}

INSTANTIATE_TEST_SUITE_P(Clients, SigchldIgnored,
                         ::testing::Values(RealClient{"StandIn", RECORD_CLIENT_PATH, ""}, FreeRdp2(), FreeRdp3()),
                         RealClientName());

}  // namespace
