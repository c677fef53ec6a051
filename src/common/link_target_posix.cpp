#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>

#include "common/link_target.h"

namespace {

namespace fs = std::filesystem;

// The kernel's own limit on links followed in one lookup.
constexpr int kMaxLinks = 40;

// The folder as the kernel reaches it: every link on the way followed, `..` taken from where it is.
std::optional<fs::path> RealFolder(const fs::path& folder) {
  const std::unique_ptr<char, decltype(&std::free)> real(::realpath(folder.c_str(), nullptr), &std::free);
  if (!real) return std::nullopt;
  return fs::path(real.get());
}

bool IsPlainName(const fs::path& name) { return !name.empty() && name != "." && name != ".."; }

}  // namespace

LinkTarget FollowLinks(const fs::path& path) {
  fs::path at = path;
  for (int links = 0;;) {
    const fs::path name = at.filename();
    // A link whose text ends in "..", "." or "/" names a folder, never a file.
    if (!IsPlainName(name)) return {LinkEnd::Broken, at};
    const auto folder = RealFolder(at.has_parent_path() ? at.parent_path() : fs::path("."));
    if (!folder) return {links == 0 ? LinkEnd::NotALink : LinkEnd::Broken, links == 0 ? path : at};
    const fs::path here = *folder / name;
    struct stat st {};
    if (::lstat(here.c_str(), &st) != 0) {
      // Missing: a new file goes here, where the kernel would create it.
      if (links == 0) return {LinkEnd::NotALink, path};
      return {errno == ENOENT ? LinkEnd::Linked : LinkEnd::Broken, here};
    }
    if (!S_ISLNK(st.st_mode)) {
      if (links == 0) return {LinkEnd::NotALink, path};
      // A save never moves a folder that a link leads to out of its place.
      if (S_ISDIR(st.st_mode)) return {LinkEnd::Broken, here};
      return {st.st_uid == ::geteuid() ? LinkEnd::Linked : LinkEnd::Foreign, here};
    }
    if (++links > kMaxLinks) return {LinkEnd::Broken, here};
    std::error_code ec;
    const fs::path text = fs::read_symlink(here, ec);
    if (ec || text.empty()) return {LinkEnd::Broken, here};
    at = text.is_absolute() ? text : *folder / text;
  }
}
