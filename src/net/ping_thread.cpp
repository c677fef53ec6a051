#include "net/ping_thread.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "net/stop_sleep.h"

namespace {
std::uint32_t NonNegative(std::int32_t v) { return v > 0 ? static_cast<std::uint32_t>(v) : 0; }
}  // namespace

TPingThread::TPingThread(IcmpEcho& echo, UiThread& ui, std::string Host, std::int32_t ItemIndex,
                         std::int32_t Count, std::int32_t Delay)
    : FPing(echo),
      ui_(ui),
      FHost(std::move(Host)),
      FPingCount(NonNegative(Count)),
      FPingDelay(NonNegative(Delay)),
      FItemIndex(ItemIndex) {}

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
  for (std::uint32_t i = 0; i < FPingCount; ++i) {
    const EchoReply r = FPing.Echo(FHost, kEchoTtl, kPingTimeoutMs, abandon);
    if (r.status != EchoStatus::NoError) {
      ++FPingErrorCount;
      continue;
    }
    FPacketSize += kEchoDataSize;
    FPingTime += r.rtt_ms;
    FPingMaxTime = std::max(FPingMaxTime, r.rtt_ms);
    FTtl += static_cast<std::uint32_t>(kEchoTtl);
    ++success;
    SleepUnlessStopped(std::chrono::milliseconds(FPingDelay), abandon);
  }
  if (success > 0) {
    FPingTime /= success;
    FTtl /= success;
  } else {
    FPingTime = FPingMaxTime = FTtl = kNoAnswer;
  }
  ui_.RunAndWait([this] { SetPingValue(); }, abandon);
}

void TPingThread::SetPingValue() {
  if (ServersList == nullptr || FItemIndex < 0 || static_cast<std::size_t>(FItemIndex) >= ServersList->size()) return;
  const auto& values = (*ServersList)[static_cast<std::size_t>(FItemIndex)].values;
  if (values) *values = Result();
}
