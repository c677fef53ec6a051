#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>

// Widgets need an application object; without a display they draw off screen.
int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
