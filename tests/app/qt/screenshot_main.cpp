#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <QApplication>

extern char** environ;

namespace {

// A private X server for the screenshots; its -displayfd tells which display it took.
pid_t StartXvfb() {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  std::string fd = std::to_string(fds[1]);
  char* argv[] = {const_cast<char*>("Xvfb"), const_cast<char*>("-displayfd"), fd.data(), const_cast<char*>("-screen"),
                  const_cast<char*>("0"), const_cast<char*>("800x600x24"), const_cast<char*>("-nolisten"),
                  const_cast<char*>("tcp"), nullptr};
  pid_t pid = 0;
  if (::posix_spawnp(&pid, "Xvfb", nullptr, nullptr, argv, environ) != 0) return -1;
  ::close(fds[1]);
  std::string display;
  char c;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') display += c;
  ::close(fds[0]);
  if (display.empty()) return -1;
  ::setenv("DISPLAY", (":" + display).c_str(), 1);
  return pid;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const pid_t xvfb = StartXvfb();
  if (xvfb < 0) {
    std::fputs("Xvfb could not be started\n", stderr);
    return 1;
  }
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  int result;
  {
    QApplication app(argc, argv);
    result = RUN_ALL_TESTS();
  }
  ::kill(xvfb, SIGTERM);
  ::waitpid(xvfb, nullptr, 0);
  return result;
}
