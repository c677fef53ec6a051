#pragma once

// Winsock held for as long as this lives. Winsock loads at its first use, so a session that finds
// it missing is simply not `ok`, and the caller ends in its neutral result.

#include <winsock2.h>

#include "common/delay_load_win.h"

struct WinsockSession {
  WinsockSession() { ok = SystemDllLoaded(L"ws2_32.dll") && WSAStartup(MAKEWORD(2, 2), &data) == 0; }
  ~WinsockSession() {
    if (ok) WSACleanup();
  }
  WinsockSession(const WinsockSession&) = delete;
  WinsockSession& operator=(const WinsockSession&) = delete;

  WSADATA data{};
  bool ok = false;
};
