#pragma once

// The desktop session a copy of the connector runs in, as part of the single-instance key, so that
// another session of the same user (a second graphical log-in) gets its own window.

#include <string>
#include <string_view>

namespace instance {

// "session:" + XDG_SESSION_ID, else "display:" + WAYLAND_DISPLAY or DISPLAY; empty when none is set.
std::string SessionOfEnvironment();

// A short name-safe tag for a session text (12 hex digits), the same for the same text.
std::string SessionTag(std::string_view session);

}  // namespace instance
