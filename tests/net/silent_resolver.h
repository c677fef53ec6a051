#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "net/host_lookup.h"

// A resolver as a dead name server: every lookup blocks until the test lets them all go. The state
// is shared with the lookups, which may outlive the test object that made them.
class SilentResolver {
 public:
  ~SilentResolver() {
    Release();
    // Abandoned lookups end once released; wait for them so no test leaves threads behind.
    for (int i = 0; i < 3000 && LookupsInFlight() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  HostResolver Resolver() {
    return [state = state_](const std::string&) -> std::optional<SocketAddress> {
      std::unique_lock lock(state->mutex);
      ++state->asked;
      state->changed.notify_all();
      state->changed.wait(lock, [&] { return state->released; });
      return std::nullopt;
    };
  }

  // A table of lookups over this resolver, as the echo and the RDP probe take it.
  std::shared_ptr<HostLookups> Lookups() { return std::make_shared<HostLookups>(Resolver()); }

  void Release() {
    std::lock_guard lock(state_->mutex);
    state_->released = true;
    state_->changed.notify_all();
  }

  int Asked() {
    std::lock_guard lock(state_->mutex);
    return state_->asked;
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    int asked = 0;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};
