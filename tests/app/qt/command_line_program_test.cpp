// The real program's command line, typed in a terminal without any display: --help, --version and a
// mistyped option answer on the right stream with the right exit code, and leave nothing behind: no
// settings, no lock of the single instance, no request to a copy that runs. Qt's own options still
// reach Qt.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include "app/instance/local_rendezvous.h"
#include "app/qt/qt_descriptor_watch.h"
#include "build_version.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class CommandLineProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(App().parent_path());
    fs::copy_file(CONNECTOR_PATH, App());
    fs::copy_file(LOCAL_CONFIG_PATH, App().parent_path() / "connector.json");
    fs::create_directories(Runtime());
    ::chmod(Runtime().c_str(), 0700);
  }

  fs::path App() const { return dir_.path() / "app" / "brannoway-connector"; }
  fs::path Runtime() const { return dir_.path() / "run"; }
  fs::path Home() const { return dir_.path() / "home"; }

  // No display of any kind: Qt would end the program at once if it got that far.
  QProcessEnvironment Environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM"}) env.remove(name);
    const QString home = QString::fromStdString(Home().string());
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(Runtime().string()));
    env.insert("LC_ALL", "C.UTF-8");
    return env;
  }

  struct Ended {
    int exit_code = -1;
    std::string out, err;
  };

  // Runs the program to its end while this process keeps serving its own events.
  Ended Run(const QStringList& args, const QString& output_file = {}) {
    QProcess program;
    program.setProcessEnvironment(Environment());
    if (!output_file.isEmpty()) program.setStandardOutputFile(output_file);
    program.start(QString::fromStdString(App().string()), args);
    EXPECT_TRUE(program.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    while (program.state() != QProcess::NotRunning && clock.elapsed() < 60000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << program.readAllStandardError().toStdString();
    return {program.exitCode(), program.readAllStandardOutput().toStdString(),
            program.readAllStandardError().toStdString()};
  }

  TempDir dir_;
};

TEST_F(CommandLineProgramTest, HelpVersionAndAMistypedOptionAnswerWithoutADisplayAndLeaveNothing) {
  struct Case {
    QStringList args;
    int exit_code;
    std::string out_starts, err_starts;  // empty: the stream stays empty
    std::string err_names;
  };
  const Case cases[] = {
      {{"--help"}, 0, "Usage: brannoway-connector ", "", ""},
      {{"--version"}, 0, "Brannoway Remote Connector " CONNECTOR_VERSION_TEXT "\n", "", ""},
      {{"-platform", "offscreen", "--no-such-option"}, 2, "", "brannoway-connector: ", "'--no-such-option'"},
  };
  for (const bool copy_runs : {false, true}) {
    // This process plays a copy that runs: a program that went on to start would ask it to come forward.
    QtDescriptorWatch watch;
    instance::LocalRendezvous first(App(), Runtime());
    int requests = 0;
    if (copy_runs) {
      ASSERT_TRUE(first.Claim());
      first.Answer(watch, [&](const instance::ActivationRequest&) { ++requests; });
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(c.args.join(' ').toStdString() + (copy_runs ? ", a copy runs" : ", alone"));
      const Ended ended = Run(c.args);
      EXPECT_EQ(ended.exit_code, c.exit_code) << ended.err;
      EXPECT_EQ(ended.out.empty(), c.out_starts.empty()) << ended.out;
      EXPECT_TRUE(ended.out.starts_with(c.out_starts)) << ended.out;
      EXPECT_EQ(ended.err.empty(), c.err_starts.empty()) << ended.err;
      EXPECT_TRUE(ended.err.starts_with(c.err_starts)) << ended.err;
      if (!c.err_names.empty()) {
        // One line naming the option, then the hint.
        EXPECT_NE(ended.err.substr(0, ended.err.find('\n')).find(c.err_names), std::string::npos) << ended.err;
        EXPECT_NE(ended.err.find("\nTry 'brannoway-connector --help'"), std::string::npos) << ended.err;
      }
      EXPECT_FALSE(fs::exists(Home())) << "a setting or folder was written";
      if (!copy_runs) EXPECT_TRUE(fs::is_empty(Runtime())) << "the single instance's lock was taken";
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(requests, 0) << "the running copy was asked to come forward";
    if (copy_runs) first.Release();
  }
}

// The answer is written or the exit code says it was not.
TEST_F(CommandLineProgramTest, HelpThatCannotBeWrittenIsAFailure) {
  EXPECT_EQ(Run({"--help"}, "/dev/full").exit_code, 1);
}

// Qt's own options pass the command line and reach Qt: here they give the window a screen where
// there is no display, and the program runs and ends as always.
TEST_F(CommandLineProgramTest, QtsOwnOptionsStillReachQt) {
  for (const QStringList& args : {QStringList{"-platform", "offscreen"}, QStringList{"--platform", "offscreen"}}) {
    SCOPED_TRACE(args.join(' ').toStdString());
    QProcess program;
    program.setProcessEnvironment(Environment());
    program.start(QString::fromStdString(App().string()), args);
    ASSERT_TRUE(program.waitForStarted());
    instance::LocalRendezvous probe(App(), Runtime());
    QElapsedTimer clock;
    clock.start();
    bool answers = false;
    while (!answers && program.state() == QProcess::Running && clock.elapsed() < 60000) {
      answers = probe.ActivateRunningCopy(instance::ActivationRequest{}, 250);
      QCoreApplication::processEvents();
    }
    ASSERT_TRUE(answers) << program.readAllStandardError().toStdString();
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_TRUE(fs::exists(Home() / "config" / "Brannoway Remote Connector" / "settings.json"));
    fs::remove_all(Home());
  }
}

}  // namespace
