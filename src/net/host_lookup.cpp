/*
 * Lookup answers numeric addresses at once. Otherwise, under the mutex, it finds or creates one
 * Entry per name and starts a detached resolver thread for a new entry. It then waits on the
 * condition variable until the entry is done, the limit passes or a stop arrives. Workers hold
 * State through a shared_ptr, so a table destroyed mid-lookup still leaves them somewhere to
 * Finish into. Finished entries are swept lazily at each Lookup once their kept_until has passed.
 */
#include "net/host_lookup.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace {

// This counter spans every table in the process, unlike in_flight, which counts per table.
std::atomic<std::size_t> running{0};

}  // namespace

// What the table and its lookup workers share; whichever of them lets go last frees it.
struct HostLookups::State {
  struct Entry {
    bool done = false;
    std::optional<SocketAddress> result;
    LookupKeeping::Clock::time_point kept_until{};
  };

  State(HostResolver r, LookupKeeping k) : resolve(std::move(r)), keeping(std::move(k)) {}

  // Finished lookups past their time go; running ones stay, whoever waits for them.
  void ForgetExpired() {
    const auto now = keeping.now();
    // Running entries stay even with no waiter, so a later caller joins them instead of starting
    // another lookup.
    std::erase_if(names, [&](const auto& name) { return name.second->done && now >= name.second->kept_until; });
  }

  void Finish(const std::shared_ptr<Entry>& entry, std::optional<SocketAddress> result) {
    {
      std::lock_guard lock(mutex);
      // With the defaults, an answer is kept for 60 s and a failure for 10 s, counted from when
      // the lookup finished.
      entry->kept_until = keeping.now() + (result ? keeping.answer : keeping.failure);
      entry->result = std::move(result);
      entry->done = true;
      --in_flight;
    }
    // The notify comes after unlocking; each waiter rechecks done under the lock.
    changed.notify_all();
  }

  const HostResolver resolve;
  const LookupKeeping keeping;
  std::mutex mutex;
  std::condition_variable_any changed;
  std::map<std::string, std::shared_ptr<Entry>> names;
  std::size_t in_flight = 0;
};

HostLookups::HostLookups(HostResolver resolve, LookupKeeping keeping)
    : state_(std::make_shared<State>(std::move(resolve), std::move(keeping))) {}

HostLookups::~HostLookups() = default;

std::size_t HostLookups::NamesInFlight() const {
  std::lock_guard lock(state_->mutex);
  return state_->in_flight;
}

std::optional<SocketAddress> HostLookups::Lookup(const std::string& host, std::chrono::milliseconds limit,
                                                 std::stop_token stop) {
  if (host.empty()) return std::nullopt;
  if (auto numeric = NumericAddress(host)) return numeric;
  if (stop.stop_requested() || !state_->resolve) return std::nullopt;
  std::unique_lock lock(state_->mutex);
  state_->ForgetExpired();
  // operator[] inserts an empty slot for a new name, which is why each failure path below erases
  // it.
  std::shared_ptr<State::Entry>& slot = state_->names[host];
  if (!slot) {
    if (state_->in_flight >= kMaxLookupsInFlight) {
      state_->names.erase(host);
      return std::nullopt;
    }
    slot = std::make_shared<State::Entry>();
    try {
      // The counter is raised before the thread exists, so the worker's decrement can never run
      // first.
      ++running;
      std::thread([state = state_, entry = slot, host] {
        std::optional<SocketAddress> result;
        try {
          result = state->resolve(host);
        } catch (...) {
          result.reset();
        }
        state->Finish(entry, std::move(result));
        --running;
      }).detach();
      // This runs only after the thread was created, so a throw from std::thread leaves in_flight
      // unchanged.
      ++state_->in_flight;
    } catch (...) {
      --running;
      state_->names.erase(host);
      return std::nullopt;
    }
  }
  const std::shared_ptr<State::Entry> entry = slot;
  // The stop token ends the wait early. The local entry copy stays valid even if another caller's
  // ForgetExpired removes it from the map.
  state_->changed.wait_for(lock, stop, limit, [&] { return entry->done; });
  if (!entry->done) return std::nullopt;
  return entry->result;
}

std::shared_ptr<HostLookups> SystemHostLookups() {
  static const auto table = std::make_shared<HostLookups>(ResolveWithSystem);
  return table;
}

std::size_t LookupsInFlight() { return running.load(); }
