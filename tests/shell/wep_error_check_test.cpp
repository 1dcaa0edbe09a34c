/*
 * Drives the WEP error check through a fake card transport and a manual clock. A test scripts the
 * transmit and receive counters, arms the check so that they become the baseline, scripts new ones
 * and runs the check, which leaves its verdict in the shared CardState. The timer is exercised
 * separately, with a handler that counts ticks while the clock is moved by hand.
 */
#include "shell/wep_error_check.h"

#include <gtest/gtest.h>

#include <vector>

#include "driver/oid_catalog.h"
#include "driver/oid_channel.h"
#include "platform/manual_clock.h"
#include "support/fake_card_transport.h"

namespace tessaly::shell {
namespace {

using namespace std::chrono_literals;
using namespace tessaly::driver;

class WepErrorCheckTest : public ::testing::Test {
 protected:
  void SetUp() override { channel.SetDevicePath("card"); }

  void Counters(std::uint64_t fragments, std::uint32_t received) {
    StatisticsRecord statistics;
    statistics.transmittedFragmentCount = fragments;
    statistics.fcsErrorCount = 99;  // a neighbouring counter must not be taken
    const auto encoded = EncodeStatistics(statistics);
    transport.Answer(OID_802_11_STATISTICS, {encoded.begin(), encoded.end()});
    transport.AnswerU32(OID_GEN_RCV_OK, received);
  }

  testing::FakeCardTransport transport;
  platform::ManualClock clock;
  OidChannel channel{transport, clock};
  CardState card;
  WepErrorCheck check{channel, card, clock};
};

TEST_F(WepErrorCheckTest, FramesOutNothingBackIsAWepError) {
  struct Case {
    const char* name;
    std::uint64_t fragments;
    std::uint32_t received;
    bool errorBefore;
    bool error;
    bool active;
  };
  // Baselines: 1000 fragments sent, 50 frames received.
  const std::vector<Case> cases = {
      {"eleven unanswered fragments", 1011, 50, false, true, true},
      {"ten are not yet an error", 1010, 50, false, false, true},
      {"frames came back", 1500, 51, false, false, true},
      {"error persists", 1500, 50, true, true, true},
      {"error clears and the check stands down", 1500, 60, true, false, false},
      {"counter went backwards", 10, 50, false, false, true},
  };
  // 1011 - 1000 = 11 fragments with no new frame raise the error, 10 do not. With the error
  // already set, 60 received frames clear it and end the check.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Counters(1000, 50);
    check.Arm();
    // Set after Arm(), because card and check are shared by all cases and the flag may still hold
    // the previous result.
    card.wepError = c.errorBefore;
    Counters(c.fragments, c.received);
    check.Check();
    EXPECT_EQ(card.wepError, c.error);
    EXPECT_EQ(check.IsActive(), c.active);
    EXPECT_EQ(check.SavedTransmittedFragments(), c.fragments);
    EXPECT_EQ(check.SavedReceivedFrames(), c.received);
  }
}

// With the answers gone the saved counters become 0, and the drop from 1000 must not pass for
// unanswered traffic.
TEST_F(WepErrorCheckTest, UnreadableCountersReadAsZero) {
  Counters(1000, 50);
  check.Arm();
  transport.answers.clear();
  check.Check();
  EXPECT_FALSE(card.wepError);
  EXPECT_EQ(check.SavedTransmittedFragments(), 0u);
  EXPECT_EQ(check.SavedReceivedFrames(), 0u);
}

TEST_F(WepErrorCheckTest, TimerThreeRunsEveryTenSecondsUntilStopped) {
  int fired = 0;
  check.SetTimerHandler([&] { ++fired; });
  check.Arm();
  EXPECT_TRUE(check.TimerRunning());
  // Ticks fall at 10 s and exactly at 20 s.
  clock.Advance(20000ms);
  EXPECT_EQ(fired, 2);
  check.StartTimer();  // restarting moves the next tick
  clock.Advance(5000ms);
  EXPECT_EQ(fired, 2);
  check.StopTimer();
  clock.Advance(20000ms);
  EXPECT_EQ(fired, 2);
  EXPECT_EQ(clock.ActiveCount(), 0u);
  check.Disarm();
  EXPECT_FALSE(check.IsActive());
}

}  // namespace
}  // namespace tessaly::shell
