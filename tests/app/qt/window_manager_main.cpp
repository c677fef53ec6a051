#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <QApplication>

#include "x_display.h"

// A private X server with a window manager (openbox), as a desktop user meets the window.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const pid_t xvfb = xdisplay::StartXvfb();
  const pid_t openbox = xvfb < 0 ? -1 : xdisplay::StartOpenbox();
  if (openbox < 0) {
    std::fputs("Xvfb with openbox could not be started\n", stderr);
    xdisplay::Stop(xvfb);
    return 1;
  }
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  int result;
  {
    QApplication app(argc, argv);
    result = RUN_ALL_TESTS();
  }
  xdisplay::Stop(openbox);
  xdisplay::Stop(xvfb);
  return result;
}
