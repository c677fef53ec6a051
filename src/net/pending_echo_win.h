#pragma once

// An echo request the system answers later (the asynchronous IcmpSendEcho2 / Icmp6SendEcho2):
// the event it signals and the memory it writes the answer into, which must outlive the request.

#include <windows.h>
#include <iphlpapi.h>

#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

#include "net/icmp_echo.h"

struct PendingEcho {
  // `icmp` is an open ICMP handle or INVALID_HANDLE_VALUE; the answer gets room after a reply
  // header of `header_size` bytes.
  PendingEcho(HANDLE icmp, int ttl, std::size_t header_size);
  ~PendingEcho();
  PendingEcho(const PendingEcho&) = delete;
  PendingEcho& operator=(const PendingEcho&) = delete;

  bool Ready() const { return icmp != INVALID_HANDLE_VALUE && done != nullptr; }
  DWORD ReplySize() const { return static_cast<DWORD>(reply.size()); }

  HANDLE icmp;
  HANDLE done;  // manual reset; signalled on the answer or at the time-out
  char data[kEchoDataSize];
  IP_OPTION_INFORMATION opts{};
  std::vector<unsigned char> reply;
  std::function<void()> on_release;  // runs when the request is freed
};

// Waits for the answer (true) or a stop request (false), whichever comes first. After a stop the
// request still belongs to the system until its event fires: it is handed to the system's thread
// pool, which frees it then, and `pending` is left empty. The stop therefore never waits on the
// network.
bool AwaitEcho(std::unique_ptr<PendingEcho>& pending, std::stop_token stop);
