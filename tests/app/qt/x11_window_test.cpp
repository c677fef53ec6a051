// The window's native window under a window manager: a fixed dialog that offers no maximise, the
// update question stays on top by itself while the main window is never rebuilt for it (a new X
// window means flicker and a new task-bar entry), and the close box is the user's own close.
#include <gtest/gtest.h>

#include <QTest>

#include "app/form/qor_form.h"
#include "app/qt/connector_window.h"
#include "app/qt/qt_form_host.h"
#include "box_watch.h"
#include "connector_fixture.h"
#include "lang/lang_strings.h"
#include "x11_watch.h"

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

// Motif hints: flags, functions, decorations; the maximise function and button are bits 0x10, 0x40.
TEST(X11Window, TheWindowOffersNoMaximise) {
  ConnectorFixture fixture;
  QtConnector& c = fixture.connector();
  c.Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&c.Window()));
  x11::RootWatcher x;
  const auto id = static_cast<xcb_window_t>(c.Window().winId());
  const auto hints = x.Words(id, "_MOTIF_WM_HINTS");
  ASSERT_GE(hints.size(), 3u);
  EXPECT_EQ(hints[1] & 0x10, 0u) << "maximise function";
  EXPECT_EQ(hints[2] & 0x40, 0u) << "maximise button";
  EXPECT_NE(hints[1] & 0x08, 0u) << "minimise function";
  EXPECT_FALSE(x.HasAtom(id, "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_MAXIMIZE_HORZ"));
  EXPECT_TRUE(x.HasAtom(id, "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_MINIMIZE"));
}

// The close box (the window manager's WM_DELETE_WINDOW) is the user's close: a password that
// "remember" cannot keep is told before the window goes. The program's own close tells nothing.
TEST(X11Window, TheUsersCloseSaysWhatRememberCannotKeep) {
  for (const bool users_close : {true, false}) {
    SCOPED_TRACE(users_close ? "the close box" : "the program's close");
    ConnectorFixture fixture;
    QtConnector& c = fixture.connector();
    c.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&c.Window()));
    c.Form().eUser.text = "anna";
    c.Form().ePassword.text = SecretText("密码");  // not in the built-in code page, windows-1251
    c.Form().cbSaveCred.checked = true;
    x11::RootWatcher x;
    const SeenBox box = AnswerBox([&] {
      if (users_close) {
        x.AskToClose(static_cast<xcb_window_t>(c.Window().winId()));
      } else {
        c.Window().close();
      }
      EXPECT_TRUE(QTest::qWaitFor([&] { return !c.Window().isVisible(); }, 10000));
    });
    EXPECT_EQ(box.shown, users_close);
    if (users_close) EXPECT_EQ(box.text.toStdString(), Str(STR_PasswordNotKept));
  }
}

}  // namespace
