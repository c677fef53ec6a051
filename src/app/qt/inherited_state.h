#pragma once

// What a launcher hands the connector's process, made sound once. Call it as the first statement
// of main, before any thread starts:
// - SIGCHLD goes back to its default. A launcher, a terminal multiplexer or a service manager may
//   start the connector with it ignored, which exec keeps; the kernel then reaps every client
//   itself and no client's exit status is ever seen.
// - The launcher's activation token and startup id leave the environment, once; they are for this
//   copy's window (or the first copy's) and are returned for it. From then on the environment never
//   changes: other threads read it (name lookups, libcurl's proxy settings), and no client inherits
//   the tokens.

#include "app/instance/activation_request.h"

instance::ActivationRequest SettleInheritedState();
