#include "update/update_check.h"

#include "common/text.h"

namespace {

constexpr std::string_view kVersionPath = "/files/version";
constexpr std::string_view kDownloadPrefix = "/files/Brannoway-";
constexpr std::string_view kDownloadSuffix = ".zip";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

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

TCheckVersionResult NewVersionAvailable(HttpClient& http, std::string_view update_server,
                                        std::string_view running_version) {
  const HttpResponse answer = http.Get(std::string(update_server) + std::string(kVersionPath));
  if (answer.status != 200) return {};
  std::string published = text::Trim(answer.body);
  if (!VersionValidate(published) || published == running_version) return {};
  return {true, std::move(published)};
}

std::string DownloadAddress(std::string_view update_server, std::string_view version) {
  std::string address(update_server);
  address += kDownloadPrefix;
  address += version;
  address += kDownloadSuffix;
  return address;
}
