// What tessalyctl reports when an activation does not take: a setting the
// card refuses on every try, a second activation that takes the card over,
// and a card that stops answering. Whole processes against tessaly-simcard.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <thread>
#include <vector>

#include "support/process.h"
#include "support/sim_card_fixture.h"
#include "support/sim_programs.h"

namespace tessaly {
namespace {

using testing::Contains;
using testing::RunResult;
using testing::RunSimcardCtl;
using testing::RunTessalyctl;

// Each test starts with a running card and three stored profiles. Open needs no key, while Off and
// Home name different networks, so the SSID in the status tells which of the two activations holds
// the card.
class ActivationFaults : public testing::SimCardFixture {
 protected:
  void SetUp() override {
    // An ASSERT that fails inside StartCard leaves just that function. The wrapper ends SetUp as
    // well, so no profile is added without a card.
    ASSERT_NO_FATAL_FAILURE(StartCard());
    Add({"Open", "--ssid", "Lobby"});
    Add({"Off", "--ssid", "OfficeWPA2", "--auth", "wpa2-psk", "--encryption", "aes", "--psk", "tessaly-office"});
    Add({"Home", "--ssid", "HomeWPA", "--auth", "wpa-psk", "--encryption", "tkip", "--psk", "tessaly-home"});
  }

  // A failed add is a fatal failure, and after one in SetUp gtest skips the test body.
  void Add(std::vector<std::string> args) {
    args.insert(args.begin(), {"profile", "add"});
    const RunResult r = RunTessalyctl(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }

  std::string StatusLine() {
    const RunResult r = RunTessalyctl({"status"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // An output without lines gives an empty string, which then fails the caller's comparison,
    // since front() of an empty vector is undefined.
    return testing::SplitLines(r.out).empty() ? std::string() : testing::SplitLines(r.out).front();
  }
};

struct RefusalCase {
  std::vector<std::string> command;
  const char* oid;  // the set form the card refuses
  const char* named;
};

TEST_F(ActivationFaults, ASettingRefusedOnEveryTryFailsTheActivationByName) {
  const std::vector<RefusalCase> cases = {
      {{"profile", "activate", "Open"}, "0x0D810102", "OID_802_11_SSID (0x0D810102) after 3 tries"},
      {{"profile", "activate", "Off"}, "0x0D810118", "OID_802_11_AUTHENTICATION_MODE (0x0D810118) after 3 tries"},
      {{"apply"}, "0x0DF1010C", "OID_CARD_WIRELESS_MODE (0x0DF1010C) after 3 tries"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.command.back() + " " + c.oid);
    // 1000 refusals are far more than the 3 tries the message reports, so no try gets through. The
    // count goes back to 0 at the end of the round, or the next command could fail on this setting
    // instead of its own.
    ASSERT_EQ(RunSimcardCtl({"refuse", c.oid, "1000"}).exitCode, 0);
    const RunResult r = RunTessalyctl(c.command);
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_TRUE(Contains(r.err, std::string("the card refused ") + c.named)) << r.err;
    EXPECT_FALSE(Contains(r.out, "activated")) << r.out;
    ASSERT_EQ(RunSimcardCtl({"refuse", c.oid, "0"}).exitCode, 0);
  }
  // The join was refused last: the card, and so the status, has no link.
  ASSERT_EQ(RunSimcardCtl({"refuse", "0x0D810102", "1000"}).exitCode, 0);
  // The refusal stays in force through the status check and is then replaced by a count of 2.
  EXPECT_EQ(RunTessalyctl({"profile", "activate", "Open"}).exitCode, 1);
  EXPECT_EQ(StatusLine(), "status: Disconnected");

  // Refused only twice: the third try gets through and the activation stands.
  ASSERT_EQ(RunSimcardCtl({"refuse", "0x0D810102", "2"}).exitCode, 0);
  const RunResult r = RunTessalyctl({"profile", "activate", "Open"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(StatusLine(), "status: Connected");
}

// Either process may win, so the test takes winner and loser from the exit codes and repeats the
// race. Differing codes are asserted first, as the names mean nothing when both succeed or both
// fail.
TEST_F(ActivationFaults, OfTwoConcurrentActivationsTheLoserReportsTheTakeover) {
  constexpr int kRounds = 3;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    RunResult off;
    RunResult home;
    // Each thread writes its own result, and both are joined before either result is read.
    std::thread first([&off] { off = RunTessalyctl({"profile", "activate", "Off"}); });
    std::thread second([&home] { home = RunTessalyctl({"profile", "activate", "Home"}); });
    first.join();
    second.join();
    ASSERT_NE(off.exitCode, home.exitCode) << off.err << home.err;
    const RunResult& winner = off.exitCode == 0 ? off : home;
    const RunResult& loser = off.exitCode == 0 ? home : off;
    const std::string winnerName = off.exitCode == 0 ? "Off" : "Home";
    EXPECT_TRUE(Contains(winner.out, "authentication: accepted")) << winner.out;
    EXPECT_TRUE(Contains(winner.out, "activated " + winnerName)) << winner.out;
    EXPECT_EQ(loser.exitCode, 1);
    EXPECT_TRUE(Contains(loser.err, "another activation took over the card (profile '" + winnerName + "')"))
        << loser.err;
    // Losing the card to another activation must not be reported as a refused password.
    EXPECT_FALSE(Contains(loser.out + loser.err, "rejected")) << loser.out << loser.err;

    // The card has to be on the winner's network: Off leads to OfficeWPA2, Home to HomeWPA.
    const RunResult status = RunTessalyctl({"status"});
    EXPECT_TRUE(Contains(status.out, winnerName == "Off" ? "ssid: OfficeWPA2" : "ssid: HomeWPA")) << status.out;
  }
}

TEST_F(ActivationFaults, ACardThatStopsAnsweringEndsEachCommandWithFailure) {
  ASSERT_EQ(RunTessalyctl({"profile", "activate", "Open"}).exitCode, 0);
  // SIGSTOP freezes the simulator but keeps the process alive, so the commands meet silence and
  // not a card that has gone away. They have to give up by themselves.
  ASSERT_EQ(::kill(card_->pid(), SIGSTOP), 0);
  const std::vector<std::vector<std::string>> commands = {
      {"status"}, {"profile", "activate", "Open"}, {"profile", "activate", "Off"}, {"apply"}, {"status"}};
  std::vector<RunResult> results;
  for (const auto& command : commands) results.push_back(RunTessalyctl(command));
  // The card is woken before the results are checked, so that a failed check cannot leave it
  // frozen.
  ASSERT_EQ(::kill(card_->pid(), SIGCONT), 0);
  for (std::size_t i = 0; i < commands.size(); ++i) {
    SCOPED_TRACE(commands[i].back());
    EXPECT_FALSE(results[i].timedOut);
    EXPECT_EQ(results[i].exitCode, 1) << results[i].out;
    EXPECT_TRUE(Contains(results[i].err, "the card does not answer")) << results[i].err;
    EXPECT_FALSE(Contains(results[i].out, "Connected")) << results[i].out;
  }
  // Answering again, the card is found as before.
  EXPECT_EQ(StatusLine(), "status: Connected");
}

}  // namespace
}  // namespace tessaly
