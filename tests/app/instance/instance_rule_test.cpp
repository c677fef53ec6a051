#include "app/instance/instance_rule.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Claims succeed from the given attempt on (0: never); activations succeed when `answers`.
class FakeRendezvous : public InstanceRendezvous {
 public:
  FakeRendezvous(int free_from_claim, bool answers) : free_from_claim_(free_from_claim), answers_(answers) {}
  bool Claim() override {
    ++claims;
    return free_from_claim_ != 0 && claims >= free_from_claim_;
  }
  bool ActivateRunningCopy(int timeout_ms) override {
    activations.push_back(timeout_ms);
    return answers_;
  }
  int claims = 0;
  std::vector<int> activations;

 private:
  int free_from_claim_;
  bool answers_;
};

TEST(InstanceRule, TheFirstCopyRunsALaterOneRaisesItAndEndsWithZero) {
  FakeRendezvous first(1, false);
  EXPECT_EQ(EndIfAnotherCopyRuns(first), std::nullopt);
  EXPECT_TRUE(first.activations.empty());

  FakeRendezvous later(0, true);
  EXPECT_EQ(EndIfAnotherCopyRuns(later), 0);
  EXPECT_EQ(later.activations, std::vector<int>{kActivateSliceMs});
}

// The first copy is closing: it no longer answers and lets go of the rendezvous a moment later.
TEST(InstanceRule, ACopyThatGetsNoAnswerClaimsAgainAndRuns) {
  FakeRendezvous later(3, false);
  EXPECT_EQ(EndIfAnotherCopyRuns(later), std::nullopt);
  EXPECT_EQ(later.claims, 3);
  EXPECT_EQ(later.activations.size(), 2u);
}

// A first copy that hangs never keeps a start from happening.
TEST(InstanceRule, ACopyThatNeverGetsAnAnswerRunsWhenTheTimeIsUp) {
  FakeRendezvous later(0, false);
  EXPECT_EQ(EndIfAnotherCopyRuns(later, 100), std::nullopt);
  ASSERT_FALSE(later.activations.empty());
  for (int slice : later.activations) EXPECT_LE(slice, kActivateSliceMs);
}

}  // namespace
