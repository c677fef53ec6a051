#pragma once

// Requests to the X11 window manager that Qt does not make itself. The startup notification of a
// launch that another copy answers: the window carries the launch's startup id, so the window
// manager may use the launch's time to let it come forward, and the launcher learns that the launch
// is complete (its busy pointer stops). Each does nothing when the window does not run on X11.

#include <string>

class QWidget;

// Sets _NET_STARTUP_ID on the window's native window.
void AdoptX11StartupId(QWidget& window, const std::string& startup_id);

// Sends the "remove" message of the startup-notification protocol for `startup_id`.
void CompleteX11Startup(QWidget& window, const std::string& startup_id);

// Sends what Qt has queued for the X server: Qt leaves a request for attention in its buffer until
// something else is sent, which for a window in the background may be much later.
void FlushX11Requests();
