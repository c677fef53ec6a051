#pragma once

// Asking a Wayland compositor to activate the window with a launch's token, through the
// xdg-activation protocol on the window's own surface. Qt 6.4 takes such a token only from the
// environment, which the connector never changes once it runs (other threads read it).

#include <string>

class QWidget;

// False when the window does not run on Wayland, or the compositor does not offer activation.
bool ActivateWaylandWindow(QWidget& window, const std::string& token);
