/*
 * Resolves the per-user XDG folders from the environment: an absolute variable wins, else HOME
 * plus a fixed suffix, else nothing. For example, with XDG_CONFIG_HOME unset and HOME=/home/u,
 * ConfigHome gives /home/u/.config. An unset, empty or relative value counts as unusable.
 */
#include <cstdlib>
#include <string_view>

#include "common/xdg_folders.h"

namespace xdg {

namespace {

// Relative values are ignored, as the convention asks.
std::optional<std::filesystem::path> FromVariable(const char* name, std::string_view fallback_under_home) {
  if (const char* value = std::getenv(name); value != nullptr && value[0] == '/') {
    return std::filesystem::path(value);
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    return std::filesystem::path(home) / fallback_under_home;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> DataHome() { return FromVariable("XDG_DATA_HOME", ".local/share"); }

std::optional<std::filesystem::path> ConfigHome() { return FromVariable("XDG_CONFIG_HOME", ".config"); }

std::optional<std::filesystem::path> AppConfigFolder() {
  auto base = ConfigHome();
  if (!base) return std::nullopt;
  return *base / "Brannoway Remote Connector";
}

}  // namespace xdg
