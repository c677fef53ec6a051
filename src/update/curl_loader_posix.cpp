// libcurl, loaded on the first HTTP request instead of at program start. Linked directly it brings
// some thirty libraries (TLS, LDAP, Kerberos, SSH, RTMP, ...) that the dynamic loader would map and
// relocate before the window can show, for a request made seconds later off the UI thread.
//
// The functions below stand in for libcurl's own under the same names, so the HTTP client is written
// against the ordinary API; each forwards to the library loaded at first use. When libcurl cannot be
// loaded or set up, they fail as libcurl itself reports failure (no handle, CURLE_FAILED_INIT), and
// the HTTP client returns its neutral "no answer".
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>

#include "common/shared_library_posix.h"

#include <atomic>
#include <cstdarg>

namespace {

// curl_global_init is called when the HTTP client is made, at program start; it only records its
// flags, and the library's own global set-up (TLS among it) runs when the library is loaded.
std::atomic<long> global_flags{CURL_GLOBAL_DEFAULT};

struct Curl {
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_perform) easy_perform = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
  decltype(&curl_slist_append) slist_append = nullptr;
  decltype(&curl_slist_free_all) slist_free_all = nullptr;
  decltype(&curl_multi_init) multi_init = nullptr;
  decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
  decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
  decltype(&curl_multi_perform) multi_perform = nullptr;
  decltype(&curl_multi_info_read) multi_info_read = nullptr;
  decltype(&curl_multi_poll) multi_poll = nullptr;
  decltype(&curl_multi_wakeup) multi_wakeup = nullptr;
  decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
  bool ok = false;
};

// Loaded once, on first use, from whichever thread comes first; never unloaded.
const Curl& Library() {
  static const Curl curl = [] {
    Curl c;
    void* library = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library) return c;
    c.ok = ResolveSymbol(library, "curl_global_init", c.global_init) && ResolveSymbol(library, "curl_easy_init", c.easy_init) &&
           ResolveSymbol(library, "curl_easy_setopt", c.easy_setopt) &&
           ResolveSymbol(library, "curl_easy_perform", c.easy_perform) &&
           ResolveSymbol(library, "curl_easy_getinfo", c.easy_getinfo) &&
           ResolveSymbol(library, "curl_easy_cleanup", c.easy_cleanup) &&
           ResolveSymbol(library, "curl_easy_strerror", c.easy_strerror) &&
           ResolveSymbol(library, "curl_slist_append", c.slist_append) &&
           ResolveSymbol(library, "curl_slist_free_all", c.slist_free_all) &&
           ResolveSymbol(library, "curl_multi_init", c.multi_init) &&
           ResolveSymbol(library, "curl_multi_add_handle", c.multi_add_handle) &&
           ResolveSymbol(library, "curl_multi_remove_handle", c.multi_remove_handle) &&
           ResolveSymbol(library, "curl_multi_perform", c.multi_perform) &&
           ResolveSymbol(library, "curl_multi_info_read", c.multi_info_read) &&
           ResolveSymbol(library, "curl_multi_poll", c.multi_poll) &&
           ResolveSymbol(library, "curl_multi_wakeup", c.multi_wakeup) &&
           ResolveSymbol(library, "curl_multi_cleanup", c.multi_cleanup);
    if (c.ok) c.ok = c.global_init(global_flags.load()) == CURLE_OK;
    return c;
  }();
  return curl;
}

}  // namespace

// libcurl's own signatures end in an enum before the "..."; the enums are int-sized, so va_start is
// sound here, as in libcurl itself.
#pragma GCC diagnostic ignored "-Wvarargs"

extern "C" {

CURLcode curl_global_init(long flags) {
  global_flags = flags;
  return CURLE_OK;
}

CURL* curl_easy_init(void) { return Library().ok ? Library().easy_init() : nullptr; }

// Every option takes one argument, whose type the option's number range tells.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
  if (!Library().ok) return CURLE_FAILED_INIT;
  const auto set = Library().easy_setopt;
  va_list args;
  va_start(args, option);
  CURLcode rc;
  if (option < CURLOPTTYPE_OBJECTPOINT) {
    rc = set(handle, option, va_arg(args, long));
  } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
    rc = set(handle, option, va_arg(args, void*));
  } else if (option < CURLOPTTYPE_OFF_T) {
    rc = set(handle, option, va_arg(args, void (*)()));
  } else if (option < CURLOPTTYPE_BLOB) {
    rc = set(handle, option, va_arg(args, curl_off_t));
  } else {
    rc = set(handle, option, va_arg(args, void*));
  }
  va_end(args);
  return rc;
}

CURLcode curl_easy_perform(CURL* handle) { return Library().ok ? Library().easy_perform(handle) : CURLE_FAILED_INIT; }

// Every piece of information is written through one pointer.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
  if (!Library().ok) return CURLE_FAILED_INIT;
  va_list args;
  va_start(args, info);
  void* out = va_arg(args, void*);
  va_end(args);
  return Library().easy_getinfo(handle, info, out);
}

void curl_easy_cleanup(CURL* handle) {
  if (Library().ok) Library().easy_cleanup(handle);
}

const char* curl_easy_strerror(CURLcode code) {
  return Library().ok ? Library().easy_strerror(code) : "libcurl is not available";
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
  return Library().ok ? Library().slist_append(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
  if (Library().ok) Library().slist_free_all(list);
}

CURLM* curl_multi_init(void) { return Library().ok ? Library().multi_init() : nullptr; }

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* handle) {
  return Library().ok ? Library().multi_add_handle(multi, handle) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* handle) {
  return Library().ok ? Library().multi_remove_handle(multi, handle) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
  return Library().ok ? Library().multi_perform(multi, running) : CURLM_INTERNAL_ERROR;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* queued) {
  return Library().ok ? Library().multi_info_read(multi, queued) : nullptr;
}

CURLMcode curl_multi_poll(CURLM* multi, curl_waitfd* extra, unsigned int extra_count, int timeout_ms, int* ready) {
  return Library().ok ? Library().multi_poll(multi, extra, extra_count, timeout_ms, ready) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_wakeup(CURLM* multi) {
  return Library().ok ? Library().multi_wakeup(multi) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
  return Library().ok ? Library().multi_cleanup(multi) : CURLM_INTERNAL_ERROR;
}

}  // extern "C"
