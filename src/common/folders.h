#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace folders {

struct Lookup {
  std::optional<std::filesystem::path> folder;
  std::string error;  // the system error text when folder is empty
};

// The current user's local application-data folder.
Lookup LocalAppData();

// The running executable, and its folder; empty when the system cannot say.
std::filesystem::path ExecutablePath();
std::filesystem::path ExecutableDirectory();

}  // namespace folders
