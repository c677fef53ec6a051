#pragma once

// An exception never unwinds through the system's frames between a window procedure and the
// message loop: the procedure catches it, and the program's own loop throws it again once the
// system has returned to it.

#include <windows.h>

#include <exception>

namespace proc_guard {

// Keeps the first exception caught on this thread until RethrowCaught.
void Keep(std::exception_ptr error) noexcept;
// Throws the kept exception, if any, in the caller's frame.
void RethrowCaught();

template <typename Fn>
LRESULT Run(Fn&& fn, LRESULT failed = 0) noexcept {
  try {
    return fn();
  } catch (...) {
    Keep(std::current_exception());
    return failed;
  }
}

}  // namespace proc_guard
