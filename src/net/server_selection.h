#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/ui_thread.h"
#include "net/icmp_echo.h"
#include "net/probe_timing.h"
#include "net/rdp_probe.h"
#include "net/server_list.h"

inline constexpr const char* kAutoServer = "auto";
inline constexpr std::int32_t kSelectionPingCount = 2;
inline constexpr std::int32_t kSelectionPingDelayMs = 200;

// What one automatic choice weighed: each measured host with its result (the pings', or the RDP
// services' when they decided), the host chosen, and the excluded host it left out.
struct SelectionReport {
  struct Measured {
    std::string host;
    TPingValues values;
  };
  std::vector<Measured> measured;
  std::string chosen;
  std::optional<std::string> skipped;
  bool by_rdp_service = false;
};

// Chooses the host for a connection or for the diagnostics. The UI thread never waits here: the
// answer goes to a completion that runs on the UI thread. An empty answer means no host could be
// given, which callers must treat as a failure.
class ServerSelection {
 public:
  using Completion = std::function<void(std::optional<std::string> host)>;
  using Reported = std::function<void(const SelectionReport& report)>;

  ServerSelection(UiThread& ui, IcmpEcho& echo, RdpFallback fallback = {}, ProbeTiming timing = {});
  // Stops and joins every selection still running; their completions never run. A worker never
  // waits for its completion (it is posted), so this join never waits on the UI thread.
  ~ServerSelection();
  ServerSelection(const ServerSelection&) = delete;
  ServerSelection& operator=(const ServerSelection&) = delete;

  // UI thread only. A `full_address` other than exactly "auto" is the answer as it is (an empty
  // one is no answer), and so is
  // an automatic choice with nothing to measure (an empty answer): `done` then runs before this
  // returns. Otherwise every entry of `servers` after entry 0, except `excluded` (ignoring case),
  // is pinged in parallel; each record of `servers` receives its host's result on the UI thread,
  // and `done` later gets the host with the strictly lowest average, the earliest on a tie. When
  // no host answered a ping and there is a fallback, the hosts' RDP services are measured the same
  // way and decide instead (the records keep the pings' results). A measurement that chose a host
  // hands `reported` what it weighed on the UI thread, right before `done`.
  void SelectServer(const std::string& full_address, const ServerList& servers, const std::string& excluded,
                    Completion done, Reported reported = nullptr);

  // Selections whose workers still run.
  std::size_t Running() const;

 private:
  struct Job {
    std::jthread thread;
    std::atomic<bool> finished{false};
  };
  void Forget();

  UiThread& ui_;
  IcmpEcho& echo_;
  RdpFallback fallback_;
  ProbeTiming timing_;
  std::list<Job> jobs_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // completions posted after the end drop
};

// The list a selection measures: a copy sharing the records, without the excluded host (found
// ignoring case; entry 0, the automatic item, is never removed).
ServerList SelectionCandidates(const ServerList& servers, const std::string& excluded);

// The position (from 1) of the strictly lowest average, the earliest on a tie; 0 when none.
std::size_t ChooseFastest(const std::vector<TPingValues>& results_from_position_1);
