#include "app/instance/runtime_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include "common/environment.h"

namespace instance {

bool IsPrivateFolder(const std::filesystem::path& folder) {
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

std::optional<std::filesystem::path> PrivateRuntimeFolder() {
  if (const auto runtime = env::Get("XDG_RUNTIME_DIR"); runtime && !runtime->empty()) {
    if (IsPrivateFolder(*runtime)) return std::filesystem::path(*runtime);
  }
  // Someone else may have made this name first; it is used only when it is really ours.
  const std::filesystem::path own = "/tmp/brannoway-connector-" + std::to_string(::getuid());
  ::mkdir(own.c_str(), 0700);
  if (IsPrivateFolder(own)) return own;
  return std::nullopt;
}

}  // namespace instance
