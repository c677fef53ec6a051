#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "net/icmp_echo.h"

// Answers from a script per host, in order; a host without script (or past its end) stays
// silent for the request's whole answer time, unless stopped.
class FakeIcmpEcho : public IcmpEcho {
 public:
  static constexpr int kSilent = -1;
  static constexpr int kTtlExceeded = -2;  // a router's error report arrives instead of the answer

  // Milliseconds of an answer, kSilent or kTtlExceeded.
  void Script(const std::string& host, std::deque<int> replies) {
    std::lock_guard lock(mutex_);
    scripts_[host] = std::move(replies);
  }
  // Every request to the host is answered in `ms`.
  void AlwaysAnswer(const std::string& host, int ms) {
    std::lock_guard lock(mutex_);
    always_[host] = ms;
  }
  // Silent hosts answer at once instead of waiting out their time.
  void SilenceIsQuick() { quick_silence_ = true; }

  int Calls(const std::string& host) {
    std::lock_guard lock(mutex_);
    return calls_[host];
  }

  EchoReply Echo(const std::string& host, int, std::uint32_t timeout_ms, std::stop_token stop) override {
    int ms = -1;
    {
      std::lock_guard lock(mutex_);
      ++calls_[host];
      auto& s = scripts_[host];
      if (!s.empty()) {
        ms = s.front();
        s.pop_front();
      } else if (auto it = always_.find(host); it != always_.end()) {
        ms = it->second;
      }
    }
    if (ms == kTtlExceeded) return EchoReply{EchoStatus::TTLExceed, 3, "192.0.2.1"};
    if (ms < 0) {
      if (!quick_silence_) {
        std::mutex m;
        std::condition_variable_any cv;
        std::unique_lock lock(m);
        cv.wait_for(lock, stop, std::chrono::milliseconds(timeout_ms), [] { return false; });
      }
      return {};
    }
    return EchoReply{EchoStatus::NoError, static_cast<std::uint32_t>(ms), host};
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::deque<int>> scripts_;
  std::map<std::string, int> always_;
  std::map<std::string, int> calls_;
  bool quick_silence_ = false;
};
