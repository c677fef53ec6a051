#pragma once

// A descriptor watch served by poll(2), standing in for a front end's event loop in tests.

#include <poll.h>

#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <vector>

#include "app/instance/descriptor_watch.h"

class PollWatch final : public instance::DescriptorWatch {
 public:
  void Watch(int fd, std::function<void()> readable) override { watched_[fd] = std::move(readable); }
  void Unwatch(int fd) override {
    if (before_unwatch) before_unwatch(fd);
    watched_.erase(fd);
  }
  // Runs while `fd` is still open, so a test can look at what is left in it.
  std::function<void(int)> before_unwatch;
  std::size_t Watched() const { return watched_.size(); }
  // How many callbacks have run: a loop that spins runs many without anything to do.
  std::size_t Runs() const { return runs_; }

  // Runs the callbacks of the descriptors that are readable within `wait_ms`.
  void ServeOnce(int wait_ms) {
    std::vector<pollfd> fds;
    for (const auto& [fd, readable] : watched_) fds.push_back({fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), wait_ms) <= 0) return;
    for (const pollfd& p : fds) {
      const auto it = watched_.find(p.fd);
      if (p.revents == 0 || it == watched_.end()) continue;
      const auto readable = it->second;  // the callback may unwatch itself
      ++runs_;
      readable();
    }
  }

  // Serves until `done` is ready, then gives its value.
  template <typename T>
  T ServeUntil(std::future<T>& done) {
    while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) ServeOnce(20);
    return done.get();
  }

 private:
  std::map<int, std::function<void()>> watched_;
  std::size_t runs_ = 0;
};
