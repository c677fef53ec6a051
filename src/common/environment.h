#pragma once

#include <optional>
#include <string>

namespace env {

std::optional<std::string> Get(const std::string& name);
// For tests and benchmarks only: once the program runs, its environment never changes (other
// threads read it); what it must not keep leaves it first thing in main.
void Set(const std::string& name, const std::string& value);
void Unset(const std::string& name);

}  // namespace env
