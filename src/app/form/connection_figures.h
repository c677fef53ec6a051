#pragma once

// What the window tells of the measurements it makes anyway: each entry point's latest figure in
// the entry-point list, the log line that explains an automatic choice, and the health line of the
// Connect page. Pure: every answer follows from its arguments (a language's texts, the
// measurements, the time now). Front ends only draw the results; nothing reads a figure back out
// of a text.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/form/controls.h"
#include "lang/lang_strings.h"
#include "net/diag_history.h"
#include "net/ping_values.h"

using FigureClock = std::chrono::steady_clock;
// A figure older than this is no longer shown.
inline constexpr std::chrono::minutes kFigureLifetime{10};
// How many of the latest diagnostics cycles the health line weighs.
inline constexpr std::size_t kHealthCycles = 3;

// The latest measurement of one entry point, kept beside the entry's ping record: its result, or
// that an automatic choice left it out (the excluded entry point).
struct EntryFigure {
  TPingValues values;
  FigureClock::time_point taken;
  bool skipped = false;

  bool operator==(const EntryFigure&) const = default;
};

// Whether a figure is still shown at `now`: for ten minutes after it was taken.
bool FigureCurrent(const std::optional<EntryFigure>& figure, FigureClock::time_point now);

// "23 ms", "23 ms, 50% loss" or "no answer".
std::string FigureText(const LangTable& texts, const TPingValues& values);

// The list's row for an entry point: the host, and its figure while current ("rd1 — 23 ms"), or
// that the automatic choice left it out.
std::string EntryRowText(const LangTable& texts, std::string_view host, const std::optional<EntryFigure>& figure,
                         FigureClock::time_point now);

// The automatic item's row: its caption, and the host the last automatic choice chose with that
// host's current figure ("Select automatically — rd3, 23 ms"); the caption alone without one.
std::string AutoRowText(const LangTable& texts, std::string_view caption, std::string_view chosen,
                        const std::optional<EntryFigure>& chosen_figure, FigureClock::time_point now);

// When the first of the figures still shown expires; none when nothing is shown.
std::optional<FigureClock::time_point> NextExpiry(std::span<const std::optional<EntryFigure>> figures,
                                                  FigureClock::time_point now);

// One host of an automatic choice and the result the choice weighed.
struct ChoiceFigure {
  std::string host;
  TPingValues values;
};

// The log line of one automatic choice: when, the chosen host and its figure, every other measured
// host's figure, the host left out, and whether the RDP services decided because no ping came back.
struct ChoiceExplained {
  std::string time;  // as the log writes times
  std::string chosen;
  std::vector<ChoiceFigure> measured;  // the chosen host among them
  std::optional<std::string> skipped;
  bool by_rdp_service = false;
};
std::string ChoiceLogLine(const LangTable& texts, const ChoiceExplained& choice);

// The network to the watched entry point over its latest diagnostics cycles (oldest first):
// no answer when the latest cycle got none; unstable when any of the last kHealthCycles lost a
// ping or took longer than the diagnostics' threshold; good otherwise.
HealthState HealthOf(std::span<const DiagSample> cycles);

// The health line: the state in words and the latest cycle's figure.
std::string HealthText(const LangTable& texts, HealthState state, const DiagSample& latest);

// The colour of the mark beside the health line, as 0xRRGGBB; the words carry the state without it.
std::uint32_t HealthMarkColour(HealthState state);
