#pragma once

#include <memory>
#include <string>
#include <vector>

#include "net/ping_values.h"

// One entry of a server list: a host text (or, at entry 0 of the entry-point list, the caption of
// the automatic choice) carrying its own ping record. Copies of an entry share the record.
struct ServerEntry {
  std::string text;
  std::shared_ptr<TPingValues> values = std::make_shared<TPingValues>();
};

using ServerList = std::vector<ServerEntry>;

// A list of the given texts, each with a fresh zeroed record.
ServerList MakeServerList(const std::vector<std::string>& texts);
