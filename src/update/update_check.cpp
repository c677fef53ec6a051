#include "update/update_check.h"

#include "common/text.h"

namespace {

constexpr std::string_view kVersionPath = "/files/version";
constexpr std::string_view kDownloadPrefix = "/files/Brannoway-";
constexpr std::string_view kDownloadSuffix = ".zip";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The server's address and a path that begins with "/", joined by exactly one slash: an address
// written with a trailing "/" must not give "//files", which some servers refuse.
std::string OnServer(std::string_view update_server, std::string_view path) {
  while (!update_server.empty() && update_server.back() == '/') update_server.remove_suffix(1);
  std::string address(update_server);
  address += path;
  return address;
}

}  // namespace

bool VersionValidate(std::string_view s) {
  int groups = 0;
  size_t i = 0;
  for (;;) {
    const size_t start = i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    if (i == start) return false;
    ++groups;
    if (i == s.size()) return groups == 4;
    if (s[i] != '.' || groups == 4) return false;
    ++i;
  }
}

std::string PublishedVersion(std::string_view body) {
  if (body.size() > kMaxHttpBody) return {};
  std::string published = text::Trim(body);
  return VersionValidate(published) ? published : std::string();
}

TCheckVersionResult NewVersionAvailable(HttpClient& http, std::string_view update_server,
                                        std::string_view running_version, std::stop_token stop) {
  try {
    const HttpResponse answer = http.Get(OnServer(update_server, kVersionPath), stop);
    if (answer.status != 200) return {};
    std::string published = PublishedVersion(answer.body);
    if (published.empty() || published == running_version) return {};
    return {true, std::move(published)};
  } catch (...) {
    // Out of memory or any other surprise in the worker: as if the server had not answered.
    return {};
  }
}

std::string DownloadAddress(std::string_view update_server, std::string_view version) {
  std::string address = OnServer(update_server, kDownloadPrefix);
  address += version;
  address += kDownloadSuffix;
  return address;
}
