#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Values that differ between deployments of the connector. Their defaults are fixed at build
// time; an administrator's connector.json beside the executable, or else the system-wide one (Linux:
// /etc/brannoway-connector/connector.json), may override any of them.
struct DeploymentConfig {
  std::array<std::string, 6> entry_points;
  std::string excluded_entry_point;
  std::string reference_host;
  std::string update_server;  // "http://host[:port]" or "https://..."
  // Linux: the page or package an update offer opens, "{version}" standing for the version. The
  // update server's download is the Windows archive, so without this no update is offered there.
  std::string linux_download_url;
  std::string app_guid;
  std::string rdp_client;     // empty: the platform's own client
  std::string ansi_code_page;
  // Where ICMP is blocked, measure the entry points by their RDP service's answer instead.
  bool rdp_probe_fallback = false;

  bool operator==(const DeploymentConfig&) const = default;
};

inline constexpr const char* kDeploymentConfigFileName = "connector.json";

DeploymentConfig BuiltInDeploymentConfig();

// Every key connector.json may hold, in the order the documentation lists them.
std::vector<std::string_view> DeploymentConfigKeys();

struct DeploymentConfigResult {
  DeploymentConfig config;
  std::string error;  // names the file and, where there is one, the key; empty on success
};

// Applies the JSON text over the built-in values. `source` names the file in messages.
DeploymentConfigResult ParseDeploymentConfig(const std::string& json_text, const std::string& source);

// The folders whose connector.json counts, in the order they are asked: the executable's folder, then
// the system's folder for the connector where the platform has one (fixed at build time).
std::vector<std::filesystem::path> DeploymentConfigFolders(const std::filesystem::path& executable_folder);

// Reads connector.json from the first of `folders` that holds one; the later ones are not read at
// all, so a file never mixes with another. Without any the built-in values stand.
DeploymentConfigResult LoadDeploymentConfig(const std::vector<std::filesystem::path>& folders);

// Reads <folder>/connector.json when it exists; without it the built-in values stand.
inline DeploymentConfigResult LoadDeploymentConfig(const std::filesystem::path& folder) {
  return LoadDeploymentConfig(std::vector<std::filesystem::path>{folder});
}
