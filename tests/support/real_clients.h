#pragma once

// The real FreeRDP clients the tests run: Debian's FreeRDP 2 (`xfreerdp`, freerdp2-x11) and FreeRDP 3
// (`xfreerdp3`), by default from ../shared/freerdp3 beside the repository's top (the CMake cache
// variable CONNECTOR_TEST_FREERDP3). A test that needs one which is missing skips with its name.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

struct RealClient {
  std::string name;  // as a test's name shows it
  std::string path;  // empty: looked up along PATH by `command`
  std::string command;

  // Where it is, or nothing when it is not installed.
  std::string Found() const {
    if (!path.empty()) return ::access(path.c_str(), X_OK) == 0 ? path : std::string();
    const char* search = std::getenv("PATH");
    std::string dirs = search ? search : "";
    for (std::size_t start = 0; start <= dirs.size();) {
      const std::size_t colon = dirs.find(':', start);
      const std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
      const std::string candidate = dir + "/" + command;
      if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
    return {};
  }

  std::string Missing() const {
    return name + " (" + (path.empty() ? command + " on the PATH" : path) + ") is not installed";
  }
};

// The version line a FreeRDP program prints for /version (FreeRDP 2's X11 client needs DISPLAY for
// it), so a test that fails on a version it was not seen with says which one it met.
inline std::string VersionOf(const std::string& program) {
  const std::string command = "'" + program + "' /version 2>&1";
  std::FILE* out = ::popen(command.c_str(), "r");
  if (!out) return program + ": no version";
  std::string text;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, out)) text += buffer;
  ::pclose(out);
  const std::size_t at = text.find("version");
  if (at == std::string::npos) return program + ": no version";
  const std::size_t line = text.rfind('\n', at);
  const std::size_t end = text.find('\n', at);
  return text.substr(line == std::string::npos ? 0 : line + 1, end == std::string::npos ? std::string::npos : end - line - 1);
}

inline RealClient FreeRdp2() { return {"FreeRDP2", "", "xfreerdp"}; }
inline RealClient FreeRdp3() { return {"FreeRDP3", CONNECTOR_TEST_FREERDP3, "xfreerdp3"}; }
inline std::vector<RealClient> RealClients() { return {FreeRdp2(), FreeRdp3()}; }

inline void PrintTo(const RealClient& c, std::ostream* out) { *out << c.name; }

// For INSTANTIATE_TEST_SUITE_P: the client's name as the case's name.
struct RealClientName {
  template <typename Info>
  std::string operator()(const Info& info) const {
    return info.param.name;
  }
};
