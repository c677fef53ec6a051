#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <QApplication>

#include "x_display.h"

// A private X server without a window manager for the screenshots and the kiosk session.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const pid_t xvfb = xdisplay::StartXvfb();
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
  xdisplay::Stop(xvfb);
  return result;
}
