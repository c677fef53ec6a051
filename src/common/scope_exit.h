#pragma once

// Runs a function when the scope ends, however it ends: clean-up that must happen whatever the
// code before it does, a throw included. The function may run while an exception unwinds, so it
// must not throw.

#include <utility>

template <typename Fn>
class ScopeExit {
 public:
  explicit ScopeExit(Fn fn) : fn_(std::move(fn)) {}
  ~ScopeExit() { fn_(); }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

 private:
  Fn fn_;
};
