#include "app/instance_rule.h"

std::optional<int> EndIfAnotherCopyRuns(InstanceRendezvous& rendezvous) {
  if (rendezvous.Claim()) return std::nullopt;
  // Whether or not the first copy answers, this one ends quietly.
  rendezvous.ActivateRunningCopy(kActivateTimeoutMs);
  return 0;
}
