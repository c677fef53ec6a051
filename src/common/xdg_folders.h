#pragma once

// The per-user folders of the XDG base-directory convention (POSIX builds only).

#include <filesystem>
#include <optional>

namespace xdg {

// $XDG_DATA_HOME, else ~/.local/share; empty when neither the variable nor HOME is usable.
std::optional<std::filesystem::path> DataHome();

// $XDG_CONFIG_HOME, else ~/.config.
std::optional<std::filesystem::path> ConfigHome();

// The connector's own folder under ConfigHome: settings and the local protection key live there.
std::optional<std::filesystem::path> AppConfigFolder();

}  // namespace xdg
