#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/ui_thread.h"
#include "net/diag_thread.h"
#include "net/diag_view.h"
#include "net/icmp_echo.h"
#include "net/local_time.h"
#include "net/probe_timing.h"
#include "net/server_selection.h"
#include "net/trace_thread.h"

// Paces of the diagnostics workers; tests shorten them.
struct DiagPacing {
  std::int32_t ping_delay_ms = kDiagPingDelayMs;
  std::chrono::milliseconds trace_wait_step = std::chrono::seconds(1);
  int trace_wait_steps = 600;
  ProbeTiming probe;
};

// The start/stop command of the diagnostics page and the two workers it runs (DiagTh, TraceTh).
// UI thread only. Nothing here blocks the UI thread: the host is chosen by a selection that
// completes later, and a stop finishes when both workers have reported their end.
class DiagController {
 public:
  // Starts a choice of host; the completion runs on the UI thread (an empty host is a failure).
  using SelectHost = std::function<void(ServerSelection::Completion)>;

  DiagController(UiThread& ui, IcmpEcho& echo, DiagLog& log, DiagCycles& cycles, DiagButton& button, SelectHost select,
                 std::string reference_host, RouteTracer tracer, LocalClock clock = LocalNow, DiagPacing pacing = {},
                 RdpFallback rdp = {});
  // Stops both workers at once, their pending hand-offs dropped, and joins them (window close).
  ~DiagController();

  void bDiagClick();

  bool WorkersExist() const { return DiagTh != nullptr || TraceTh != nullptr; }
  // The reference route; emptied at each start.
  const std::vector<std::string>& Trace() const { return TraceList; }

 private:
  void OnHost(std::optional<std::string> host);
  void OnWorkerEnded();
  void FinishStop();
  std::function<void()> Guarded(std::function<void()> fn);

  UiThread& ui_;
  IcmpEcho& echo_;
  DiagLog& log_;
  DiagCycles& cycles_;
  DiagButton& button_;
  SelectHost select_;
  std::string reference_host_;
  RouteTracer tracer_;
  LocalClock clock_;
  DiagPacing pacing_;
  RdpFallback rdp_;

  std::unique_ptr<TDiagThread> DiagTh;
  std::unique_ptr<TTraceThread> TraceTh;
  std::vector<std::string> TraceList;
  std::stop_source abandon_;
  bool stopping_ = false;
  std::uint64_t start_generation_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
