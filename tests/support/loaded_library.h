#pragma once

// Linux: whether a shared object whose file name holds `part` (e.g. "libcurl") is mapped into this
// process now.

#include <link.h>

#include <string>

inline bool LibraryIsLoaded(const std::string& part) {
  struct Search {
    const std::string& part;
    bool found;
  } search{part, false};
  ::dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        if (info->dlpi_name && std::string(info->dlpi_name).find(s->part) != std::string::npos) s->found = true;
        return 0;
      },
      &search);
  return search.found;
}
