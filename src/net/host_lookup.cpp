#include "net/host_lookup.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

std::atomic<std::size_t> in_flight{0};

// What the caller and the worker share; whichever of them lets go last frees it.
struct PendingLookup {
  std::mutex mutex;
  std::condition_variable_any done_changed;
  bool done = false;
  std::optional<SocketAddress> result;
};

void RunLookup(const std::shared_ptr<PendingLookup>& pending, const HostResolver& resolve, const std::string& host) {
  std::optional<SocketAddress> result;
  try {
    result = resolve(host);
  } catch (...) {
    result.reset();
  }
  {
    std::lock_guard lock(pending->mutex);
    pending->result = result;
    pending->done = true;
  }
  pending->done_changed.notify_all();
}

}  // namespace

std::size_t LookupsInFlight() { return in_flight.load(); }

std::optional<SocketAddress> LookupHost(const HostResolver& resolve, const std::string& host,
                                        std::chrono::milliseconds limit, std::stop_token stop) {
  if (host.empty()) return std::nullopt;
  if (auto numeric = NumericAddress(host)) return numeric;
  if (stop.stop_requested() || !resolve) return std::nullopt;
  if (in_flight.fetch_add(1) >= kMaxLookupsInFlight) {
    --in_flight;
    return std::nullopt;
  }
  auto pending = std::make_shared<PendingLookup>();
  try {
    std::thread([pending, resolve, host] {
      RunLookup(pending, resolve, host);
      --in_flight;
    }).detach();
  } catch (...) {
    --in_flight;
    return std::nullopt;
  }
  std::unique_lock lock(pending->mutex);
  pending->done_changed.wait_for(lock, stop, limit, [&] { return pending->done; });
  if (!pending->done) return std::nullopt;
  return pending->result;
}
