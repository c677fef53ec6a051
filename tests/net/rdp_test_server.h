#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "update/loopback_socket.h"

// How the test server meets each connection.
struct RdpServerScript {
  enum class Kind {
    Answer,  // reads the request, waits delay_ms, sends `reply`, then keeps the connection open
    HangUp,  // closes the connection as soon as it is accepted
    Silent,  // reads the request and never answers
  };
  Kind kind = Kind::Answer;
  std::string reply;
  int delay_ms = 0;
  bool byte_by_byte = false;  // each byte of the reply in its own write, a little apart
};

// A real TCP server on 127.0.0.1 at a port of the system's choosing that plays an RDP service
// (or something less) from a script, and keeps the bytes each connection sent before its answer.
class RdpTestServer {
 public:
  explicit RdpTestServer(RdpServerScript script);
  ~RdpTestServer();
  RdpTestServer(const RdpTestServer&) = delete;
  RdpTestServer& operator=(const RdpTestServer&) = delete;

  bool listening() const { return listener_ != loopback::kNoSocket; }
  int port() const { return port_; }
  std::vector<std::string> Requests() const;

 private:
  void Serve();
  void Handle(loopback::Socket s);

  const RdpServerScript script_;
  int port_ = 0;
  loopback::Socket listener_ = loopback::kNoSocket;
  std::vector<loopback::Socket> held_open_;  // server thread only
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

// The bytes of a confirm, written as hex pairs ("03 00 00 0b ...").
std::string Bytes(const std::string& hex);
