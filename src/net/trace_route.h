#pragma once

#include <cstdint>
#include <stop_token>
#include <string>

#include "net/icmp_echo.h"

inline constexpr int kTraceMaxTtl = 29;
inline constexpr std::uint32_t kTraceHopTimeoutMs = 5000;

// Traces the route to a host with echo requests of time-to-live 1 to 29, one at a time, each
// with a 5000 ms answer time. One line per request, each ended by CR LF:
//   "<address> <ms>" for a router or the host (the host's line ends the trace),
//   "0.0.0.0 Timeout" for no answer,
//   "<address> <description>" for another error report (ends the trace).
// A stop request ends the trace early, within the echo's poll slice, with the lines so far.
std::string TraceRouteHost(IcmpEcho& echo, const std::string& host, std::stop_token stop = {});
