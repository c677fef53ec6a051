#pragma once

// Where copies of the connector meet: a name per executable and a folder only this user can enter.

#include <filesystem>
#include <optional>
#include <string>

#include "app/instance/instance_key.h"

namespace instance {

// A folder that this user alone can enter: $XDG_RUNTIME_DIR when it is one, else a folder of our
// own under /tmp named with the user id. Empty when neither can be trusted.
std::optional<std::filesystem::path> PrivateRuntimeFolder();

// True when `folder` is a real directory (not a link) owned by this user with no access for others.
bool IsPrivateFolder(const std::filesystem::path& folder);

}  // namespace instance
