#include <curl/curl.h>

#include <memory>

#include "update/http_client.h"

namespace {

// libcurl wants its global set-up once per process, before any handle exists.
void InitCurlOnce() {
  static const bool done = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)done;
}

// Longest wait between two looks at the stop request when nothing wakes the loop.
constexpr int kPollMs = 1000;

// Refusing the chunk that would pass the limit ends the transfer with an error: no status.
size_t AppendBody(char* data, size_t size, size_t count, void* target) {
  auto& body = *static_cast<std::string*>(target);
  const size_t n = size * count;
  if (n > kMaxHttpBody - body.size()) return 0;
  body.append(data, n);
  return n;
}

int AbortOnStop(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::stop_token*>(stop)->stop_requested() ? 1 : 0;
}

struct CurlFree {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// CURL and CURLM are the same type to the compiler: the multi handle needs a deleter of its own.
struct CurlMultiFree {
  void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};

// Runs one easy handle on a multi handle of its own, so a stop request can wake the wait at once
// (curl_multi_wakeup) instead of at the next progress call.
CURLcode PerformUnlessStopped(CURL* c, const std::stop_token& stop) {
  std::unique_ptr<CURLM, CurlMultiFree> m(curl_multi_init());
  if (!m || curl_multi_add_handle(m.get(), c) != CURLM_OK) return CURLE_FAILED_INIT;
  const std::stop_callback wake(stop, [multi = m.get()] { curl_multi_wakeup(multi); });
  CURLcode result = CURLE_ABORTED_BY_CALLBACK;
  for (;;) {
    int running = 0;
    if (curl_multi_perform(m.get(), &running) != CURLM_OK) { result = CURLE_FAILED_INIT; break; }
    int queued = 0;
    if (CURLMsg* msg = curl_multi_info_read(m.get(), &queued); msg && msg->msg == CURLMSG_DONE) {
      result = msg->data.result;
      break;
    }
    if (stop.stop_requested()) break;
    if (running == 0) { result = CURLE_FAILED_INIT; break; }
    if (curl_multi_poll(m.get(), nullptr, 0, kPollMs, nullptr) != CURLM_OK) { result = CURLE_FAILED_INIT; break; }
  }
  curl_multi_remove_handle(m.get(), c);
  return result;
}

class CurlHttpClient final : public HttpClient {
 public:
  explicit CurlHttpClient(HttpTimeouts timeouts) : timeouts_(timeouts) {}

  HttpResponse Get(const std::string& url, std::stop_token stop) override {
    if (stop.stop_requested()) return {};
    std::unique_ptr<CURL, CurlFree> h(curl_easy_init());
    if (!h) return {};
    std::unique_ptr<curl_slist, CurlFree> headers(curl_slist_append(nullptr, "Pragma: no-cache"));
    if (!headers || !curl_slist_append(headers.get(), "Cache-Control: no-cache")) return {};

    std::string body;
    const long connect_ms = static_cast<long>(timeouts_.connect.count());
    const long total_ms = connect_ms + static_cast<long>(timeouts_.answer.count());
    CURL* c = h.get();
    bool set = true;
    const auto option = [&](CURLoption name, auto value) { set = set && curl_easy_setopt(c, name, value) == CURLE_OK; };
    // Signals would break a caller that runs this on a worker thread.
    option(CURLOPT_NOSIGNAL, 1L);
    // A name lookup still running when the request ends is left to finish on its own, not waited for.
    option(CURLOPT_QUICK_EXIT, 1L);
    option(CURLOPT_URL, url.c_str());
    option(CURLOPT_PROTOCOLS_STR, "http,https");
    option(CURLOPT_HTTPGET, 1L);
    option(CURLOPT_FOLLOWLOCATION, 0L);
    option(CURLOPT_HTTPHEADER, headers.get());
    option(CURLOPT_CONNECTTIMEOUT_MS, connect_ms);
    option(CURLOPT_TIMEOUT_MS, total_ms);
    option(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxHttpBody));
    option(CURLOPT_WRITEFUNCTION, &AppendBody);
    option(CURLOPT_WRITEDATA, &body);
    option(CURLOPT_NOPROGRESS, 0L);
    option(CURLOPT_XFERINFOFUNCTION, &AbortOnStop);
    option(CURLOPT_XFERINFODATA, &stop);
    // A library too old for one of these could wait at the end, go where it should not, or take
    // any body: no request at all then.
    if (!set) return {};
    if (PerformUnlessStopped(c, stop) != CURLE_OK) return {};

    long status = 0;
    if (curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status <= 0) return {};
    return {static_cast<int>(status), std::move(body)};
  }

 private:
  HttpTimeouts timeouts_;
};

}  // namespace

std::unique_ptr<HttpClient> MakeHttpClient(HttpTimeouts timeouts) {
  InitCurlOnce();
  return std::make_unique<CurlHttpClient>(timeouts);
}
