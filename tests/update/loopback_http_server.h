#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "update/loopback_socket.h"

// How the server meets a request for one path.
struct ScriptedAnswer {
  enum class Kind { Reply, Silent, HangUp, Endless, Trickle };
  Kind kind = Kind::Reply;
  std::string raw;  // the whole answer, status line to body, for Reply

  static ScriptedAnswer Reply(int status, const std::string& reason, const std::string& body,
                              const std::string& extra_headers = "");
  static ScriptedAnswer Silent() { return {Kind::Silent, {}}; }  // accepts, never answers
  static ScriptedAnswer HangUp() { return {Kind::HangUp, {}}; }  // closes without a word
  // Status 200 and a body that never ends, sent until the client goes away.
  static ScriptedAnswer Endless() { return {Kind::Endless, {}}; }
  // Status 200 and a long body one byte at a time, a byte every 200 ms: each read is answered in
  // time, yet the whole would take many minutes.
  static ScriptedAnswer Trickle() { return {Kind::Trickle, {}}; }
};

// A real HTTP/1.1 server on 127.0.0.1 at a port of the system's choosing, answering each request
// from a script by its path (404 for paths it does not know) and keeping every request it saw.
class LoopbackHttpServer {
 public:
  explicit LoopbackHttpServer(std::map<std::string, ScriptedAnswer> answers);
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  bool listening() const { return listener_ != loopback::kNoSocket; }
  std::string BaseUrl() const;  // "http://127.0.0.1:<port>"
  // The head (request line and headers) of every request, in arrival order.
  std::vector<std::string> Requests() const;

  // A loopback port that was bound a moment ago and is closed now: connections are refused.
  static int ClosedPort();

 private:
  void Serve();
  void Handle(loopback::Socket s);
  void SendEndlessBody(loopback::Socket s);
  void SendTrickle(loopback::Socket s);
  std::string ReadHead(loopback::Socket s);

  const std::map<std::string, ScriptedAnswer> answers_;
  int port_ = 0;
  loopback::Socket listener_ = loopback::kNoSocket;
  std::vector<loopback::Socket> held_open_;  // server thread only
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};
