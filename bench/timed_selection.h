#pragma once

// One automatic choice of an entry point, timed from the request to its answer.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "common/ui_thread.h"
#include "net/server_selection.h"

// Milliseconds until the choice among `hosts` answered; `chosen` gets the host, or "(none)".
inline double TimeSelection(IcmpEcho& echo, RdpProbe* rdp, const std::vector<std::string>& hosts, std::string* chosen) {
  ManualUiThread ui;
  ServerSelection selection(ui, echo, RdpFallback{rdp});
  std::vector<std::string> texts = {"auto"};
  texts.insert(texts.end(), hosts.begin(), hosts.end());
  const ServerList list = MakeServerList(texts);
  std::optional<std::optional<std::string>> answer;
  const auto t0 = std::chrono::steady_clock::now();
  selection.SelectServer("auto", list, "", [&](std::optional<std::string> h) { answer = std::move(h); });
  ui.RunUntil([&] { return answer.has_value(); });
  const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  *chosen = answer && *answer ? **answer : "(none)";
  return ms;
}
