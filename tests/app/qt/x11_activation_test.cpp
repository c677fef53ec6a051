// Under a window manager (openbox): a later copy's startup id reaches the window and the launcher, and
// a window that is not let forward asks for attention. A second X client watches what the window
// sends to the root window and what the window manager sets on it.
#include <gtest/gtest.h>

#include <functional>

#include <QElapsedTimer>
#include <QTest>
#include <QWidget>

#include "app/qt/window_activation.h"
#include "x11_watch.h"

namespace {

// Another window of the user is in front. The request either brings the window forward or, where
// the window manager does not let it (here: the activation goes nowhere), marks it for attention.
TEST(X11Activation, TheLaunchIsAnsweredAndAWindowNotLetForwardAsksForAttention) {
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "activation refused" : "activation asked for");
    x11::RootWatcher root;
    QWidget window;
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QWidget other;
    other.resize(200, 100);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    const auto id = static_cast<xcb_window_t>(window.winId());

    const ActivateWith refuse = [](const std::string&) {};
    ActivateForRequest(window, {"", "launcher \"7\"_TIME42"}, refused ? refuse : ActivateWith());
    QElapsedTimer clock;
    clock.start();
    const auto settled = [&] { return window.isActiveWindow() || root.AsksForAttention(id); };
    while (!settled() && clock.elapsed() < 2 * kAttentionDelayMs + 5000) QTest::qWait(50);

    EXPECT_EQ(root.Property(id, "_NET_STARTUP_ID"), "launcher \"7\"_TIME42");
    EXPECT_EQ(root.StartupMessage(id), "remove: ID=\"launcher \\\"7\\\"_TIME42\"");
    EXPECT_TRUE(settled()) << "neither in front nor asking for attention";
    if (refused) {
      EXPECT_FALSE(window.isActiveWindow());
      EXPECT_TRUE(root.AsksForAttention(id));
    }
    EXPECT_EQ(window.winId(), id);
  }
}

}  // namespace
