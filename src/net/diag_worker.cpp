/*
 * Runs a worker body on a jthread at lowered priority and turns its reports into posts that run
 * only while the worker object lives.
 */
#include "net/diag_worker.h"

#include <utility>

#include "net/thread_priority.h"

void DiagWorker::Start(std::stop_token abandon, Body body, std::function<void()> on_end) {
  thread_ = std::jthread([this, abandon, body = std::move(body), on_end = std::move(on_end)](std::stop_token stop) {
    LowerThisThreadPriority();
    try {
      body(stop, abandon);
    } catch (...) {
      // A failed worker ends quietly; the stop command still collects it.
    }
    // Set before on_end is posted, so OnWorkerEnded sees Finished() as true when the end arrives.
    finished_ = true;
    try {
      if (on_end) ui_.Post(on_end);
    } catch (...) {
    }
  });
}

void DiagWorker::WaitFor() {
  if (thread_.joinable()) thread_.join();
}

void DiagWorker::Report(std::function<void()> fn) {
  ui_.Post([alive = std::weak_ptr<bool>(alive_), fn = std::move(fn)] {
    if (alive.lock()) fn();
  });
}
