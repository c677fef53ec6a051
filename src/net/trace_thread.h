#pragma once

#include <chrono>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "common/ui_thread.h"
#include "net/diag_view.h"
#include "net/diag_worker.h"
#include "net/local_time.h"

// Traces the route to a host and returns the trace's lines (see TraceRouteHost).
using RouteTracer = std::function<std::string(const std::string& host, std::stop_token stop)>;

// The route is the list of hop addresses of a trace: the text before each line's first blank.
std::vector<std::string> HopAddresses(const std::string& trace);

// The route watcher: traces the route to the host at once and then after every wait of
// `wait_steps` × `wait_step` (600 × 1 s), keeps the first route in TraceList as the reference,
// and logs a block whenever a later route differs from it. A trace that fails is followed by the
// same wait, so a watcher whose work fails at once never spins.
//
// TraceList belongs to the watcher while it runs; the UI thread is handed copies of the routes.
class TTraceThread {
 public:
  TTraceThread(UiThread& ui, DiagLog& log, LocalClock clock, std::string Host, std::vector<std::string>& TraceList,
               RouteTracer tracer, std::chrono::milliseconds wait_step = std::chrono::seconds(1), int wait_steps = 600);
  ~TTraceThread();

  void Start(std::stop_token abandon, std::function<void()> on_end);
  void Terminate() { worker_.Terminate(); }
  void WaitFor() { worker_.WaitFor(); }
  bool Finished() const { return worker_.Finished(); }

 private:
  // What PrintInfo writes: the change's message, the new route and the reference.
  struct RouteChange {
    std::string message;
    std::vector<std::string> route;
    std::vector<std::string> reference;
  };

  void Execute(const std::stop_token& stop, const std::stop_token& abandon);
  void TraceOnce(const std::stop_token& any);
  void PrintInfo(const RouteChange& change);

  DiagLog& log_;
  LocalClock clock_;
  std::string FHost;
  std::string FTraceRoute;
  std::string FTraceMsg;
  std::vector<std::string> FTraceList;
  std::vector<std::string>& TraceList;
  RouteTracer tracer_;
  std::chrono::milliseconds wait_step_;
  int wait_steps_;
  DiagWorker worker_;  // last: its thread ends before the state it uses goes
};
