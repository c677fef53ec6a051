// The cycle history the diagnostics chart draws: a ring of the last 120 cycles.
#include <gtest/gtest.h>

#include "net/diag_history.h"

namespace {

// Cycle k answers in k ms on the host and 1000 + k on the reference, at second k of the day.
ServerList CycleTargets(std::uint32_t k) {
  ServerList targets = MakeServerList({"entry", "reference"});
  *targets[0].values = {k, k + 5, 32, k % 5, 5, 64};
  *targets[1].values = {1000 + k, 1000 + k, 32, 0, 5, 64};
  return targets;
}

LocalDateTime SecondOfDay(std::uint32_t k) {
  return {2024, 3, 5, static_cast<int>(k / 3600 % 24), static_cast<int>(k / 60 % 60), static_cast<int>(k % 60)};
}

TEST(DiagHistory, KeepsTheLastCyclesOldestFirst) {
  for (const std::uint32_t recorded : {0u, 1u, 119u, 120u, 121u, 250u}) {
    SCOPED_TRACE(recorded);
    DiagHistory history;
    for (std::uint32_t k = 0; k < recorded; ++k) history.Record(SecondOfDay(k), CycleTargets(k));
    const std::size_t held = std::min<std::size_t>(recorded, DiagHistory::kCycles);
    ASSERT_EQ(history.Size(), held);
    EXPECT_EQ(history.Empty(), recorded == 0);
    for (std::size_t i = 0; i < held; ++i) {
      const std::uint32_t k = recorded - static_cast<std::uint32_t>(held) + static_cast<std::uint32_t>(i);
      const DiagHistory::Cycle& c = history.At(i);
      EXPECT_EQ(c.time.second, SecondOfDay(k).second);
      EXPECT_EQ(c.targets[0], (DiagSample{k, k + 5, k % 5, 5}));
      EXPECT_EQ(c.targets[1], (DiagSample{1000 + k, 1000 + k, 0, 5}));
    }
    EXPECT_EQ(history.Name(0), recorded ? "entry" : "");
    EXPECT_EQ(history.Name(1), recorded ? "reference" : "");
  }
}

TEST(DiagHistory, ClearForgetsCyclesAndNames) {
  DiagHistory history;
  for (std::uint32_t k = 0; k < 130; ++k) history.Record(SecondOfDay(k), CycleTargets(k));
  history.Clear();
  EXPECT_TRUE(history.Empty());
  EXPECT_EQ(history.Name(0), "");
  history.Record(SecondOfDay(7), CycleTargets(7));
  ASSERT_EQ(history.Size(), 1u);
  EXPECT_EQ(history.At(0).targets[0].average, 7u);
}

// A list shorter than the targets: the missing one counts as nothing sent, so neither a round trip
// nor a loss.
TEST(DiagHistory, AMissingTargetSendsNothing) {
  DiagHistory history;
  ServerList one = MakeServerList({"entry"});
  *one[0].values = {10000, 10000, 0, 5, 5, 10000};
  history.Record(SecondOfDay(1), one);
  const DiagSample& missing = history.At(0).targets[1];
  EXPECT_FALSE(missing.Answered());
  EXPECT_EQ(missing.lost, 0u);
  EXPECT_EQ(missing.sent, 0u);
  EXPECT_FALSE(history.At(0).targets[0].Answered()) << "five of five lost";
}

}  // namespace
