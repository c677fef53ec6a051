/*
 * Turns a launch's activation tokens into the one-line request a later copy sends the first, and
 * back. The environment reader, the variable list, the encoder and the decoder all walk the same
 * field table. Only tokens that pass the same length and character test are written or accepted.
 */
#include "app/instance/activation_request.h"

#include <algorithm>

#include "common/environment.h"

namespace instance {

namespace {

constexpr std::string_view kShow = "show";

// One row per token: its name on the line, the member it fills and its environment variable. A new
// row extends reading, listing, encoding and decoding at once.
struct TokenField {
  std::string_view name;
  std::string ActivationRequest::*value;
  const char* variable;
};

constexpr TokenField kFields[] = {
    {"xdg-activation-token", &ActivationRequest::xdg_activation_token, "XDG_ACTIVATION_TOKEN"},
    {"desktop-startup-id", &ActivationRequest::desktop_startup_id, "DESKTOP_STARTUP_ID"},
};

// Rejects empty tokens, tokens longer than 1024 characters, and any byte at or below the space or
// at or above 0x7F. Space separates fields, so it can never appear inside a value.
bool CanTravel(std::string_view token) {
  return !token.empty() && token.size() <= kMaxTokenLength &&
         std::all_of(token.begin(), token.end(), [](char c) { return c > ' ' && c < 0x7F; });
}

}  // namespace

ActivationRequest ActivationRequestOfEnvironment() {
  ActivationRequest request;
  for (const TokenField& f : kFields) request.*f.value = env::Get(f.variable).value_or("");
  return request;
}

std::vector<const char*> TokenVariables() {
  std::vector<const char*> names;
  for (const TokenField& f : kFields) names.push_back(f.variable);
  return names;
}

// With only an XDG token "abc" set, the line is "show xdg-activation-token=abc"; with no token
// that can travel, it is just "show".
std::string EncodeActivationRequest(const ActivationRequest& request) {
  std::string line(kShow);
  for (const TokenField& f : kFields) {
    if (!CanTravel(request.*f.value)) continue;
    line += ' ';
    line += f.name;
    line += '=';
    line += request.*f.value;
  }
  return line;
}

// "show" alone gives a request with both tokens empty. "showx" and a doubled or trailing space
// fail, since a field must follow a single space and contain '='. The value starts after the first
// '=', so it may hold more. A repeated name keeps the last accepted value, and a value that cannot
// travel is dropped without failing the line.
std::optional<ActivationRequest> DecodeActivationRequest(std::string_view line) {
  if (line.substr(0, kShow.size()) != kShow) return std::nullopt;
  line.remove_prefix(kShow.size());
  ActivationRequest request;
  while (!line.empty()) {
    if (line.front() != ' ') return std::nullopt;
    line.remove_prefix(1);
    const std::string_view field = line.substr(0, line.find(' '));
    line.remove_prefix(field.size());
    const std::size_t equals = field.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const std::string_view value = field.substr(equals + 1);
    for (const TokenField& f : kFields) {
      if (f.name == field.substr(0, equals) && CanTravel(value)) request.*f.value = std::string(value);
    }
  }
  return request;
}

}  // namespace instance
