#include <gtest/gtest.h>

#include <sys/stat.h>

#include <iostream>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <nlohmann/json.hpp>

#include "app/qt/connector_window.h"
#include "app/qt/qt_descriptor_watch.h"
#include "app/instance/local_rendezvous.h"
#include "config/deployment_config.h"
#include "session/profile_fields.h"
#include "settings/settings_io.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The real connector, copied beside a loopback-only connector.json, with a home of its own.
class SecondCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_.path() / "app");
    fs::copy_file(CONNECTOR_PATH, App());
    fs::copy_file(LOCAL_CONFIG_PATH, dir_.path() / "app" / "connector.json");
    fs::create_directories(Runtime());
    ::chmod(Runtime().c_str(), 0700);
  }

  fs::path App() const { return dir_.path() / "app" / "brannoway-connector"; }

  // The copy running from App() answers: its window is up and its event loop runs.
  bool Answers(const QProcess& copy) const {
    QElapsedTimer clock;
    clock.start();
    instance::LocalRendezvous probe(App(), Runtime());
    while (copy.state() == QProcess::Running && clock.elapsed() < 60000) {
      if (probe.ActivateRunningCopy(instance::ActivationRequest{}, 250)) return true;
      QCoreApplication::processEvents();  // lets the state of an ended copy arrive
    }
    return false;
  }
  fs::path Runtime() const { return dir_.path() / "run"; }

  QProcessEnvironment Environment(const std::string& home) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString base = QString::fromStdString((dir_.path() / home).string());
    env.insert("HOME", base);
    env.insert("XDG_CONFIG_HOME", base + "/config");
    env.insert("XDG_DATA_HOME", base + "/data");
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(Runtime().string()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
  }

  // Runs a later copy to its end while this process keeps serving its own events.
  int RunSecondCopy(const QProcessEnvironment& extra = {}) {
    QProcess second;
    QProcessEnvironment env = Environment("second-home");
    for (const QString& name : extra.keys()) env.insert(name, extra.value(name));
    second.setProcessEnvironment(env);
    second.start(QString::fromStdString(App().string()), {});
    EXPECT_TRUE(second.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    while (second.state() != QProcess::NotRunning && clock.elapsed() < 60000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit) << second.readAllStandardError().toStdString();
    return second.exitCode();
  }

  bool SecondCopyLeftNoTrace() const { return !fs::exists(dir_.path() / "second-home"); }

  TempDir dir_;
};

TEST_F(SecondCopyTest, TheSecondRealCopyEndsWithZeroAndTouchesNoSetting) {
  QProcess first;
  first.setProcessEnvironment(Environment("first-home"));
  first.start(QString::fromStdString(App().string()), {});
  ASSERT_TRUE(first.waitForStarted());
  ASSERT_TRUE(Answers(first)) << first.readAllStandardError().toStdString();

  EXPECT_EQ(RunSecondCopy(), 0);
  EXPECT_TRUE(SecondCopyLeftNoTrace());
  EXPECT_EQ(first.state(), QProcess::Running);
  first.kill();
  first.waitForFinished();
}

// The end of the session (SIGTERM) closes the window as the user would: the settings are saved. A
// copy started in that moment does not end silently: it takes over once the first has let go.
TEST_F(SecondCopyTest, SessionEndSavesAndACopyStartedMeanwhileRuns) {
  QProcess first;
  first.setProcessEnvironment(Environment("home"));
  first.start(QString::fromStdString(App().string()), {});
  ASSERT_TRUE(first.waitForStarted());
  ASSERT_TRUE(Answers(first)) << first.readAllStandardError().toStdString();
  const fs::path settings = dir_.path() / "home" / "config" / "Brannoway Remote Connector" / "settings.json";
  ASSERT_FALSE(fs::exists(settings)) << "nothing is written before the close";

  first.terminate();
  QProcess second;
  second.setProcessEnvironment(Environment("home"));
  second.start(QString::fromStdString(App().string()), {});
  ASSERT_TRUE(second.waitForStarted());
  ASSERT_TRUE(first.waitForFinished(60000));
  EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(first.exitCode(), 0);
  EXPECT_TRUE(fs::exists(settings)) << "SIGTERM ended the first copy without saving";

  EXPECT_TRUE(Answers(second)) << "the second copy did not take over";
  ASSERT_EQ(second.state(), QProcess::Running) << "the second copy ended silently";
  fs::remove(settings);
  second.terminate();
  ASSERT_TRUE(second.waitForFinished(60000));
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_TRUE(fs::exists(settings)) << "the second copy ran and saved at its close";
}

