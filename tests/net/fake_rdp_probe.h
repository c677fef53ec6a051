#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "net/rdp_probe.h"

// RDP service answers from a script per host, in order; a host without script (or past its end)
// does not answer, at once.
class FakeRdpProbe : public RdpProbe {
 public:
  static constexpr int kSilent = -1;

  void Script(const std::string& host, std::deque<int> replies) {
    std::lock_guard lock(mutex_);
    scripts_[host] = std::move(replies);
  }
  void AlwaysAnswer(const std::string& host, int ms) {
    std::lock_guard lock(mutex_);
    always_[host] = ms;
  }
  int Calls(const std::string& host) {
    std::lock_guard lock(mutex_);
    return calls_[host];
  }
  int TotalCalls() {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& [host, calls] : calls_) n += calls;
    return n;
  }
  std::uint16_t LastPort() {
    std::lock_guard lock(mutex_);
    return last_port_;
  }

  RdpTry Try(const std::string& host, std::uint16_t port, std::uint32_t, std::stop_token) override {
    std::lock_guard lock(mutex_);
    ++calls_[host];
    last_port_ = port;
    int ms = kSilent;
    if (auto& s = scripts_[host]; !s.empty()) {
      ms = s.front();
      s.pop_front();
    } else if (auto it = always_.find(host); it != always_.end()) {
      ms = it->second;
    }
    if (ms < 0) return {};
    return {true, static_cast<std::uint32_t>(ms)};
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::deque<int>> scripts_;
  std::map<std::string, int> always_;
  std::map<std::string, int> calls_;
  std::uint16_t last_port_ = 0;
};

// Hands every try to a probe the test keeps, so a window can make probes of its own from it.
class ProbeOf : public RdpProbe {
 public:
  explicit ProbeOf(RdpProbe& probe) : probe_(probe) {}
  RdpTry Try(const std::string& host, std::uint16_t port, std::uint32_t timeout_ms, std::stop_token stop) override {
    return probe_.Try(host, port, timeout_ms, std::move(stop));
  }

 private:
  RdpProbe& probe_;
};
