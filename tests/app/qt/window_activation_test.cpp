// Bringing the window forward for a later copy, and the first show after this copy's own launch:
// the window asks to be activated with the launch's token, handed to it directly; the environment
// never holds it.
#include "app/qt/window_activation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <QTest>
#include <QWidget>

#include "common/environment.h"

namespace {

TEST(WindowActivation, ARequestIsAnsweredWithItsLaunchToken) {
  const struct {
    const char* what;
    instance::ActivationRequest request;
    std::string token;
  } cases[] = {
      {"a Wayland launch", {"token-1", ""}, "token-1"},
      {"an X11 launch", {"", "launcher_TIME1"}, ""},
      {"no launch tokens", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QWidget window;
    window.showMinimized();
    std::optional<std::string> token;
    ActivateForRequest(window, c.request, [&](const std::string& with) {
      token = with;
      EXPECT_TRUE(window.isVisible()) << "shown before it asks";
      EXPECT_FALSE(window.isMinimized());
      EXPECT_EQ(env::Get("XDG_ACTIVATION_TOKEN"), std::nullopt) << "the token went through the environment";
    });
    EXPECT_EQ(token, c.token) << "asked once, with the request's token";
  }
}

// A launcher that hands this copy a token expects the new window to ask once with it; a start
// without one only shows the window.
TEST(WindowActivation, AFirstShowAsksOnceWithTheLaunchersToken) {
  const struct {
    const char* what;
    instance::ActivationRequest launch;
    int asks;
  } cases[] = {
      {"a Wayland launch", {"launch-token-7", ""}, 1},
      {"an X11 launch", {"", "launcher_TIME2"}, 0},
      {"no token", {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QWidget window;
    int asks = 0;
    bool shown_first = false;
    ShowForLaunch(window, c.launch, [&] { window.show(); }, [&](const std::string& token) {
      ++asks;
      shown_first = window.isVisible();
      EXPECT_EQ(token, c.launch.xdg_activation_token);
      EXPECT_EQ(env::Get("XDG_ACTIVATION_TOKEN"), std::nullopt) << "the token went through the environment";
    });
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(asks, c.asks);
    if (c.asks) EXPECT_TRUE(shown_first) << "asked before the window was shown";
  }
}

}  // namespace
