/*
 * Keeps one copy running: it claims the rendezvous or asks the holder to come forward, until time
 * runs out.
 */
#include "app/instance/instance_rule.h"

#include <algorithm>
#include <chrono>

std::optional<int> EndIfAnotherCopyRuns(InstanceRendezvous& rendezvous, int timeout_ms) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (rendezvous.Claim()) return std::nullopt;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return std::nullopt;
    // Each request gets at most 250 ms, so a 3000 ms budget allows about twelve claim-and-ask
    // rounds.
    if (rendezvous.ActivateRunningCopy(static_cast<int>(std::min<long long>(left, kActivateSliceMs)))) return 0;
  }
}
