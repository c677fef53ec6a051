#pragma once

// Where a file named through symbolic links really is, found as the kernel finds it: the text of
// each link is taken from the real folder that holds the link, after every linked folder on the way
// has been followed. Joining a link's text to the path as written finds another file as soon as a
// folder on the way is itself a link (`~/.config -> ../real/config` holding
// `settings.json -> ../../dotfiles/s.json` leads to `real/dotfiles/s.json`, not `dotfiles/s.json`).
// So what is read through a link and what is written through it are one file.
// POSIX builds only.

#include <filesystem>

enum class LinkEnd {
  NotALink,  // the path itself is no link (its folders may be): `file` is the path as given
  Linked,    // `file` is where the links end, in its real folder; it may not exist yet, its folder does
  Foreign,   // the links end at an existing file of another user: not ours to replace
  Broken,    // a loop, links into a folder that does not exist, or links that end at a folder
};

struct LinkTarget {
  LinkEnd end = LinkEnd::NotALink;
  std::filesystem::path file;
};

LinkTarget FollowLinks(const std::filesystem::path& path);
