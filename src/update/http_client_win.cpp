#include <windows.h>
#include <winhttp.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

#include "common/delay_load_win.h"
#include "common/text.h"
#include "update/http_client.h"

namespace {

struct InternetClose {
  void operator()(HINTERNET h) const { WinHttpCloseHandle(h); }
};
using Handle = std::unique_ptr<void, InternetClose>;

struct UrlParts {
  std::wstring host;
  std::wstring path;  // with the query, as the server should see it
  INTERNET_PORT port = 0;
  bool secure = false;
};

// Only http and https addresses are asked for; anything else is no answer.
bool SplitUrl(const std::wstring& url, UrlParts& out) {
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof(parts);
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts)) return false;
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return false;
  out.host.assign(parts.lpszHostName, parts.dwHostNameLength);
  out.path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  if (parts.lpszExtraInfo) out.path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (out.path.empty()) out.path = L"/";
  out.port = parts.nPort;
  out.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  return !out.host.empty();
}

// A body longer than the limit is no answer.
bool ReadBody(HINTERNET request, std::string& body) {
  char chunk[4096];
  for (;;) {
    DWORD got = 0;
    if (!WinHttpReadData(request, chunk, sizeof(chunk), &got)) return false;
    if (got == 0) return true;
    if (got > kMaxHttpBody - body.size()) return false;
    body.append(chunk, got);
  }
}

// The request handle, closed by whichever comes first: the end of the exchange or a stop request
// from another thread. Closing the handle makes a blocked WinHTTP call return at once.
class CancellableRequest {
 public:
  explicit CancellableRequest(HINTERNET request) : request_(request) {}
  ~CancellableRequest() { Close(); }
  CancellableRequest(const CancellableRequest&) = delete;
  CancellableRequest& operator=(const CancellableRequest&) = delete;

  HINTERNET get() const { return request_; }
  explicit operator bool() const { return request_ != nullptr; }
  void Close() {
    std::lock_guard lock(mutex_);
    if (request_ && !closed_) WinHttpCloseHandle(request_);
    closed_ = true;
  }

 private:
  std::mutex mutex_;
  HINTERNET request_;
  bool closed_ = false;
};

// The user's proxy settings, as the system's own programs follow them (a named proxy, a
// configuration script, automatic detection): WinHTTP's automatic proxy, from Windows 8.1 on.
// Earlier systems refuse that access type; there the default proxy serves as before.
HINTERNET OpenSession() {
  if (HINTERNET session = WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                      WINHTTP_NO_PROXY_BYPASS, 0)) {
    return session;
  }
  return WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
}

// One exchange, synchronous. A stop request closes the request handle, which ends a blocked call
// at once on Windows.
HttpResponse Perform(const std::string& url, const HttpTimeouts& timeouts, const std::stop_token& stop) {
  if (stop.stop_requested() || !SystemDllLoaded(L"winhttp.dll")) return {};
  const std::u16string wide = text::Utf8ToUtf16(url);
  UrlParts parts;
  if (!SplitUrl(std::wstring(wide.begin(), wide.end()), parts)) return {};

  Handle session(OpenSession());
  if (!session) return {};
  const int connect_ms = static_cast<int>(timeouts.connect.count());
  const int answer_ms = static_cast<int>(timeouts.answer.count());
  if (!WinHttpSetTimeouts(session.get(), connect_ms, connect_ms, answer_ms, answer_ms)) return {};
  Handle connection(WinHttpConnect(session.get(), parts.host.c_str(), parts.port, 0));
  if (!connection) return {};
  CancellableRequest request(WinHttpOpenRequest(connection.get(), L"GET", parts.path.c_str(), nullptr,
                                                WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                                parts.secure ? WINHTTP_FLAG_SECURE : 0));
  if (!request) return {};
  const std::stop_callback cancel(stop, [&request] { request.Close(); });

  // The wait for the whole head of the answer has a bound of its own besides the per-read one.
  DWORD head_ms = static_cast<DWORD>(answer_ms);
  if (!WinHttpSetOption(request.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &head_ms, sizeof(head_ms)))
    return {};
  DWORD no_redirects = WINHTTP_DISABLE_REDIRECTS;
  if (!WinHttpSetOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &no_redirects, sizeof(no_redirects)))
    return {};
  const wchar_t* headers = L"Pragma: no-cache\r\nCache-Control: no-cache";
  if (!WinHttpAddRequestHeaders(request.get(), headers, static_cast<DWORD>(-1L),
                                WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE))
    return {};
  if (!WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
      !WinHttpReceiveResponse(request.get(), nullptr))
    return {};

  DWORD status = 0;
  DWORD size = sizeof(status);
  if (!WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX) ||
      status == 0)
    return {};
  std::string body;
  if (!ReadBody(request.get(), body) || stop.stop_requested()) return {};
  return {static_cast<int>(status), std::move(body)};
}

// What the caller and the exchange's thread share; whichever lets go last frees it.
struct Exchange {
  std::mutex mutex;
  std::condition_variable_any finished;
  bool done = false;
  HttpResponse response;
  std::stop_source cancel;
};

// The exchange runs on a thread of its own that the caller never joins: at a stop request, or when
// the whole exchange passes its deadline (connect plus answer time, as libcurl's overall time-out;
// WinHTTP's own time-outs bound each wait, not the sum of many), the caller closes the request
// handle and walks away. Where closing does not interrupt a blocked call (Wine), the thread still
// ends at its own time-outs, without anyone waiting for it.
class WinHttpClient final : public HttpClient {
 public:
  explicit WinHttpClient(HttpTimeouts timeouts) : timeouts_(timeouts) {}

  HttpResponse Get(const std::string& url, std::stop_token stop) override {
    if (stop.stop_requested()) return {};
    auto exchange = std::make_shared<Exchange>();
    try {
      std::thread([exchange, url, timeouts = timeouts_] {
        HttpResponse response;
        try {
          response = Perform(url, timeouts, exchange->cancel.get_token());
        } catch (...) {
          response = {};
        }
        {
          std::lock_guard lock(exchange->mutex);
          exchange->response = std::move(response);
          exchange->done = true;
        }
        exchange->finished.notify_all();
      }).detach();
    } catch (...) {
      return {};
    }
    std::unique_lock lock(exchange->mutex);
    exchange->finished.wait_for(lock, stop, timeouts_.connect + timeouts_.answer, [&] { return exchange->done; });
    if (exchange->done) return std::move(exchange->response);
    lock.unlock();
    exchange->cancel.request_stop();
    return {};
  }

 private:
  HttpTimeouts timeouts_;
};

}  // namespace

std::unique_ptr<HttpClient> MakeHttpClient(HttpTimeouts timeouts) {
  return std::make_unique<WinHttpClient>(timeouts);
}
