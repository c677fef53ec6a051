// Bringing the window forward for a later copy: the launch's token is in place while the window asks
// to be activated, and gone afterwards.
#include "app/qt/window_activation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <QTest>
#include <QWidget>

#include "common/environment.h"

namespace {

TEST(WindowActivation, TheLaunchTokenIsInPlaceWhileTheWindowAsksToBeActivated) {
  const struct {
    const char* what;
    instance::ActivationRequest request;
    std::optional<std::string> seen;
  } cases[] = {
      {"a Wayland launch", {"token-1", ""}, "token-1"},
      {"an X11 launch", {"", "launcher_TIME1"}, std::nullopt},
      {"no launch tokens", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QWidget window;
    window.showMinimized();
    std::optional<std::string> seen;
    bool activated = false;
    ActivateForRequest(window, c.request, [&] {
      activated = true;
      seen = env::Get("XDG_ACTIVATION_TOKEN");
      EXPECT_TRUE(window.isVisible()) << "shown before it asks";
      EXPECT_FALSE(window.isMinimized());
    });
    EXPECT_TRUE(activated);
    EXPECT_EQ(seen, c.seen);
    EXPECT_EQ(env::Get("XDG_ACTIVATION_TOKEN"), std::nullopt) << "no child inherits it";
  }
}

}  // namespace
