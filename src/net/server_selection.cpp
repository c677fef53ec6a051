#include "net/server_selection.h"

#include <vector>

#include "common/text.h"
#include "net/ping_thread.h"

namespace {

// The position of the excluded host (found ignoring case, never entry 0); 0 when it is not listed.
std::size_t FindExcluded(const ServerList& servers, const std::string& excluded) {
  for (std::size_t i = 1; i < servers.size(); ++i) {
    if (text::EqualsIgnoreCaseAscii(servers[i].text, excluded)) return i;
  }
  return 0;
}

}  // namespace

ServerList SelectionCandidates(const ServerList& servers, const std::string& excluded) {
  ServerList copy = servers;
  if (const std::size_t i = FindExcluded(servers, excluded); i > 0) copy.erase(copy.begin() + static_cast<std::ptrdiff_t>(i));
  return copy;
}

std::size_t ChooseFastest(const std::vector<TPingValues>& results) {
  if (results.empty()) return 0;
  std::size_t best = 0;
  for (std::size_t n = 1; n < results.size(); ++n) {
    if (results[n].PingTime < results[best].PingTime) best = n;
  }
  return best + 1;
}

namespace {

bool NoneAnswered(const std::vector<TPingValues>& results) {
  for (const TPingValues& v : results) {
    if (v.PingTime != kNoAnswer) return false;
  }
  return true;
}

// Where ICMP is dropped every ping is lost, yet the services may answer: measure those instead.
std::vector<TPingValues> MeasureServices(const RdpFallback& fallback, const ServerList& list,
                                         const std::stop_token& stop) {
  std::vector<std::string> hosts;
  for (std::size_t k = 1; k < list.size(); ++k) hosts.push_back(list[k].text);
  return ProbeRdpServices(*fallback.probe, hosts, fallback.port, stop);
}

// The worker's measurement: its own probes' results decide, never the shared records, which an
// overlapping selection may be writing. The report gets what decided.
std::optional<std::string> Measure(UiThread& ui, IcmpEcho& echo, const RdpFallback& fallback,
                                   const ProbeTiming& timing, const ServerList& list, const std::stop_token& stop,
                                   SelectionReport& report) {
  std::vector<std::unique_ptr<TPingThread>> probes;
  for (std::size_t k = 1; k < list.size(); ++k) {
    auto probe = std::make_unique<TPingThread>(echo, ui, list[k].text, static_cast<std::int32_t>(k),
                                               kSelectionPingCount, kSelectionPingDelayMs, timing);
    probe->ServersList = &list;
    probe->Start(stop);
    probes.push_back(std::move(probe));
  }
  std::vector<TPingValues> results;
  for (auto& probe : probes) {
    probe->WaitFor();
    results.push_back(probe->Result());
  }
  // A single host is the answer whatever it does, so it is not measured again.
  if (fallback.probe != nullptr && results.size() > 1 && NoneAnswered(results) && !stop.stop_requested()) {
    results = MeasureServices(fallback, list, stop);
    report.by_rdp_service = true;
  }
  const std::size_t best = ChooseFastest(results);
  if (best == 0) return std::nullopt;
  for (std::size_t k = 1; k < list.size() && k <= results.size(); ++k) report.measured.push_back({list[k].text, results[k - 1]});
  report.chosen = list[best].text;
  return list[best].text;
}

}  // namespace

ServerSelection::ServerSelection(UiThread& ui, IcmpEcho& echo, RdpFallback fallback, ProbeTiming timing)
    : ui_(ui), echo_(echo), fallback_(fallback), timing_(std::move(timing)) {}

ServerSelection::~ServerSelection() {
  for (auto& job : jobs_) job.thread.request_stop();
  jobs_.clear();
}

std::size_t ServerSelection::Running() const {
  std::size_t n = 0;
  for (const auto& job : jobs_) n += job.finished ? 0 : 1;
  return n;
}

void ServerSelection::Forget() {
  jobs_.remove_if([](const Job& job) { return job.finished.load(); });
}

void ServerSelection::SelectServer(const std::string& full_address, const ServerList& servers,
                                   const std::string& excluded, Completion done, Reported reported) {
  Forget();
  if (full_address != kAutoServer) {
    // An empty address is no host: nothing may be started for it.
    done(full_address.empty() ? std::nullopt : std::optional<std::string>(full_address));
    return;
  }
  ServerList list = SelectionCandidates(servers, excluded);
  if (list.size() < 2) {
    done(std::nullopt);
    return;
  }
  SelectionReport report;
  if (list.size() < servers.size()) report.skipped = servers[FindExcluded(servers, excluded)].text;
  Job& job = jobs_.emplace_back();
  job.thread = std::jthread([this, &job, list = std::move(list), done = std::move(done), reported = std::move(reported),
                             report = std::move(report), alive = std::weak_ptr<bool>(alive_)](std::stop_token stop) mutable {
    std::optional<std::string> host;
    try {
      host = Measure(ui_, echo_, fallback_, timing_, list, stop, report);
    } catch (...) {
      host.reset();
    }
    // Posted after the probes' results, so the records are written when it runs. The completion
    // may show a box whose nested loop closes the window and joins this worker: it must be gone.
    try {
      if (!stop.stop_requested()) {
        ui_.Post([alive, done = std::move(done), reported = std::move(reported), report = std::move(report),
                  host]() mutable {
          if (!alive.lock()) return;
          if (host && reported) reported(report);
          done(std::move(host));
        });
      }
    } catch (...) {
      // No memory for the hand-off: nothing completes, as after a close.
    }
    job.finished = true;
  });
}