// Remembered credentials, auto-connect, the automatic choice and a client that cannot start: the
// choice ends in an error box. The session ending while it shows still saves and ends the program.
TEST_F(SecondCopyTest, SessionEndWhileAnErrorBoxShowsSavesAndEnds) {
  nlohmann::json config = nlohmann::json::parse(ReadText(LOCAL_CONFIG_PATH));
  config["rdp_client"] = (dir_.path() / "no-such-client").string();
  WriteText(dir_.path() / "app" / "connector.json", config.dump());
  const fs::path settings = dir_.path() / "home" / "config" / "Brannoway Remote Connector" / "settings.json";
  const DeploymentConfig built_in = BuiltInDeploymentConfig();
  nlohmann::json stored = {
      {"full_address", "auto"},
      {"username", "u"},
      {"password_51", EncipherStoredPassword("pw", {built_in.app_guid, built_in.ansi_code_page})},
      {std::string(kSaveCredName), 1},
      {std::string(kAutoConnectName), 1}};
  fs::create_directories(settings.parent_path());
  WriteText(settings, stored.dump());
  const fs::path connection_file = dir_.path() / "home" / "data" / "QOR" / "Brannoway.rdp";

  QProcess first;
  first.setProcessEnvironment(Environment("home"));
  first.start(QString::fromStdString(App().string()), {});
  ASSERT_TRUE(first.waitForStarted());
  // The file is written just before the client fails to start; the box follows at once.
  QElapsedTimer clock;
  clock.start();
  while (!fs::exists(connection_file) && first.state() == QProcess::Running && clock.elapsed() < 60000) QTest::qWait(20);
  ASSERT_TRUE(fs::exists(connection_file)) << first.readAllStandardError().toStdString();
  QTest::qWait(300);
  fs::remove(settings);

  clock.restart();
  first.terminate();
  ASSERT_TRUE(first.waitForFinished(30000)) << "the program hung with its box open";
  std::cout << "SIGTERM with the error box open: ended after " << clock.elapsed() << " ms\n";
  EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(first.exitCode(), 0);
  EXPECT_TRUE(fs::exists(settings)) << "the settings were not saved";
}

// The launch tokens of the later copy travel to the first, which uses them for its window.
TEST_F(SecondCopyTest, TheFirstCopysWindowIsRestoredAndRaisedWithTheLaunchTokens) {
  // This process plays the first copy of the same executable.
  QtDescriptorWatch watch;
  instance::LocalRendezvous first(App(), Runtime());
  ASSERT_TRUE(first.Claim());
  ConnectorWindow window;
  std::vector<instance::ActivationRequest> requests;
  first.Answer(watch, [&](const instance::ActivationRequest& request) {
    requests.push_back(request);
    window.BringToFront(request);
  });
  window.showMinimized();
  ASSERT_TRUE(window.isMinimized());

  QProcessEnvironment launch;
  launch.insert("XDG_ACTIVATION_TOKEN", "token-of-the-launch");
  launch.insert("DESKTOP_STARTUP_ID", "launcher-1_TIME42");
  EXPECT_EQ(RunSecondCopy(launch), 0);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0], (instance::ActivationRequest{"token-of-the-launch", "launcher-1_TIME42"}));
  EXPECT_FALSE(window.isMinimized());
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  EXPECT_TRUE(SecondCopyLeftNoTrace());
  EXPECT_FALSE(qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN")) << "the token is not left for a child";
  first.Release();
}

// The window binary serves the single instance on a plain Unix socket: Qt's network module (and
// the libraries it pulls in) is not loaded at start.
TEST(Program, DoesNotLinkQtNetwork) {
  QProcess readelf;
  readelf.start("readelf", {"--dynamic", CONNECTOR_PATH});
  ASSERT_TRUE(readelf.waitForFinished(60000));
  const QString needed = QString::fromUtf8(readelf.readAllStandardOutput());
  ASSERT_TRUE(needed.contains("libQt6Widgets")) << needed.toStdString();
  EXPECT_FALSE(needed.contains("Qt6Network")) << needed.toStdString();
}

}  // namespace
