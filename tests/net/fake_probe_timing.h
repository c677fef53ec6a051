#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "net/probe_timing.h"

// Probe timing that takes no real time: the clock is real, the sleeps return at once. For tests
// whose probes fail at once and would otherwise be paced to 800 ms a ping.
inline ProbeTiming QuickProbeTiming() {
  ProbeTiming t;
  t.sleep_until = [](ProbeTiming::Clock::time_point, const std::stop_token&) {};
  return t;
}

// A probe clock that moves only when the probe sleeps, and remembers each sleep's length.
class VirtualProbeClock {
 public:
  ProbeTiming Timing() {
    ProbeTiming t;
    t.now = [state = state_] {
      std::lock_guard lock(state->mutex);
      return state->now;
    };
    t.sleep_until = [state = state_](ProbeTiming::Clock::time_point until, const std::stop_token&) {
      std::lock_guard lock(state->mutex);
      state->sleeps.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(until - state->now));
      if (until > state->now) state->now = until;
    };
    return t;
  }
  std::vector<std::chrono::milliseconds> Sleeps() {
    std::lock_guard lock(state_->mutex);
    return state_->sleeps;
  }
  // Time that passes outside the sleeps, as an echo that takes a while.
  void Advance(std::chrono::milliseconds d) {
    std::lock_guard lock(state_->mutex);
    state_->now += d;
  }

 private:
  struct State {
    std::mutex mutex;
    ProbeTiming::Clock::time_point now{};
    std::vector<std::chrono::milliseconds> sleeps;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};
