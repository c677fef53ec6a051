#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

#include "common/ui_thread.h"
#include "net/diag_view.h"
#include "net/diag_worker.h"
#include "net/icmp_echo.h"
#include "net/local_time.h"
#include "net/probe_timing.h"
#include "net/rdp_probe.h"
#include "net/server_list.h"

inline constexpr std::uint32_t kDiagPingCount = 5;
inline constexpr std::int32_t kDiagPingDelayMs = 1000;
inline constexpr std::uint32_t kDiagSlowAverageMs = 400;

// The diagnostics monitor: pings the watched host and the reference address in back-to-back
// cycles, records every cycle for the page's chart, and logs a cycle when the host's average is
// above 400 ms. With an RDP fallback, a cycle in which every ping to the host was lost also asks the
// host's RDP service and logs whether it answers. A stop request ends the loop after the cycle in
// progress; `abandon` (an owner going away) also cuts the cycle short. Each cycle's lines are posted
// to the UI thread after its probes' results, so they are written before a later stop's line.
class TDiagThread {
 public:
  TDiagThread(IcmpEcho& echo, UiThread& ui, DiagLog& log, DiagCycles& cycles, LocalClock clock, std::string Host,
              std::string reference_host, std::int32_t ping_delay_ms = kDiagPingDelayMs, RdpFallback rdp = {},
              ProbeTiming timing = {});
  ~TDiagThread();

  // `on_end` is posted to the UI thread when the thread body has ended.
  void Start(std::stop_token abandon, std::function<void()> on_end);
  void Terminate() { worker_.Terminate(); }
  void WaitFor() { worker_.WaitFor(); }
  bool Finished() const { return worker_.Finished(); }

  // Records the cycle and writes its lines (UI thread). Public so both can be checked directly.
  void PrintInfo();
  ServerList& Servers() { return ServersList; }
  // The watched host's RDP service as the cycle found it; empty when it was not asked. UI thread.
  std::optional<TPingValues>& RdpService() { return rdp_service_; }

 private:
  void Execute(const std::stop_token& stop, const std::stop_token& abandon);
  void PrintRdpService();

  IcmpEcho& echo_;
  UiThread& ui_;
  DiagLog& log_;
  DiagCycles& cycles_;
  LocalClock clock_;
  std::string FHost;
  std::string reference_host_;
  std::uint32_t FPingCount = kDiagPingCount;
  std::int32_t ping_delay_ms_;
  RdpFallback rdp_;
  ProbeTiming timing_;
  ServerList ServersList;  // the texts stay as made; the records are written on the UI thread
  std::optional<TPingValues> rdp_service_;
  DiagWorker worker_;  // last: its thread ends before the state it uses goes
};
