#pragma once

#include <cstdint>
#include <stop_token>
#include <string>
#include <thread>

#include "common/ui_thread.h"
#include "net/icmp_echo.h"
#include "net/server_list.h"

inline constexpr std::uint32_t kPingTimeoutMs = 800;

// One probe of one host: Count echo requests, one after another, each with an 800 ms answer time
// and a pause of Delay ms after every answered one. The summary is written into the record of
// entry ItemIndex of ServersList on the UI thread (SetPingValue), and is kept in the probe too.
//
// The creator sets ServersList, calls Start, then WaitFor, and keeps the list alive until then.
// The probe ignores stop requests except one that abandons it: `abandon` cuts its pauses and
// releases its hand-off, for an owner that is going away.
class TPingThread {
 public:
  TPingThread(IcmpEcho& echo, UiThread& ui, std::string Host, std::int32_t ItemIndex, std::int32_t Count,
              std::int32_t Delay);
  ~TPingThread();
  TPingThread(const TPingThread&) = delete;
  TPingThread& operator=(const TPingThread&) = delete;

  const ServerList* ServersList = nullptr;

  void Start(std::stop_token abandon = {});
  void WaitFor();

  // The summary this probe measured; valid after WaitFor.
  TPingValues Result() const;

 private:
  void Execute(const std::stop_token& abandon);
  void SetPingValue();

  IcmpEcho& FPing;
  UiThread& ui_;
  std::string FHost;
  std::uint32_t FPingTime = 0;
  std::uint32_t FPingMaxTime = 0;
  std::uint32_t FPingCount;
  std::uint32_t FPingDelay;
  std::uint32_t FPacketSize = 0;
  std::int32_t FItemIndex;
  std::uint32_t FPingErrorCount = 0;
  std::uint32_t FTtl = 0;
  std::jthread thread_;
};
