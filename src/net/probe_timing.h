#pragma once

#include <chrono>
#include <functional>
#include <stop_token>

#include "net/stop_sleep.h"

// How a ping probe spends its time: the clock it reads and the sleep it takes, which a stop request
// ends at once. Tests put in their own, so paced probes need not take real time.
struct ProbeTiming {
  using Clock = std::chrono::steady_clock;
  std::function<Clock::time_point()> now = [] { return Clock::now(); };
  std::function<void(Clock::time_point until, const std::stop_token& stop)> sleep_until =
      [](Clock::time_point until, const std::stop_token& stop) { SleepUntilUnlessStopped(until, stop); };
};
