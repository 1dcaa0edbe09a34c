// tessalyctl and the competing configuration service, as whole processes
// against tessaly-simcard, whose competing service is the registry stand-in:
// while the service manages the card nothing configures it, and the two
// hand-overs work from the command line as from the tray menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/registry.h"
#include "shell/zero_config.h"
#include "support/process.h"
#include "support/sim_programs.h"
#include "support/test_root.h"

namespace tessaly {
namespace {

using platform::RegRoot;
using testing::RunResult;
using testing::RunSimcardCtl;
using testing::RunTessalyctl;
using testing::SimcardTrace;
using testing::SplitLines;

constexpr char kStandInName[] = "the system's wireless configuration service";

// Compares whole lines, so a line that merely contains the text, or goes on after it, does not
// count.
bool HasLine(const std::string& text, const std::string& line) {
  const auto lines = SplitLines(text);
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class CliManager : public ::testing::Test {
 protected:
  void SetUp() override {
    // The card has to run before the commands below, which need one to work on.
    testing::SimCard card = testing::StartSimCard();
    card_ = std::move(card.process);
    ASSERT_TRUE(card_);
    ASSERT_FALSE(card.devicePath.empty()) << "no device line";
    registry_ = platform::OpenSystemRegistry();
    ASSERT_TRUE(registry_);
    // Stored before the service is marked as running, so that every test starts with a profile it
    // could activate.
    const RunResult add = RunTessalyctl({"profile", "add", "Lobby", "--ssid", "Lobby"});
    ASSERT_EQ(add.exitCode, 0) << add.err;
    // The service runs, and a card without an entry of its own is its card.
    ASSERT_TRUE(registry_->CreateKey(RegRoot::LocalMachine, shell::kZeroConfigServiceKey));
    // Writing the state value is all it takes to have the service "run" here, and the same value
    // shows later whether a command stopped or started it.
    ASSERT_TRUE(registry_->SetDword(RegRoot::LocalMachine, shell::kZeroConfigServiceKey, shell::kZeroConfigStateValue,
                                    static_cast<std::uint32_t>(shell::ServiceState::kRunning)));
    // Comes last, so that whatever the trace holds in a test was caused by the test itself.
    ASSERT_EQ(RunSimcardCtl({"clear-trace"}).exitCode, 0);
  }

  // Empty when the value is missing. An empty optional equals no state, so the comparisons below
  // fail then, too.
  std::optional<std::uint32_t> ServiceState() {
    return registry_->GetDword(RegRoot::LocalMachine, shell::kZeroConfigServiceKey, shell::kZeroConfigStateValue);
  }

  // Members are destroyed in reverse order: the registry and the card's process go first, the root
  // folder they work in last.
  testing::TestRoot root_;
  std::unique_ptr<testing::Process> card_;
  std::unique_ptr<platform::Registry> registry_;
};

TEST_F(CliManager, WhileTheServiceManagesTheCardCommandsThatConfigureItAreRefused) {
  // Reading the status stays allowed while the service has the card, and it says who the manager
  // is.
  const RunResult status = RunTessalyctl({"status"});
  EXPECT_EQ(status.exitCode, 0) << status.err;
  EXPECT_TRUE(HasLine(status.out, std::string("manager: ") + kStandInName)) << status.out;

  // Three different ways to configure the card. Each has to be refused with the reason and with
  // the command that takes the card over.
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"profile", "activate", "Lobby"}, std::vector<std::string>{"apply"},
        std::vector<std::string>{"connect", "Lobby"}}) {
    const RunResult refused = RunTessalyctl(command);
    EXPECT_EQ(refused.exitCode, 1) << command[0];
    EXPECT_NE(refused.err.find("manages the card"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("tessalyctl manager use-tessaly"), std::string::npos) << refused.err;
  }
  // Covers the status run as well as the three refused commands, since nothing has cleared the
  // trace since SetUp.
  EXPECT_TRUE(SimcardTrace().empty()) << "nothing reached the card";
  EXPECT_EQ(ServiceState(), static_cast<std::uint32_t>(shell::ServiceState::kRunning));
}

TEST_F(CliManager, TakingTheCardOverAndGivingItBack) {
  // The steps build on one another: show the manager, take the card, use it, give it back. Each
  // expects the state that the step before it left.
  const RunResult show = RunTessalyctl({"manager"});
  EXPECT_EQ(show.exitCode, 0) << show.err;
  EXPECT_EQ(show.out, std::string("manager: ") + kStandInName + "\n");

  // The SSID is the one already stored, so the edit changes nothing for the steps that follow.
  ASSERT_EQ(RunTessalyctl({"profile", "edit", "Lobby", "--ssid", "Lobby"}).exitCode, 0);  // storing is allowed
  const RunResult take = RunTessalyctl({"manager", "use-tessaly"});
  ASSERT_EQ(take.exitCode, 0) << take.err;
  EXPECT_TRUE(HasLine(take.out, "manager: Tessaly")) << take.out;
  EXPECT_EQ(ServiceState(), static_cast<std::uint32_t>(shell::ServiceState::kStopped));
  EXPECT_FALSE(SimcardTrace().empty()) << "the configuration in force was sent";

  // The command refused in the test above now goes through, because the service is stopped.
  const RunResult activate = RunTessalyctl({"profile", "activate", "Lobby"});
  EXPECT_EQ(activate.exitCode, 0) << activate.err;
  const RunResult status = RunTessalyctl({"status"});
  EXPECT_TRUE(HasLine(status.out, "status: Connected")) << status.out;
  // With Tessaly in charge the status has no manager line at all; the line appears for another
  // manager.
  EXPECT_EQ(status.out.find("manager:"), std::string::npos) << status.out;

  const RunResult giveBack = RunTessalyctl({"manager", "use-system"});
  ASSERT_EQ(giveBack.exitCode, 0) << giveBack.err;
  EXPECT_EQ(ServiceState(), static_cast<std::uint32_t>(shell::ServiceState::kRunning));
  // "manager show" and "manager" alone print the same line, so this also shows the card back where
  // it began.
  EXPECT_EQ(RunTessalyctl({"manager", "show"}).out, std::string("manager: ") + kStandInName + "\n");
}

TEST_F(CliManager, UnknownActionsAreUsageErrors) {
  const RunResult bad = RunTessalyctl({"manager", "networkmanager"});
  EXPECT_EQ(bad.exitCode, 2);
  // The error has to name the actions that do exist.
  EXPECT_NE(bad.err.find("use-tessaly"), std::string::npos) << bad.err;
  // An unknown word must not be taken for either hand-over, so the service still runs.
  EXPECT_EQ(ServiceState(), static_cast<std::uint32_t>(shell::ServiceState::kRunning));
}

}  // namespace
}  // namespace tessaly
