// The model behind the entry points' figures, the automatic choice's log line and the health line:
// measurements in, state and texts in both languages out.
#include "app/form/connection_figures.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::chrono_literals;

// Built once on the first call and shared by every test below, so each case does not rebuild a
// table.
const LangTable& Ru() {
  static const LangTable table = LangStringsFor(kLangRu);
  return table;
}
const LangTable& En() {
  static const LangTable table = LangStringsFor(kLangEn);
  return table;
}

// The average fills both of the first two fields, lost and sent fill the fourth and fifth, and the
// rest are zero.
TPingValues Pings(std::uint32_t average, std::uint32_t lost, std::uint32_t sent) {
  return {average, average, 0, lost, sent, 0};
}
// Every ping lost, two of two, with kNoAnswer in place of the figures; the texts show it as "no
// answer".
const TPingValues kSilent{kNoAnswer, kNoAnswer, 0, 2, 2, kNoAnswer};

// Each cycle sends five pings, so one lost ping gives 20 % in the health text.
DiagSample Cycle(std::uint32_t average, std::uint32_t lost = 0) { return {average, average, lost, 5}; }
const DiagSample kSilentCycle{kNoAnswer, kNoAnswer, 5, 5};

TEST(ConnectionFigures, AFigureIsTheAverageWithItsLossOrNoAnswer) {
  struct Case {
    const char* name;
    TPingValues values;
    const char* ru;
    const char* en;
  };
  // The loss percentage is lost over sent: 1 of 2 gives 50 and 1 of 5 gives 20, while 1 of 300
  // (0.33 %) is shown as 1, not 0. All-zero values, with nothing sent, read as no answer. Russian
  // puts a space before "%", English does not.
  const Case cases[] = {
      {"every ping answered", Pings(12, 0, 2), "12 мс", "12 ms"},
      {"under a millisecond is an answer", Pings(0, 0, 2), "0 мс", "0 ms"},
      {"one of two lost", Pings(12, 1, 2), "12 мс, потери 50 %", "12 ms, 50% loss"},
      {"one of five lost", Pings(40, 1, 5), "40 мс, потери 20 %", "40 ms, 20% loss"},
      {"a small loss is never shown as none", Pings(40, 1, 300), "40 мс, потери 1 %", "40 ms, 1% loss"},
      {"every ping lost", kSilent, "нет ответа", "no answer"},
      {"nothing sent", TPingValues{}, "нет ответа", "no answer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FigureText(Ru(), c.values), c.ru);
    EXPECT_EQ(FigureText(En(), c.values), c.en);
  }
}

TEST(ConnectionFigures, ARowShowsItsFigureForTenMinutesThenTheHostAlone) {
  const FigureClock::time_point taken{};
  const EntryFigure figure{Pings(23, 0, 2), taken};
  // The third field marks an entry left out of the automatic choice; it has no measured values.
  const EntryFigure skipped{{}, taken, true};
  struct Case {
    const char* name;
    std::optional<EntryFigure> figure;
    FigureClock::duration age;
    const char* ru;
    const char* en;
  };
  // The ten-minute bound is inclusive: an age of exactly 10min still shows the figure, and 10min
  // plus 1ms does not. A left-out mark expires the same way. Russian joins the parts with an em
  // dash, English with a colon.
  const Case cases[] = {
      {"never measured", std::nullopt, 0s, "127.0.0.11", "127.0.0.11"},
      {"just measured", figure, 0s, "127.0.0.11 — 23 мс", "127.0.0.11: 23 ms"},
      {"ten minutes old", figure, 10min, "127.0.0.11 — 23 мс", "127.0.0.11: 23 ms"},
      {"older than ten minutes", figure, 10min + 1ms, "127.0.0.11", "127.0.0.11"},
      {"left out of a choice", skipped, 1min, "127.0.0.11 — не участвует в автовыборе",
       "127.0.0.11: not in the automatic choice"},
      {"left out long ago", skipped, 11min, "127.0.0.11", "127.0.0.11"},
      {"silent", EntryFigure{kSilent, taken}, 1s, "127.0.0.11 — нет ответа", "127.0.0.11: no answer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EntryRowText(Ru(), "127.0.0.11", c.figure, taken + c.age), c.ru);
    EXPECT_EQ(EntryRowText(En(), "127.0.0.11", c.figure, taken + c.age), c.en);
  }
}

TEST(ConnectionFigures, TheAutomaticRowNamesTheHostItChoseWhileItsFigureIsCurrent) {
  const FigureClock::time_point taken{};
  const EntryFigure figure{Pings(23, 1, 2), taken};
  EXPECT_EQ(AutoRowText(Ru(), "Выбрать автоматически", "127.0.0.13", figure, taken + 5min),
            "Выбрать автоматически — 127.0.0.13, 23 мс, потери 50 %");
  EXPECT_EQ(AutoRowText(En(), "Select automatically", "127.0.0.13", figure, taken + 5min),
            "Select automatically: 127.0.0.13, 23 ms, 50% loss");
  // The bare label comes back whenever the figure is older than ten minutes, no host has been
  // chosen (an empty name), or there is no figure.
  EXPECT_EQ(AutoRowText(En(), "Select automatically", "127.0.0.13", figure, taken + 11min), "Select automatically");
  EXPECT_EQ(AutoRowText(En(), "Select automatically", "", figure, taken), "Select automatically") << "nothing chosen yet";
  EXPECT_EQ(AutoRowText(En(), "Select automatically", "127.0.0.13", std::nullopt, taken), "Select automatically");
}

TEST(ConnectionFigures, TheNextExpiryIsTheFirstShownFiguresAndNoneWhenNothingShows) {
  const FigureClock::time_point t0{};
  const std::vector<std::optional<EntryFigure>> figures = {
      std::nullopt, EntryFigure{Pings(10, 0, 2), t0 + 2min}, EntryFigure{Pings(10, 0, 2), t0 + 1min},
      EntryFigure{{}, t0 + 3min, true}};
  // At 1min, the figure taken at 1min expires first, at 1min + 10min + 1ms. Once that moment has
  // passed, the 2min figure's expiry, 12min + 1ms, comes next.
  EXPECT_EQ(NextExpiry(figures, t0 + 1min), t0 + 11min + 1ms);
  EXPECT_EQ(NextExpiry(figures, t0 + 11min + 1ms), t0 + 12min + 1ms) << "the expired one no longer counts";
  // By 14min every figure is older than ten minutes, so nothing is left to expire.
  EXPECT_EQ(NextExpiry(figures, t0 + 14min), std::nullopt);
  EXPECT_EQ(NextExpiry(std::vector<std::optional<EntryFigure>>(7), t0), std::nullopt);
}

TEST(ConnectionFigures, TheChoicesLogLineNamesTheChosenHostAndEveryOthersFigure) {
  // The chosen host's own figure goes in parentheses after its name, and the other hosts follow in
  // list order. The optional last field names a host left out of the choice; it is mentioned at
  // the end of the line.
  ChoiceExplained choice{"2024-03-05 14:07:09", "127.0.0.13",
                         {{"127.0.0.11", Pings(40, 0, 2)}, {"127.0.0.13", Pings(12, 0, 2)},
                          {"127.0.0.14", kSilent}},
                         "127.0.0.12"};
  EXPECT_EQ(ChoiceLogLine(Ru(), choice),
            "2024-03-05 14:07:09 Автоматически выбрана точка входа 127.0.0.13 (12 мс); остальные: 127.0.0.11 — 40 мс; "
            "127.0.0.14 — нет ответа; 127.0.0.12 — не участвует в автовыборе");
  EXPECT_EQ(ChoiceLogLine(En(), choice),
            "2024-03-05 14:07:09 Entry point chosen automatically: 127.0.0.13 (12 ms); the others: 127.0.0.11 (40 ms); "
            "127.0.0.14 (no answer); 127.0.0.12: not in the automatic choice");

  // The services decided: the figures are theirs, and the line says why.
  choice.skipped.reset();
  // With no host left out and the RDP-service flag set, the closing note gives that reason
  // instead.
  choice.by_rdp_service = true;
  EXPECT_EQ(ChoiceLogLine(En(), choice),
            "2024-03-05 14:07:09 Entry point chosen automatically: 127.0.0.13 (12 ms); the others: 127.0.0.11 (40 ms); "
            "127.0.0.14 (no answer); no entry point answered a ping, chosen by its RDP service's answer");

  // When only the chosen host was measured and none was left out, the line has no "others" part.
  const ChoiceExplained alone{"2024-03-05 14:07:09", "127.0.0.11", {{"127.0.0.11", Pings(5, 1, 2)}}, std::nullopt};
  EXPECT_EQ(ChoiceLogLine(Ru(), alone), "2024-03-05 14:07:09 Автоматически выбрана точка входа 127.0.0.11 (5 мс, потери 50 %)");
}

TEST(ConnectionFigures, TheHealthOfRecentCyclesInWordsWithTheLatestFigure) {
  struct Case {
    const char* name;
    std::vector<DiagSample> cycles;  // oldest first
    HealthState state;
    const char* ru;
    const char* en;
  };
  // Only the latest three cycles count: a loss or a silent cycle among them makes the connection
  // unstable, and older trouble is forgotten. An average of up to 400 ms is good, and 401 is over
  // the threshold. If the latest cycle got no answer, the state is NoAnswer. The text always shows
  // the latest cycle's figure.
  const Case cases[] = {
      {"one clean cycle", {Cycle(23)}, HealthState::Good, "Связь: хорошая, 23 мс", "Connection: good, 23 ms"},
      {"at the threshold is still good", {Cycle(400), Cycle(400)}, HealthState::Good, "Связь: хорошая, 400 мс",
       "Connection: good, 400 ms"},
      {"over the threshold", {Cycle(23), Cycle(401)}, HealthState::Unstable, "Связь: нестабильная, 401 мс",
       "Connection: unstable, 401 ms"},
      {"the latest lost a ping", {Cycle(23), Cycle(25, 1)}, HealthState::Unstable,
       "Связь: нестабильная, 25 мс, потери 20 %", "Connection: unstable, 25 ms, 20% loss"},
      {"a loss two cycles ago", {Cycle(23, 2), Cycle(23), Cycle(24)}, HealthState::Unstable,
       "Связь: нестабильная, 24 мс", "Connection: unstable, 24 ms"},
      {"silent before, answering now", {kSilentCycle, Cycle(23), Cycle(24)}, HealthState::Unstable,
       "Связь: нестабильная, 24 мс", "Connection: unstable, 24 ms"},
      {"trouble older than the recent cycles", {Cycle(900, 3), Cycle(23), Cycle(24), Cycle(25)}, HealthState::Good,
       "Связь: хорошая, 25 мс", "Connection: good, 25 ms"},
      {"the latest got no answer", {Cycle(23), Cycle(23), kSilentCycle}, HealthState::NoAnswer,
       "Связь: точка входа не отвечает", "Connection: the entry point does not answer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HealthOf(c.cycles), c.state);
    EXPECT_EQ(HealthText(Ru(), c.state, c.cycles.back()), c.ru);
    EXPECT_EQ(HealthText(En(), c.state, c.cycles.back()), c.en);
  }
  // An empty history counts as no answer.
  EXPECT_EQ(HealthOf({}), HealthState::NoAnswer) << "no cycle: nothing answered";
}

}  // namespace
