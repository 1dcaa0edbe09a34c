/*
 * Checks the statistics page, which reads one 802.11 statistics record and two general receive
 * counters through the OID channel and shows them as ten numbers. The fixture sets the fake card's
 * answers and initialises the page; OnTimer or activation then makes it read them. Resetting sends
 * a command to the driver and zeroes the display without waiting for success. The manual clock
 * drives both the polling and the channel's retries of a refused command, so advancing it on an
 * active page would run both.
 */
#include "status/statistic_page.h"

#include <gtest/gtest.h>

#include <chrono>

#include "driver/oid_catalog.h"
#include "driver/oid_channel.h"
#include "platform/manual_clock.h"
#include "status/status_fakes.h"

namespace tessaly::status {
namespace {

using namespace statistics_ids;
using namespace std::chrono_literals;
using testing::FakeCard;
using testing::RecordingView;

// The ten value fields, for tests that expect the same text in all of them.
constexpr int kAllValues[] = {kTransmitted, kWithoutRetry, kAfterRetry, kAckFailures, kRtsSuccess,
                              kRtsFailure,  kReceived,     kCrcErrors,  kDropped,     kDuplicates};

class StatisticPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    channel.SetDevicePath("card0");
    driver::StatisticsRecord stats;
    stats.transmittedFragmentCount = 10;
    // More retries than the 10 transmitted fragments, so that the difference goes below zero.
    stats.retryCount = 15;
    stats.failedCount = 3;
    stats.rtsSuccessCount = 4;
    stats.rtsFailureCount = 5;
    stats.fcsErrorCount = 6;
    // All 64 bits set, to tell signed from unsigned display: signed it reads -1.
    stats.frameDuplicateCount = 0xFFFFFFFFFFFFFFFFull;
    stats.multipleRetryCount = 99;  // not shown
    fake.Answer(driver::OID_802_11_STATISTICS, driver::EncodeStatistics(stats));
    fake.AnswerU32(driver::OID_GEN_RCV_OK, 0xFFFFFFFFu);
    fake.AnswerU32(driver::OID_GEN_RCV_NO_BUFFER, 9);
    page.OnInitPage();
  }

  FakeCard fake;
  platform::ManualClock clock;
  driver::OidChannel channel{fake, clock};
  RecordingView view;
  CStatisticPage page{view, channel, clock, resources::Language::English};
};

TEST_F(StatisticPageTest, InitialisationSetsLabelsAndLeavesValuesEmpty) {
  EXPECT_EQ(view.Text(1179), "Transmit Statistics");
  EXPECT_EQ(view.Text(1181), "Frames Transmitted Successfully  Without Retry");
  EXPECT_EQ(view.Text(1190), "Duplicate Frames Received");
  EXPECT_EQ(view.Text(kResetButton), "Reset Counter");
  for (int id : kAllValues) EXPECT_EQ(view.Text(id), "") << id;
  // Only the page's own controls are touched: 3 titles, 10 labels, 10 values.
  EXPECT_EQ(view.texts.count(0), 0u);
  // The view counts a field once text is written to it, even empty text, so the ten blank values
  // are included.
  EXPECT_EQ(view.texts.size(), 23u);
}

TEST_F(StatisticPageTest, RefreshShowsCountersWithMoreRetriesThanFrames) {
  page.OnTimer();
  EXPECT_EQ(view.Text(kTransmitted), "10");
  // Frames without retry are transmitted minus retries, 10 - 15 = -5, and the result is not held
  // at zero.
  EXPECT_EQ(view.Text(kWithoutRetry), "-5");
  EXPECT_EQ(view.Text(kAfterRetry), "15");
  EXPECT_EQ(view.Text(kAckFailures), "3");
  EXPECT_EQ(view.Text(kRtsSuccess), "4");
  EXPECT_EQ(view.Text(kRtsFailure), "5");
  EXPECT_EQ(view.Text(kCrcErrors), "6");
  EXPECT_EQ(view.Text(kDuplicates), "-1");        // 64-bit counters are shown signed
  EXPECT_EQ(view.Text(kReceived), "4294967295");  // the general counters unsigned
  EXPECT_EQ(view.Text(kDropped), "9");
}

// A refused query gives "0", not the blank text left by initialisation.
TEST_F(StatisticPageTest, RefusedQueriesShowZero) {
  fake.refused = {driver::OID_802_11_STATISTICS, driver::OID_GEN_RCV_OK, driver::OID_GEN_RCV_NO_BUFFER};
  page.OnTimer();
  for (int id : kAllValues) EXPECT_EQ(view.Text(id), "0") << id;
}

// The zeros are only on the display. The fake refuses the command and keeps its counters, so the
// next refresh brings the old 15 back.
TEST_F(StatisticPageTest, ResetShowsZeroEvenWhenTheDriverRefuses) {
  page.OnTimer();
  fake.refused.insert(driver::OID_CARD_RESET_COUNTERS);
  page.OnResetCounters();
  for (int id : kAllValues) EXPECT_EQ(view.Text(id), "0") << id;

  // Three tries in all, 500 ms apart, then the channel gives up.
  clock.Advance(5000ms);
  // The first try is made at the click and the two retries within the 5 seconds; the remaining
  // time shows that no fourth follows.
  ASSERT_EQ(fake.sets.size(), 3u);
  for (const auto& set : fake.sets) {
    EXPECT_EQ(set.oid, driver::OID_CARD_RESET_COUNTERS);
    EXPECT_TRUE(set.payload.empty());
  }
  EXPECT_TRUE(channel.PendingRetries().empty());
  // The page was not active, so the zeros stay until the next refresh.
  EXPECT_EQ(view.Text(kAfterRetry), "0");
  page.OnTimer();
  EXPECT_EQ(view.Text(kAfterRetry), "15");
}

// Three readings fall within the 6 seconds after activation; the 10 seconds after deactivation add
// none and leave no timer behind.
TEST_F(StatisticPageTest, PollsOnlyWhileActive) {
  page.OnActivate();
  clock.Advance(6000ms);
  EXPECT_EQ(fake.QueryCount(driver::OID_802_11_STATISTICS), 3);
  EXPECT_EQ(view.Text(kTransmitted), "10");
  page.OnDeactivate();
  EXPECT_FALSE(page.IsPolling());
  clock.Advance(10000ms);
  EXPECT_EQ(fake.QueryCount(driver::OID_802_11_STATISTICS), 3);
  EXPECT_EQ(clock.ActiveCount(), 0u);
}

}  // namespace
}  // namespace tessaly::status
