#pragma once

// One copy of the connector per user session and executable path, letter case ignored. A front end
// provides the place where copies meet; the rule itself is the same everywhere.

#include <optional>

class InstanceRendezvous {
 public:
  virtual ~InstanceRendezvous() = default;
  // True for the first copy, which from then on answers later ones. May be tried again.
  virtual bool Claim() = 0;
  // Asks the running copy to restore its window and bring it to the front; true when it confirmed.
  virtual bool ActivateRunningCopy(int timeout_ms) = 0;
};

inline constexpr int kActivateTimeoutMs = 3000;
// One request's share of that time: between requests the rendezvous is claimed again, so a copy
// that is just closing hands over within one slice.
inline constexpr int kActivateSliceMs = 250;

// Called before anything else: a later copy brings the first one forward and must end at once
// with the returned code, without reading or writing any setting. A copy that gets no answer
// (the first one is closing, or hangs) claims the rendezvous again and runs when it is free; when
// the time runs out it runs anyway, as a start must never end silently.
std::optional<int> EndIfAnotherCopyRuns(InstanceRendezvous& rendezvous, int timeout_ms = kActivateTimeoutMs);
