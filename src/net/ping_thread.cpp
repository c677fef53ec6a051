#include "net/ping_thread.h"

#include <algorithm>
#include <chrono>
#include <utility>


namespace {
std::uint32_t NonNegative(std::int32_t v) { return v > 0 ? static_cast<std::uint32_t>(v) : 0; }
}  // namespace

TPingThread::TPingThread(IcmpEcho& echo, UiThread& ui, std::string Host, std::int32_t ItemIndex,
                         std::int32_t Count, std::int32_t Delay, ProbeTiming timing)
    : FPing(echo),
      ui_(ui),
      FHost(std::move(Host)),
      FPingCount(NonNegative(Count)),
      FPingDelay(NonNegative(Delay)),
      FItemIndex(ItemIndex),
      timing_(std::move(timing)) {}

TPingThread::~TPingThread() = default;

void TPingThread::Start(std::stop_token abandon) {
  thread_ = std::jthread([this, abandon] {
    try {
      Execute(abandon);
    } catch (...) {
      // Out of memory or any other surprise: the probe counts as unanswered.
      FPingTime = FPingMaxTime = FTtl = kNoAnswer;
      FPingErrorCount = FPingCount;
    }
  });
}

void TPingThread::WaitFor() {
  if (thread_.joinable()) thread_.join();
}

TPingValues TPingThread::Result() const {
  return TPingValues{FPingTime, FPingMaxTime, FPacketSize, FPingErrorCount, FPingCount, FTtl};
}

void TPingThread::Execute(const std::stop_token& abandon) {
  FPingErrorCount = 0;
  FTtl = 0;
  FPingMaxTime = 0;
  std::uint32_t success = 0;
  // An abandoned probe sends nothing more: its owner is going away and will not read it.
  for (std::uint32_t i = 0; i < FPingCount && !abandon.stop_requested(); ++i) {
    const auto sent_at = timing_.now();
    const EchoReply r = FPing.Echo(FHost, kEchoTtl, kPingTimeoutMs, abandon);
    if (r.status != EchoStatus::NoError) {
      ++FPingErrorCount;
      // Offline every ping fails at once; unpaced, the probe's owners would spin.
      const auto paced_until = sent_at + std::chrono::milliseconds(kPingTimeoutMs);
      if (timing_.now() < paced_until) timing_.sleep_until(paced_until, abandon);
      continue;
    }
    FPacketSize += kEchoDataSize;
    FPingTime += r.rtt_ms;
    FPingMaxTime = std::max(FPingMaxTime, r.rtt_ms);
    FTtl += static_cast<std::uint32_t>(kEchoTtl);
    ++success;
    timing_.sleep_until(timing_.now() + std::chrono::milliseconds(FPingDelay), abandon);
  }
  if (success > 0) {
    FPingTime /= success;
    FTtl /= success;
  } else {
    FPingTime = FPingMaxTime = FTtl = kNoAnswer;
  }
  if (!abandon.stop_requested()) SetPingValue();  // an abandoned probe measured nothing
}

// Posted, never waited for: the record is shared, so the write is safe whenever it runs.
void TPingThread::SetPingValue() {
  if (ServersList == nullptr || FItemIndex < 0 || static_cast<std::size_t>(FItemIndex) >= ServersList->size()) return;
  std::shared_ptr<TPingValues> record = (*ServersList)[static_cast<std::size_t>(FItemIndex)].values;
  if (!record) return;
  ui_.Post([record = std::move(record), result = Result()] { *record = result; });
}
