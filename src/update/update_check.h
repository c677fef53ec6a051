#pragma once

#include <stop_token>
#include <string>
#include <string_view>

#include "update/http_client.h"

// The outcome of asking the update server once.
struct TCheckVersionResult {
  bool Ok = false;      // the server names a valid version whose text differs from ours
  std::string Version;  // that version; empty when Ok is false

  bool operator==(const TCheckVersionResult&) const = default;
};

// True when the whole text is four groups of decimal digits joined by dots, e.g. "1.0.0.13".
bool VersionValidate(std::string_view s);

// Asks <update_server>/files/version which version is current. Any failure, any status but 200,
// a text that is not a four-part version or one spelled exactly like `running_version` gives
// Ok = false. The comparison is by text on purpose: whatever the server publishes other than our
// own text is offered, even a lower number. A pure function of its inputs, safe on any thread;
// it never throws (any exception is the neutral result), and a stop request cancels the request.
TCheckVersionResult NewVersionAvailable(HttpClient& http, std::string_view update_server,
                                        std::string_view running_version, std::stop_token stop = {});

// The version a reply's body publishes: the body trimmed, when that is a four-part version and not
// longer than kMaxHttpBody; empty otherwise.
std::string PublishedVersion(std::string_view body);

// Where the zip of `version` is published: <update_server>/files/Brannoway-<version>.zip.
std::string DownloadAddress(std::string_view update_server, std::string_view version);
