#pragma once

#include <cstdint>
#include <stop_token>
#include <string>
#include <thread>

#include "common/ui_thread.h"
#include "net/icmp_echo.h"
#include "net/probe_timing.h"
#include "net/server_list.h"

inline constexpr std::uint32_t kPingTimeoutMs = 800;

// One probe of one host: Count echo requests, one after another, each with an 800 ms answer time
// and a pause of Delay ms after every answered one. A ping that fails sooner (no route, a refused
// send, a failed lookup, an error report) still spends the rest of its 800 ms, so a host that
// fails at once is asked no faster than one that stays silent. The summary is posted to the UI
// thread, which writes it into the record of entry ItemIndex of ServersList (SetPingValue), and
// is kept in the probe too.
//
// The creator sets ServersList, calls Start, then WaitFor. The record is shared, so it outlives
// the probe if need be. The probe ignores stop requests except one that abandons it: `abandon`
// cuts its waits short, for an owner that is going away.
class TPingThread {
 public:
  TPingThread(IcmpEcho& echo, UiThread& ui, std::string Host, std::int32_t ItemIndex, std::int32_t Count,
              std::int32_t Delay, ProbeTiming timing = {});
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
  ProbeTiming timing_;
  std::jthread thread_;
};
