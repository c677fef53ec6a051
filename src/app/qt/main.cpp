#include <filesystem>
#include <memory>

#include <QApplication>
#include <QMessageBox>

#include "app/command_line/command_line.h"
#include "config/deployment_config.h"
#include "app/qt/connector_window.h"
#include "app/qt/first_paint_probe.h"
#include "app/qt/inherited_state.h"
#include "app/qt/qt_connector.h"
#include "app/qt/qt_descriptor_watch.h"
#include "app/qt/session_signals.h"
#include "app/qt/window_activation.h"
#include "app/form/window_layout.h"
#include "app/instance/local_rendezvous.h"
#include "common/folders.h"
#include "common/private_memory.h"
#include "net/icmp_echo.h"
#include "session/client_launch.h"
#include "session/data_protection.h"
#include "settings/settings_store.h"
#include "update/http_client.h"

int main(int argc, char* argv[]) {
  // --help, --version and a mistyped option are answered before Qt, which would need a display.
  if (const auto exit_code = AnswerCommandLine(argc, argv)) return *exit_code;
  const instance::ActivationRequest launch = SettleInheritedState();
  KeepMemoryPrivate();
  // A later copy only brings the first one's window forward; it reads and writes no setting. It
  // asks before Qt starts, which would use up the launch tokens it hands over.
  const std::filesystem::path executable = folders::ExecutablePath();
  instance::LocalRendezvous instance(executable);
  instance.HandOver(launch);
  if (const auto exit_code = EndIfAnotherCopyRuns(instance)) return *exit_code;

  QApplication app(argc, argv);
  // Installed first, so a log-off during start-up is served once the window runs.
  SessionSignals session_signals;
  QApplication::setApplicationName(QStringLiteral("brannoway-connector"));
  QGuiApplication::setDesktopFileName(QStringLiteral("brannoway-connector"));

  const DeploymentConfigResult loaded =
      LoadDeploymentConfig(DeploymentConfigFolders(folders::ExecutableDirectory()));
  if (!loaded.error.empty()) {
    QMessageBox::critical(nullptr, QString::fromUtf8(kWindowCaption.data(), static_cast<int>(kWindowCaption.size())),
                          QString::fromStdString(loaded.error));
    return 1;
  }

  const std::unique_ptr<SettingsStore> store = OpenUserSettingsStore();
  const std::unique_ptr<ClientLauncher> launcher = MakeSystemClientLauncher(loaded.config);
  const std::unique_ptr<HttpClient> http = MakeHttpClient();
  const std::unique_ptr<IcmpEcho> echo = MakeSystemIcmpEcho();
  QtConnector connector(
      FormBackends{*store, *launcher, SystemDataProtection(), *http, *echo, loaded.config, executable});
  QtDescriptorWatch watch;
  instance.Answer(watch, [&connector](const instance::ActivationRequest& request) {
    connector.Window().BringToFront(request);
  });
  // A copy started while this one shuts down takes over as soon as the window has closed.
  QObject::connect(&app, &QGuiApplication::lastWindowClosed, [&instance] { instance.Release(); });
  // The end of the session closes the window as the user would: its close saves the settings.
  QObject::connect(&session_signals, &SessionSignals::closeRequested, [] { QApplication::closeAllWindows(); });
  WatchFirstPaintForBenchmark(connector.Window());
  ShowForLaunch(connector.Window(), launch, [&connector] { connector.Show(); });
  const int exit_code = QApplication::exec();
  instance.Release();  // while the watch it answers through is still there
  return exit_code;
}
