#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>

// Sleeps until the given time or until a stop is requested; returns false when stopped.
inline bool SleepUntilUnlessStopped(std::chrono::steady_clock::time_point until, const std::stop_token& stop) {
  std::mutex m;
  std::condition_variable_any cv;
  std::unique_lock lock(m);
  return !cv.wait_until(lock, stop, until, [] { return false; }) && !stop.stop_requested();
}

// Sleeps for the given time or until a stop is requested; returns false when stopped.
inline bool SleepUnlessStopped(std::chrono::milliseconds d, const std::stop_token& stop) {
  return SleepUntilUnlessStopped(std::chrono::steady_clock::now() + d, stop);
}
