#include <gtest/gtest.h>

#include <string>

#include "support/environment.h"
#include "support/loaded_library.h"
#include "update/http_client.h"
#include "update/loopback_http_server.h"

namespace {

// Making the HTTP client at program start maps no part of libcurl's library tree; the first request
// loads it and is answered as usual. Each ctest test runs in a process of its own.
TEST(CurlLoader, LibcurlIsLoadedByTheFirstRequestNotByTheClientsCreation) {
  ScopedEnv env;
  for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) env.Unset(name);
  LoopbackHttpServer server{{{"/files/version", ScriptedAnswer::Reply(200, "OK", "1.0.0.13")}}};
  ASSERT_TRUE(server.listening());

  const std::unique_ptr<HttpClient> http = MakeHttpClient();
  EXPECT_FALSE(LibraryIsLoaded("libcurl"));
  const HttpResponse got = http->Get(server.BaseUrl() + "/files/version");
  EXPECT_TRUE(LibraryIsLoaded("libcurl"));
  EXPECT_EQ(got.status, 200);
  EXPECT_EQ(got.body, "1.0.0.13");
}

}  // namespace
