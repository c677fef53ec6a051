#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

// What came back from one GET. `status` is absent whenever no complete answer arrived: the host
// could not be reached, the connection broke, a wait ran out, the address was not http(s).
struct HttpResponse {
  std::optional<int> status;
  std::string body;
};

// One plain GET, never an exception. Implementations keep no state between calls, so one client
// may serve several threads at once.
class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual HttpResponse Get(const std::string& url) = 0;
};

// Bounds on the two waits of an exchange, so a silent server can never hold a caller for long.
struct HttpTimeouts {
  std::chrono::milliseconds connect{5000};  // reaching the host
  std::chrono::milliseconds answer{5000};   // the answer after the request was sent
};

// The platform's client (WinHTTP on Windows, libcurl elsewhere). It asks caches along the way not
// to answer for the server ("Pragma" and "Cache-Control" set to "no-cache") and never follows a
// redirect: only the server's own answer counts.
std::unique_ptr<HttpClient> MakeHttpClient(HttpTimeouts timeouts = {});
