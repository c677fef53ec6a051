#pragma once

// The X11 startup notification of a launch that another copy answers: the window carries the
// launch's startup id, so the window manager may use the launch's time to let it come forward, and
// the launcher learns that the launch is complete (its busy pointer stops). Both do nothing when
// the window does not run on X11.

#include <string>

class QWidget;

// Sets _NET_STARTUP_ID on the window's native window.
void AdoptX11StartupId(QWidget& window, const std::string& startup_id);

// Sends the "remove" message of the startup-notification protocol for `startup_id`.
void CompleteX11Startup(QWidget& window, const std::string& startup_id);
