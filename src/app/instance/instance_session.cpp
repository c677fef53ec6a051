#include "app/instance/instance_session.h"

#include <cstdint>
#include <cstdio>

#include "common/environment.h"

namespace instance {

std::string SessionOfEnvironment() {
  if (const auto id = env::Get("XDG_SESSION_ID"); id && !id->empty()) return "session:" + *id;
  for (const char* name : {"WAYLAND_DISPLAY", "DISPLAY"}) {
    if (const auto display = env::Get(name); display && !display->empty()) return "display:" + *display;
  }
  return {};
}

// FNV-1a: the tag only has to tell sessions apart in a name, not resist anyone.
std::string SessionTag(std::string_view session) {
  std::uint64_t h = 14695981039346656037ull;
  for (const char c : session) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
  return std::string(out, 12);  // short enough for a local socket's path
}

}  // namespace instance
