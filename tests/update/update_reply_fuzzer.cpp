// Any body of a 200 answer from the update server: a version is offered only when the trimmed body
// is a four-part version other than ours, and it is never longer than the reply limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "update/update_check.h"

namespace {

class ScriptedReply final : public HttpClient {
 public:
  std::string body;
  HttpResponse Get(const std::string&, std::stop_token) override { return {200, body}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static ScriptedReply http;
  http.body.assign(reinterpret_cast<const char*>(data), size);
  const TCheckVersionResult r = NewVersionAvailable(http, "http://127.0.0.1:1", "1.0.0.12");
  if (r.Ok != !r.Version.empty()) std::abort();
  if (r.Ok && (!VersionValidate(r.Version) || r.Version == "1.0.0.12" || r.Version.size() > kMaxHttpBody ||
               http.body.find(r.Version) == std::string::npos)) {
    std::abort();
  }
  if (r.Ok != (PublishedVersion(http.body) == r.Version && !r.Version.empty())) std::abort();
  return 0;
}
