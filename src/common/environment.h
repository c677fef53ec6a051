#pragma once

#include <optional>
#include <string>

namespace env {

std::optional<std::string> Get(const std::string& name);
void Set(const std::string& name, const std::string& value);
void Unset(const std::string& name);

}  // namespace env
