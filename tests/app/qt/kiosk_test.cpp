#include <gtest/gtest.h>

#include <sys/stat.h>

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
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// A kiosk session: the real connector alone on an X server with no window manager, so nothing ever
// activates its window. With remembered credentials and auto-connect it must still reach the client.
TEST(Kiosk, AutoConnectReachesTheClientWithoutAWindowManager) {
  TempDir dir;
  const fs::path app = dir.path() / "app" / "brannoway-connector";
  const fs::path record = dir.path() / "client-record.txt";
  const fs::path runtime = dir.path() / "run";
  fs::create_directories(app.parent_path());
  fs::create_directories(runtime);
  ::chmod(runtime.c_str(), 0700);
  fs::copy_file(CONNECTOR_PATH, app);

  nlohmann::json config = nlohmann::json::parse(ReadText(LOCAL_CONFIG_PATH));
  config["rdp_client"] = RECORD_CLIENT_PATH;
  WriteText(app.parent_path() / "connector.json", config.dump());

  // The settings the user left behind: a fixed entry point, remembered credentials, auto-connect.
  TestUserFolders user;
  {
    const DeploymentConfig built_in = BuiltInDeploymentConfig();
    const std::unique_ptr<SettingsStore> store = OpenUserSettingsStore();
    SettingsBatch batch(*store);
    store->RegSetVal("full_address", "127.0.0.1");
    store->RegSetVal("username", "kiosk-user");
    store->RegSetVal("password_51",
                     EncipherStoredPassword("kiosk password", {built_in.app_guid, built_in.ansi_code_page}));
    store->RegSetVal(kSaveCredName, std::int32_t{1});
    store->RegSetVal(kAutoConnectName, std::int32_t{1});
    ASSERT_TRUE(batch.Commit());
  }

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();  // HOME, XDG folders, DISPLAY
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("CONNECTOR_RECORD_FILE", QString::fromStdString(record.string()));
  QProcess connector;
  connector.setProcessEnvironment(env);
  connector.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  connector.start(QString::fromStdString(app.string()), {});
  ASSERT_TRUE(connector.waitForStarted());

  // The stand-in client writes its record once it has read its standard input to the end.
  QElapsedTimer clock;
  clock.start();
  while (ReadText(record).find("<end>") == std::string::npos && clock.elapsed() < 60000 &&
         connector.state() == QProcess::Running) {
    QTest::qWait(50);
  }
  const std::string recorded = ReadText(record);
  connector.kill();
  connector.waitForFinished();

  EXPECT_NE(recorded.find("arg:/v:127.0.0.1:777\n"), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("stdin:kiosk password\n<end>"), std::string::npos) << recorded;
  const std::string rdp_file = ReadText(user.home() / "data" / "QOR" / "Brannoway.rdp");
  EXPECT_FALSE(rdp_file.empty());
}

}  // namespace
