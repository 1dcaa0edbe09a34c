// Activations under random faults, a bounded run with a fixed seed (the long
// run is bench/activation_soak): no command hangs or crashes, each reports
// what the card really did, and no stored profile is torn or lost.
#include <gtest/gtest.h>

#include <sstream>

#include "support/activation_soak.h"
#include "support/sim_programs.h"
#include "support/test_root.h"

namespace tessaly {
namespace {

constexpr int kActivations = 40;
constexpr std::uint32_t kSeed = 20061;

TEST(ActivationSoak, EveryActivationUnderFaultsReportsWhatTheCardDid) {
  testing::TestRoot root;
  testing::SimCard card = testing::StartSimCard();
  ASSERT_TRUE(card.process);
  ASSERT_FALSE(card.devicePath.empty());

  std::ostringstream log;
  const testing::SoakFigures f = testing::RunActivationSoak(card.process->pid(), kActivations, kSeed, &log);
  std::ostringstream figures;
  testing::PrintSoakFigures(f, figures);
  SCOPED_TRACE(figures.str() + log.str());

  EXPECT_EQ(f.activations, kActivations);
  EXPECT_EQ(f.timedOut, 0);
  EXPECT_EQ(f.crashes, 0);
  EXPECT_EQ(f.wrongReports, 0);
  EXPECT_EQ(f.tornStores, 0);
  EXPECT_EQ(f.failuresReportedCorrectly + f.successesConfirmed, kActivations);
  // The seed gives every kind of fault, so each path was walked.
  for (int n : f.faults) EXPECT_GT(n, 0);
  EXPECT_GT(f.failuresReportedCorrectly, 0);
  EXPECT_GT(f.successesConfirmed, 0);
}

}  // namespace
}  // namespace tessaly
