// One command's session against the simulated card served on its socket, as
// tessalyctl meets it: how many connections the card accepts and whether the
// supplicant library is loaded at all.
#include "cli/cli_session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "card/card_registration.h"
#include "card/sim_card.h"
#include "card/time_source.h"
#include "cli/commands.h"
#include "platform/device_tree.h"
#include "platform/registry.h"
#include "platform/socket_transport.h"
#include "simcard/card_harness.h"
#include "support/test_root.h"

namespace tessaly::cli {
namespace {

// The card's device entry, driver key and socket in a fresh system root; the
// card counts the connections it accepts.
class ServedCard : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    std::unique_ptr<platform::Registry> registry = platform::OpenSystemRegistry();
    ASSERT_NE(registry, nullptr);
    ASSERT_TRUE(sim::InstallDriverKey(*registry, scenario_, error)) << error;
    const std::string devicePath = (root_ / "card0.sock").string();
    ASSERT_TRUE(
        platform::DeviceTree::ForSystemRoot().Publish(sim::MakeDeviceEntry(scenario_, "card0", devicePath, true)));
    ASSERT_TRUE(server_.Start(
        devicePath, [this](const platform::RequestFrame& request) { return card_.Handle(request); },
        [this](int) {
          ++connections_;
          return true;
        }));
    // A library that is there, so loading it would succeed.
    ::setenv("TESSALY_SUPPLICANT", TESSALY_SUPPLICANT_SO, 1);
  }
  void TearDown() override { ::unsetenv("TESSALY_SUPPLICANT"); }

  testing::TestRoot root_;
  sim::Scenario scenario_ = sim::testing::DefaultScenario();
  sim::SteadyTimeSource time_;
  sim::SimCard card_{scenario_, time_};
  std::atomic<int> connections_{0};
  platform::SocketServer server_;
};

TEST_F(ServedCard, StatusConnectsOnceAndLeavesTheSupplicantUnloaded) {
  std::string error;
  std::unique_ptr<CliSession> session = CliSession::Open(error, CliSession::RootUse::kReadOnly);
  ASSERT_NE(session, nullptr) << error;
  ASSERT_TRUE(session->BringUpCard("status", CliSession::SupplicantUse::kNotNeeded));
  EXPECT_FALSE(session->SupplicantLoadTried());

  ::testing::internal::CaptureStdout();
  const int exitCode = RunStatusCommand({});
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(exitCode, kExitOk);
  EXPECT_EQ(out.rfind("status: ", 0), 0u) << out;
  // The session above made one connection, the whole status command one more.
  EXPECT_EQ(connections_, 2);
}

// A command that may authenticate loads the library and finds the card
// through it; the library's own look at the card costs one connection, and
// the command's own connection one reconnect after it.
TEST_F(ServedCard, ACommandThatAuthenticatesLoadsTheSupplicant) {
  std::string error;
  std::unique_ptr<CliSession> session = CliSession::Open(error);
  ASSERT_NE(session, nullptr) << error;
  ASSERT_TRUE(session->BringUpCard("connect"));
  EXPECT_TRUE(session->SupplicantLoadTried());
  EXPECT_TRUE(session->SupplicantAvailable());
  EXPECT_EQ(connections_, 3);
}

}  // namespace
}  // namespace tessaly::cli
