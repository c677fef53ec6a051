// The real program on a Wayland desktop: under a headless Weston of the test's own, with Qt's Wayland
// plugin, the window is a native xdg toplevel with its caption, not an XWayland window.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>

#include "app/form/window_layout.h"
#include "display_process.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr char kSocketName[] = "wayland-connector-test";

// A process the test started, ended at the end of the test whatever happened in it.
struct OwnedProcess {
  QProcess process;
  ~OwnedProcess() {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
      process.kill();
      process.waitForFinished(5000);
    }
  }
};

// Waits until `done` holds or `process` ends, up to `ms`.
template <typename Done>
bool WaitFor(const QProcess& process, int ms, Done done) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && process.state() == QProcess::Running && clock.elapsed() < ms) QTest::qWait(20);
  return done();
}

TEST(Wayland, TheWindowIsANativeToplevelWithItsCaption) {
  TempDir dir;
  const fs::path runtime = dir.path() / "run";
  fs::create_directories(runtime);
  ::chmod(runtime.c_str(), 0700);
  fs::create_directories(dir.path() / "app");
  const fs::path app = dir.path() / "app" / "brannoway-connector";
  fs::copy_file(CONNECTOR_PATH, app);
  fs::copy_file(LOCAL_CONFIG_PATH, dir.path() / "app" / "connector.json");

  QProcessEnvironment base = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_ACTIVATION_TOKEN"}) base.remove(name);
  base.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));

  OwnedProcess weston;
  weston.process.setProcessEnvironment(base);
  weston.process.setProcessChannelMode(QProcess::MergedChannels);
  weston.process.start("weston", {"--backend=headless-backend.so", QString("--socket=") + kSocketName,
                                  "--idle-time=0", "--no-config"});
  ASSERT_TRUE(weston.process.waitForStarted()) << "weston (package weston) is missing";
  ASSERT_TRUE(WaitFor(weston.process, 20000, [&] { return fs::exists(runtime / kSocketName); }))
      << weston.process.readAll().toStdString();

  QProcessEnvironment env = base;
  const QString home = QString::fromStdString((dir.path() / "home").string());
  env.insert("HOME", home);
  env.insert("XDG_CONFIG_HOME", home + "/config");
  env.insert("XDG_DATA_HOME", home + "/data");
  env.insert("QT_QPA_PLATFORM", "wayland");
  env.insert("WAYLAND_DISPLAY", kSocketName);
  env.insert("WAYLAND_DEBUG", "1");
  ForDisplayProcess(env);
  // A launcher's token: the first show asks with it where the compositor offers activation (this
  // Weston does not), and the start must not stumble over it where it does not.
  env.insert("XDG_ACTIVATION_TOKEN", "launch-token-1");
  OwnedProcess connector;
  connector.process.setProcessEnvironment(env);
  connector.process.setProcessChannelMode(QProcess::MergedChannels);
  connector.process.start(QString::fromStdString(app.string()), {});
  ASSERT_TRUE(connector.process.waitForStarted());

  // The protocol log: the toplevel gets the caption (and the version after it), and the window answers the compositor's first
  // configure, after which it is mapped.
  const QString caption = QString::fromUtf8(kWindowCaption.data(), static_cast<int>(kWindowCaption.size()));
  const QRegularExpression titled("xdg_toplevel@\\d+\\.set_title\\(\"" + QRegularExpression::escape(caption) + "[^\"]*\"\\)");
  const QRegularExpression configured("xdg_surface@\\d+\\.ack_configure\\(");
  QByteArray log;
  const bool mapped = WaitFor(connector.process, 30000, [&] {
    log += connector.process.readAll();
    const QString text = QString::fromUtf8(log);
    const auto title_at = titled.match(text);
    return title_at.hasMatch() && configured.match(text, title_at.capturedEnd()).hasMatch();
  });
  EXPECT_TRUE(mapped) << "no native toplevel with the caption; the log ends:\n"
                      << log.right(4000).toStdString();
  EXPECT_FALSE(log.contains("xcb")) << "the window went to X11";

  // The end of the session closes the native window as the user would: the settings are saved.
  connector.process.terminate();
  ASSERT_TRUE(connector.process.waitForFinished(30000));
  EXPECT_EQ(connector.process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(connector.process.exitCode(), 0) << connector.process.readAll().right(4000).toStdString();
  EXPECT_TRUE(fs::exists(dir.path() / "home" / "config" / "Brannoway Remote Connector" / "settings.json"));
}

}  // namespace
