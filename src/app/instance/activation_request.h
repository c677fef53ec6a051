#pragma once

// What a later copy hands the first with its request to show the window: the tokens its launcher
// gave it, so the desktop lets the first copy's window come forward as the answer to a launch.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace instance {

struct ActivationRequest {
  std::string xdg_activation_token;  // Wayland (XDG_ACTIVATION_TOKEN)
  std::string desktop_startup_id;    // X11 startup notification (DESKTOP_STARTUP_ID)

  bool operator==(const ActivationRequest&) const = default;
};

// The tokens of this process's own start, as the environment holds them.
ActivationRequest ActivationRequestOfEnvironment();

// The environment variables the tokens come in.
std::vector<const char*> TokenVariables();

// The request as one line: "show", then " name=value" for each token that can travel (printable
// ASCII without blanks, at most kMaxTokenLength characters); others are left out.
std::string EncodeActivationRequest(const ActivationRequest& request);

// The request in one line without its line end; nothing when it is not a request to show.
// Unknown names are passed over, so a later version may add some.
std::optional<ActivationRequest> DecodeActivationRequest(std::string_view line);

inline constexpr std::size_t kMaxTokenLength = 1024;

}  // namespace instance
