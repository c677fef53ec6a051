// The leak checking of our processes on a real display server: a library that is loaded and unloaded
// again, as EGL loads and unloads a graphics driver, cannot fail it with what it held, while a block
// that nothing points to any more is still a leak. The real program, with a stand-in driver.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include "app/instance/local_rendezvous.h"
#include "display_process.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

TEST(DisplayProcess, AnUnloadedLibraryCannotFailTheLeakCheckAndALostBlockStillDoes) {
  struct Case {
    const char* name;
    const char* holds;  // the stand-in keeps its block (as a driver keeps its state) or drops it
    bool leak_reported;
  };
  const Case cases[] = {{"held by the unloaded library", "1", false}, {"lost", "0", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path app = dir.path() / "app" / "brannoway-connector";
    const fs::path runtime = dir.path() / "run";
    fs::create_directories(app.parent_path());
    fs::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    fs::copy_file(CONNECTOR_PATH, app);
    fs::copy_file(LOCAL_CONFIG_PATH, app.parent_path() / "connector.json");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString home = QString::fromStdString((dir.path() / "home").string());
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("LD_PRELOAD", UNLOAD_MODULE_PATH);
    env.insert("LEAKY_MODULE", LEAKY_MODULE_PATH);
    env.insert("LEAKY_MODULE_HOLDS", c.holds);
    ForDisplayProcess(env);

    QProcess connector;
    connector.setProcessEnvironment(env);
    connector.start(QString::fromStdString(app.string()), {});
    ASSERT_TRUE(connector.waitForStarted());
    // Up and answering later copies: the window runs.
    instance::LocalRendezvous probe(app, runtime);
    QElapsedTimer clock;
    clock.start();
    bool answers = false;
    while (!answers && connector.state() == QProcess::Running && clock.elapsed() < 60000) {
      answers = probe.ActivateRunningCopy(instance::ActivationRequest{}, 250);
      QCoreApplication::processEvents();
    }
    ASSERT_TRUE(answers) << connector.readAllStandardError().toStdString();
    connector.terminate();
    ASSERT_TRUE(connector.waitForFinished(60000));
    const std::string errors = connector.readAllStandardError().toStdString();
    EXPECT_EQ(connector.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(errors.find("LeakSanitizer") != std::string::npos, c.leak_reported) << errors;
    EXPECT_EQ(connector.exitCode() != 0, c.leak_reported) << errors;
  }
}

}  // namespace
