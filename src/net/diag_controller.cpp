/*
 * Runs the diagnostics start/stop command. A click either begins a host selection, whose
 * completion starts the monitor and the route worker on that host, or asks both workers to stop.
 * The button's tag holds the state (1 running). stopping_ marks a stop that is waiting for its
 * workers, and start_generation_ makes a late selection completion do nothing. Each worker's end
 * is posted back through Guarded, and the stopped line is written only once both workers report
 * Finished. The destructor signals abandon_ instead, so the workers cut their cycle short, and
 * then joins them.
 */
#include "net/diag_controller.h"

#include <utility>

#include "lang/lang_strings.h"

DiagController::DiagController(UiThread& ui, IcmpEcho& echo, DiagLog& log, DiagCycles& cycles, DiagButton& button,
                               SelectHost select,
                               std::string reference_host, RouteTracer tracer, LocalClock clock, DiagPacing pacing,
                               RdpFallback rdp)
    : ui_(ui),
      echo_(echo),
      log_(log),
      cycles_(cycles),
      button_(button),
      select_(std::move(select)),
      reference_host_(std::move(reference_host)),
      tracer_(std::move(tracer)),
      clock_(std::move(clock)),
      pacing_(pacing),
      rdp_(rdp) {}

DiagController::~DiagController() {
  // abandon_ is requested first so that bodies leave mid-cycle. Both workers are signalled before
  // either is joined, so they wind down together rather than one after the other.
  abandon_.request_stop();
  if (DiagTh) DiagTh->Terminate();
  if (TraceTh) TraceTh->Terminate();
  if (DiagTh) DiagTh->WaitFor();
  if (TraceTh) TraceTh->WaitFor();
}

// Hand-offs to this controller are posted; one that arrives after it is gone does nothing.
std::function<void()> DiagController::Guarded(std::function<void()> fn) {
  return [alive = std::weak_ptr<bool>(alive_), fn = std::move(fn)] {
    if (alive.lock()) fn();
  };
}

void DiagController::bDiagClick() {
  if (button_.Tag() != 0) {
    if (stopping_) return;
    button_.SetEnabled(false);
    ++start_generation_;  // a choice of host still running no longer starts anything
    // With no workers, for example while a host choice is still pending, the stop completes at
    // once.
    if (!WorkersExist()) {
      FinishStop();
      return;
    }
    stopping_ = true;
    if (DiagTh) DiagTh->Terminate();
    if (TraceTh) TraceTh->Terminate();
    OnWorkerEnded();  // both may have ended already
    return;
  }
  if (WorkersExist()) {
    log_.AppendLine(Str(STR_DiagAlreadyStarted));
    return;
  }
  TraceList.clear();
  cycles_.ClearCycles();
  button_.SetEnabled(false);
  button_.SetTag(1);
  log_.AppendLine(Str(STR_DiagStarted));
  button_.SetCaption(Str(STR_DiagStop));
  const std::uint64_t generation = ++start_generation_;
  std::weak_ptr<bool> alive = alive_;
  // The completion checks alive and the generation. A start takes generation 1, and a Stop click
  // raises it to 2, so a host chosen after that compares 1 with 2 and is ignored.
  select_([this, alive, generation](std::optional<std::string> host) {
    if (!alive.lock() || generation != start_generation_) return;
    OnHost(std::move(host));
  });
}

void DiagController::OnHost(std::optional<std::string> host) {
  if (!host || host->empty()) {
    // No host to watch: starting a worker for nothing would only log failures.
    log_.AppendLine(Str(STR_DiagStopped));
    button_.SetTag(0);
    button_.SetCaption(Str(STR_DiagStart));
    button_.SetEnabled(true);
    return;
  }
  // One callback is shared by both workers, so whichever ends last finds both Finished.
  const auto ended = Guarded([this] { OnWorkerEnded(); });
  DiagTh = std::make_unique<TDiagThread>(echo_, ui_, log_, cycles_, clock_, *host, reference_host_,
                                         pacing_.ping_delay_ms, rdp_, pacing_.probe);
  DiagTh->Start(abandon_.get_token(), ended);
  TraceTh = std::make_unique<TTraceThread>(ui_, log_, clock_, *host, TraceList, tracer_, pacing_.trace_wait_step,
                                           pacing_.trace_wait_steps);
  TraceTh->Start(abandon_.get_token(), ended);
  button_.SetEnabled(true);
}

void DiagController::OnWorkerEnded() {
  if (!stopping_) return;  // a monitor that failed on its own stays until the stop command
  // The first worker to end waits here; the second worker's own end post completes the stop.
  if ((DiagTh && !DiagTh->Finished()) || (TraceTh && !TraceTh->Finished())) return;
  if (DiagTh) DiagTh->WaitFor();
  DiagTh.reset();
  if (TraceTh) TraceTh->WaitFor();
  TraceTh.reset();
  stopping_ = false;
  FinishStop();
}

void DiagController::FinishStop() {
  log_.AppendLine(Str(STR_DiagStopped));
  button_.SetTag(0);
  button_.SetCaption(Str(STR_DiagStart));
  button_.SetEnabled(true);
}
