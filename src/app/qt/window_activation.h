#pragma once

// Bringing the window forward with a launch's tokens: the desktop lets a window come forward only
// as the answer to something the user did, and the launch is that. The tokens come from this copy's
// own start (taken out of the environment before any thread ran) or from a later copy's request;
// the environment is never touched here. Where the window still cannot be raised, it asks for
// attention instead.

#include <functional>
#include <string>

#include "app/instance/activation_request.h"

class QWidget;

// How long the window may take to become active before it asks for attention.
inline constexpr int kAttentionDelayMs = 1000;

// Asks for the window's activation with a Wayland activation token (empty: none). By default the
// token goes to the compositor with the window's surface, and without one (or off Wayland) the
// window's activateWindow asks.
using ActivateWith = std::function<void(const std::string& token)>;

// Restores `window` if minimised, shows and raises it, then asks to be activated with the request's
// tokens: on X11 the window carries the startup id and the launch is reported complete.
void ActivateForRequest(QWidget& window, const instance::ActivationRequest& request, const ActivateWith& activate = {});

// This copy's own launch, at the window's first show (`show` shows it): with an X11 startup id the
// window carries it when it maps and the launch is then reported complete, so the launcher's busy
// pointer stops; with a Wayland token the window asks once to be activated with it, so that
// compositors which give the keyboard only on a token give it to the new window. Without either,
// it is only shown.
void ShowForLaunch(QWidget& window, const instance::ActivationRequest& launch, const std::function<void()>& show,
                   const ActivateWith& activate = {});
