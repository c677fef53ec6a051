#include <curl/curl.h>

#include <memory>

#include "update/http_client.h"

namespace {

// libcurl wants its global set-up once per process, before any handle exists.
void InitCurlOnce() {
  static const bool done = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)done;
}

size_t AppendBody(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

struct CurlFree {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

class CurlHttpClient final : public HttpClient {
 public:
  explicit CurlHttpClient(HttpTimeouts timeouts) : timeouts_(timeouts) {}

  HttpResponse Get(const std::string& url) override {
    std::unique_ptr<CURL, CurlFree> h(curl_easy_init());
    if (!h) return {};
    std::unique_ptr<curl_slist, CurlFree> headers(curl_slist_append(nullptr, "Pragma: no-cache"));
    if (!headers || !curl_slist_append(headers.get(), "Cache-Control: no-cache")) return {};

    std::string body;
    const long connect_ms = static_cast<long>(timeouts_.connect.count());
    const long total_ms = connect_ms + static_cast<long>(timeouts_.answer.count());
    CURL* c = h.get();
    // Signals would break a caller that runs this on a worker thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, connect_ms);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, total_ms);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &AppendBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
    if (curl_easy_perform(c) != CURLE_OK) return {};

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
