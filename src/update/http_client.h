#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

// What came back from one GET. `status` is absent whenever no complete answer arrived: the host
// could not be reached, the connection broke, a wait ran out, the address was not http(s), the
// request was cancelled, or the body was longer than kMaxHttpBody.
struct HttpResponse {
  std::optional<int> status;
  std::string body;
};

// The one resource asked for is a short version text; a longer body is no answer, so a hostile or
// broken server cannot fill the memory.
inline constexpr std::size_t kMaxHttpBody = 4096;

// One plain GET, never an exception. Implementations keep no state between calls, so one client
// may serve several threads at once. A stop request ends the exchange at once with no status, so a
// closing window never waits on a silent server.
class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual HttpResponse Get(const std::string& url, std::stop_token stop) = 0;
  HttpResponse Get(const std::string& url) { return Get(url, std::stop_token()); }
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
