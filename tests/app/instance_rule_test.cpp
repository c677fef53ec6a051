/*
 * Checks EndIfAnotherCopyRuns against a fake rendezvous: a copy that claims first gets no exit
 * code and asks nothing, while a later copy asks the running one once with kActivateTimeoutMs and
 * ends with zero.
 */
#include "app/instance_rule.h"

#include <gtest/gtest.h>

namespace {

class FakeRendezvous : public InstanceRendezvous {
 public:
  explicit FakeRendezvous(bool first, bool answers = true) : first_(first), answers_(answers) {}
  bool Claim() override { return first_; }
  bool ActivateRunningCopy(int timeout_ms) override {
    activations.push_back(timeout_ms);
    return answers_;
  }
  std::vector<int> activations;

 private:
  bool first_;
  bool answers_;
};

TEST(InstanceRule, TheFirstCopyRunsALaterOneRaisesItAndEndsWithZero) {
  FakeRendezvous first(true);
  EXPECT_EQ(EndIfAnotherCopyRuns(first), std::nullopt);
  EXPECT_TRUE(first.activations.empty());

  // Zero even when the running copy does not answer.
  for (bool answers : {true, false}) {
    FakeRendezvous later(false, answers);
    EXPECT_EQ(EndIfAnotherCopyRuns(later), 0) << answers;
    EXPECT_EQ(later.activations, std::vector<int>{kActivateTimeoutMs});
  }
}

}  // namespace
