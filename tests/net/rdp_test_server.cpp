/*
 * A loopback TCP server for the probe tests: the constructor binds a listener on a port the system
 * picks and, only if that worked, starts a thread that accepts connections one at a time and plays
 * the script on each. Each request is appended under the mutex, so the test thread can read
 * Requests while the server runs. Held-open sockets and the listener are closed only in the
 * destructor, after the thread has been joined.
 */
#include "net/rdp_test_server.h"

#include <chrono>
#include <cstdlib>

#include "net/rdp_confirm.h"

namespace {
constexpr int kPollMs = 50;
constexpr auto kRequestWait = std::chrono::seconds(2);

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
}  // namespace

std::string Bytes(const std::string& hex) {
  std::string out;
  // Two hex digits are read at each non-blank position; a trailing lone digit is dropped, so "03
  // 00 0" gives two bytes.
  for (std::size_t i = 0; i + 1 < hex.size();) {
    if (hex[i] == ' ') { ++i; continue; }
    out += static_cast<char>(std::strtol(hex.substr(i, 2).c_str(), nullptr, 16));
    i += 2;
  }
  return out;
}

RdpTestServer::RdpTestServer(RdpServerScript script) : script_(std::move(script)) {
  listener_ = loopback::Listen(port_);
  if (listening()) thread_ = std::thread([this] { Serve(); });
}

RdpTestServer::~RdpTestServer() {
  // Serve and the request loop check stop_ between polls, so the join does not wait for another
  // connection.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  for (loopback::Socket s : held_open_) loopback::Close(s);
  loopback::Close(listener_);
}

std::vector<std::string> RdpTestServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void RdpTestServer::Serve() {
  while (!stop_) {
    // The poll timeout brings the loop back to stop_ every kPollMs even when nobody connects.
    if (!loopback::WaitReadable(listener_, kPollMs)) continue;
    const loopback::Socket s = loopback::Accept(listener_);
    if (s != loopback::kNoSocket) Handle(s);
  }
}

void RdpTestServer::Handle(loopback::Socket s) {
  if (script_.kind == RdpServerScript::Kind::HangUp) {
    loopback::Close(s);
    return;
  }
  // The probe's request is one small PDU: read it whole before answering.
  std::string request;
  char buffer[64];
  const auto until = std::chrono::steady_clock::now() + kRequestWait;
  // Reading ends at kRdpRequestSize bytes, on close or error, after kRequestWait, or at stop;
  // whatever arrived, even nothing, is recorded, so each Answer or Silent connection adds one
  // entry.
  while (!stop_ && request.size() < kRdpRequestSize && std::chrono::steady_clock::now() < until) {
    if (!loopback::WaitReadable(s, kPollMs)) continue;
    const int got = loopback::Receive(s, buffer, sizeof buffer);
    if (got <= 0) break;
    request.append(buffer, static_cast<std::size_t>(got));
  }
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
  }
  if (script_.kind == RdpServerScript::Kind::Answer) {
    Pause(script_.delay_ms);
    if (script_.byte_by_byte) {
      for (char c : script_.reply) {
        loopback::SendAll(s, std::string(1, c));
        Pause(5);
      }
    } else {
      loopback::SendAll(s, script_.reply);
    }
  }
  held_open_.push_back(s);  // the probe, not the server, ends the connection
}
