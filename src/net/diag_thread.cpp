/*
 * Runs the monitor loop on a DiagWorker thread. Each cycle starts one ping probe per ServersList
 * target, joins them all, may ask the RDP service, and posts PrintInfo to the UI thread. PrintInfo
 * records every cycle for the chart but logs one only when the host's average exceeds
 * kDiagSlowAverageMs. It then writes a timestamp, the host line, the RDP line and the reference
 * line.
 */
#include "net/diag_thread.h"

#include <memory>
#include <utility>
#include <vector>

#include "lang/lang_strings.h"
#include "net/ping_thread.h"

TDiagThread::TDiagThread(IcmpEcho& echo, UiThread& ui, DiagLog& log, DiagCycles& cycles, LocalClock clock,
                         std::string Host, std::string reference_host, std::int32_t ping_delay_ms, RdpFallback rdp,
                         ProbeTiming timing)
    : echo_(echo),
      ui_(ui),
      log_(log),
      cycles_(cycles),
      clock_(std::move(clock)),
      FHost(std::move(Host)),
      reference_host_(std::move(reference_host)),
      ping_delay_ms_(ping_delay_ms),
      rdp_(rdp),
      timing_(std::move(timing)),
      ServersList(MakeServerList({FHost, reference_host_})),
      worker_(ui) {}

TDiagThread::~TDiagThread() = default;

void TDiagThread::Start(std::stop_token abandon, std::function<void()> on_end) {
  worker_.Start(
      std::move(abandon), [this](const std::stop_token& stop, const std::stop_token& abandon) { Execute(stop, abandon); },
      std::move(on_end));
}

void TDiagThread::Execute(const std::stop_token& stop, const std::stop_token& abandon) {
  // Both tokens are checked only between cycles, so a Terminate lets the current cycle finish and
  // report.
  while (!stop.stop_requested() && !abandon.stop_requested()) {
    std::vector<std::unique_ptr<TPingThread>> probes;
    for (std::size_t i = 0; i < ServersList.size(); ++i) {
      auto probe = std::make_unique<TPingThread>(echo_, ui_, ServersList[i].text, static_cast<std::int32_t>(i),
                                                 static_cast<std::int32_t>(FPingCount), ping_delay_ms_, timing_);
      probe->ServersList = &ServersList;
      probe->Start(abandon);
      probes.push_back(std::move(probe));
    }
    // Every probe is joined before any result is read, so a cycle never reports half its targets.
    for (auto& probe : probes) probe->WaitFor();
    // Every ping lost may only mean ICMP is dropped on the way: ask the service itself.
    const TPingValues host = probes.front()->Result();
    std::optional<TPingValues> rdp_service;
    // The RDP service is asked only when at least one ping was sent and all were lost, for example
    // 5 of 5. A cycle with 0 sent proves nothing.
    if (rdp_.probe != nullptr && host.PingCount > 0 && host.PingErrorCount == host.PingCount) {
      rdp_service = ProbeRdpService(*rdp_.probe, FHost, rdp_.port, abandon);
    }
    // An abandoning owner is going away, so nothing is posted for this cycle.
    if (abandon.stop_requested()) return;
    // rdp_service is copied into the posted closure and stored on the UI thread, so PrintInfo
    // reads it there.
    worker_.Report([this, rdp_service] {
      rdp_service_ = rdp_service;
      PrintInfo();
    });
  }
}

void TDiagThread::PrintInfo() {
  const LocalDateTime now = clock_();
  // The cycle is recorded before the log decision, so the chart gets every cycle, logged or not.
  cycles_.RecordCycle(now, ServersList);
  const std::string pattern = Str(STR_PingInfo);
  bool pingFail = false;
  for (std::size_t i = 0; i < ServersList.size(); ++i) {
    const TPingValues& v = *ServersList[i].values;
    if (i == 0) {
      // At or under the limit, the host line is skipped; pingFail stays false, so the reference is
      // skipped too. For example, 380 ms writes nothing, while 450 ms writes the timestamp, the
      // host and the reference.
      if (v.PingTime <= kDiagSlowAverageMs) continue;
      pingFail = true;
      log_.AppendLine(FormatTimestamp(now));
    } else if (!pingFail) {
      continue;
    }
    log_.AppendLine(FormatPingInfo(pattern, ServersList[i].text, static_cast<std::int32_t>(v.PingTime),
                                   static_cast<std::int32_t>(v.PingMaxTime),
                                   static_cast<std::int32_t>(v.PingErrorCount), static_cast<std::int32_t>(v.PingCount)));
    // The RDP line goes between the host's line and the reference's line.
    if (i == 0) PrintRdpService();
  }
}

// Right after the host's own line, which is always written when all its pings were lost.
void TDiagThread::PrintRdpService() {
  if (!rdp_service_) return;
  // A kNoAnswer average means the service probe got no answer.
  const bool answered = rdp_service_->PingTime != kNoAnswer;
  // The texts take the host and, when it answered, the average in ms, as the ping line does.
  log_.AppendLine(FormatPingInfo(Str(answered ? STR_RdpAnswered : STR_RdpSilent), FHost,
                                 static_cast<std::int32_t>(rdp_service_->PingTime), 0, 0, 0));
}
