#pragma once

// A name server on loopback that the benchmark controls: it answers A queries for the names it was
// given after a fixed delay (AAAA queries get an empty answer after the same delay), as a VPN at
// log-on or a first name server that is down would. Root only: it runs in a network namespace and
// a mount namespace of the benchmark's own, where /etc/resolv.conf names it and nothing else, so
// no query ever leaves the machine.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SlowNameServer {
 public:
  static constexpr const char* kAddress = "127.0.0.53";

  // Call before any thread exists: the process gets a mount namespace of its own whose
  // /etc/resolv.conf names only this server. The network namespace must be entered already.
  static bool UseOnlyThisServer(const std::string& scratch_file) {
    if (::unshare(CLONE_NEWNS) != 0) return false;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    std::ofstream(scratch_file) << "nameserver " << kAddress << "\noptions timeout:5 attempts:1\n";
    return ::mount(scratch_file.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0;
  }

  explicit SlowNameServer(std::map<std::string, std::string> names) : names_(std::move(names)) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(53);
    ::inet_pton(AF_INET, kAddress, &at.sin_addr);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) return;
    const timeval slice{0, 100000};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &slice, sizeof slice);
    thread_ = std::thread([this] { Serve(); });
  }
  ~SlowNameServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (auto& t : replies_) t.join();
    if (fd_ >= 0) ::close(fd_);
  }
  bool Listening() const { return thread_.joinable(); }
  void SetDelay(std::chrono::milliseconds d) { delay_ms_ = static_cast<int>(d.count()); }

 private:
  void Serve() {
    while (!stop_) {
      std::uint8_t query[512];
      sockaddr_in from{};
      socklen_t len = sizeof from;
      const ssize_t n = ::recvfrom(fd_, query, sizeof query, 0, reinterpret_cast<sockaddr*>(&from), &len);
      if (n < 17) continue;
      std::vector<std::uint8_t> answer = Answer(query, static_cast<std::size_t>(n));
      if (answer.empty()) continue;
      // Each reply waits on its own, so the A and AAAA queries of one lookup both come after the delay.
      replies_.emplace_back([this, answer = std::move(answer), from, delay = delay_ms_.load()] {
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        ::sendto(fd_, answer.data(), answer.size(), 0, reinterpret_cast<const sockaddr*>(&from), sizeof from);
      });
    }
  }

  // The query with its header turned into an answer: the address for a known name's A query, no
  // record for anything else.
  std::vector<std::uint8_t> Answer(const std::uint8_t* q, std::size_t n) const {
    std::string name;
    std::size_t i = 12;
    while (i < n && q[i] != 0) {
      const std::size_t label = q[i];
      if (i + 1 + label >= n) return {};
      if (!name.empty()) name += '.';
      name.append(reinterpret_cast<const char*>(q + i + 1), label);
      i += 1 + label;
    }
    if (i + 5 > n) return {};
    const std::size_t question_end = i + 5;
    const int type = q[i + 1] << 8 | q[i + 2];
    std::vector<std::uint8_t> a(q, q + question_end);
    a[2] = 0x81;  // an answer to a recursive query
    a[3] = 0x80;
    a[6] = a[7] = a[8] = a[9] = a[10] = a[11] = 0;
    const auto known = names_.find(name);
    if (type == 1 && known != names_.end()) {
      in_addr address{};
      ::inet_pton(AF_INET, known->second.c_str(), &address);
      a[7] = 1;
      const std::uint8_t record[] = {0xC0, 0x0C, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4};
      a.insert(a.end(), std::begin(record), std::end(record));
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(&address);
      a.insert(a.end(), bytes, bytes + 4);
    } else if (known == names_.end()) {
      a[3] = 0x83;  // no such name
    }
    return a;
  }

  const std::map<std::string, std::string> names_;
  int fd_ = -1;
  std::atomic<int> delay_ms_{0};
  std::atomic<bool> stop_{false};
  std::vector<std::thread> replies_;  // the serving thread only
  std::thread thread_;
};
