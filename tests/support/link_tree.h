#pragma once

// Small trees of folders and symbolic links for the tests of linked settings and key files, and a
// listing of everything in a tree, links left unfollowed, to show that nothing new appeared.

#include <filesystem>
#include <set>
#include <string>
#include <vector>

struct PlannedLink {
  std::string at;    // where the link goes, under the tree's root (through links made before it)
  std::string text;  // its text; a leading "@" stands for the tree's root
};

inline void MakeLinkedTree(const std::filesystem::path& root, const std::vector<const char*>& folders,
                           const std::vector<PlannedLink>& links) {
  for (const char* folder : folders) std::filesystem::create_directories(root / folder);
  for (const PlannedLink& link : links) {
    const std::string text = !link.text.empty() && link.text[0] == '@' ? root.string() + link.text.substr(1) : link.text;
    std::filesystem::create_symlink(text, root / link.at);
  }
}

// Every path in the tree, relative to its root, with a mark for links.
inline std::set<std::string> TreeEntries(const std::filesystem::path& root) {
  std::set<std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    entries.insert(entry.path().lexically_relative(root).string() + (entry.is_symlink() ? " (link)" : ""));
  }
  return entries;
}
