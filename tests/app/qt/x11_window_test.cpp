// The window's native window under a window manager: the update question stays on top by itself,
// and the main window is never rebuilt for it (a new X window means flicker and a new task-bar entry).
#include <gtest/gtest.h>

#include <QTest>

#include "app/qt/connector_window.h"
#include "app/qt/qt_form_host.h"
#include "box_watch.h"
#include "connector_fixture.h"

namespace {

TEST(X11Window, TheQuestionKeepsTheWindowsNativeWindow) {
  ConnectorFixture fixture;
  QtConnector& c = fixture.connector();
  c.Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&c.Window()));
  const WId native = c.Window().winId();
  c.Host().SetStayOnTop(true);
  const SeenBox question = AnswerBox([&] { c.Host().AskYesNo("A new version is available", ""); }, QMessageBox::No);
  c.Host().SetStayOnTop(false);
  ASSERT_TRUE(question.shown);
  EXPECT_TRUE(question.flags.testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(c.Window().winId(), native);
  EXPECT_TRUE(c.Window().isVisible());
}

}  // namespace
