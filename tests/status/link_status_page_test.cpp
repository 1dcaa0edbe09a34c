/*
 * Feeds the link status page with OID answers from a fake card and checks the texts, words and
 * bars it writes to a recording view. Tests either call OnTimer for a single refresh, or activate
 * the page and advance the manual clock so that its 2-second timer does it. The page carries state
 * from tick to tick: the averaged quality and signal, the byte counts behind the throughput, and
 * the last valid channel. What a test expects therefore depends on the ticks before it, and some
 * tests use a new page or a first tick to set a known start.
 */
#include "status/link_status_page.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "driver/card_state.h"
#include "driver/oid_catalog.h"
#include "driver/oid_channel.h"
#include "platform/manual_clock.h"
#include "status/status_fakes.h"

namespace tessaly::status {
namespace {

using namespace link_ids;
using namespace std::chrono_literals;
using testing::FakeCard;
using testing::RecordingView;

class LinkStatusPageTest : public ::testing::Test {
 protected:
  // The page already exists as a member when this runs, but every answer is in place before
  // OnInitPage. The answers describe a connected link, and each test changes only what it is
  // about.
  void SetUp() override {
    channel.SetDevicePath("card0");
    card.radioOn = true;
    fake.AnswerU32(driver::OID_CARD_NOISE_LEVEL, 93);
    fake.AnswerU32(driver::OID_CARD_EXTRA_INFO, 0);
    fake.AnswerU32(driver::OID_GEN_MEDIA_CONNECT_STATUS, driver::kMediaConnected);
    fake.Answer(driver::OID_802_11_SSID, driver::EncodeSsid(driver::SsidFromText("home")));
    fake.Answer(driver::OID_802_11_BSSID, {0x00, 0x11, 0x22, 0xAA, 0xBB, 0xCC});
    SetFrequency(2437000);
    fake.AnswerI32(driver::OID_CARD_TX_POWER, -1);
    fake.AnswerU32(driver::OID_CARD_RX_RATE_INDEX, 3);
    SetLink(108, 50, 1000, 2000);
    fake.AnswerI32(driver::OID_802_11_RSSI, -40);
    page.OnInitPage();
  }

  // Takes kHz, as the configuration record does: channel 6 is 2437000.
  void SetFrequency(std::uint32_t khz) {
    driver::ConfigurationRecord configuration;
    configuration.dsConfigKhz = khz;
    fake.Answer(driver::OID_802_11_CONFIGURATION, driver::EncodeConfiguration(configuration));
  }
  // Replaces the whole link record, so a test must pass all four values even to change one. The
  // rate is in units of half a megabit, so 108 shows as 54.0, and the byte counts are 32-bit
  // running totals.
  void SetLink(std::uint32_t txRate, std::uint32_t quality, std::uint32_t txBytes, std::uint32_t rxBytes) {
    fake.Answer(driver::OID_CARD_LINK_STATUS,
                driver::EncodeLinkStatus(driver::LinkStatusRecord{txRate, quality, txBytes, rxBytes}));
  }
  std::string Text(int id) const { return view.Text(id); }

  // The page comes last because it is built from the view, channel, card and clock declared above
  // it.
  FakeCard fake;
  platform::ManualClock clock;
  driver::OidChannel channel{fake, clock};
  driver::CardState card;
  RecordingView view;
  CLinkStatusPage page{view, channel, card, clock, resources::Language::English};
};

TEST_F(LinkStatusPageTest, InitialisationLoadsLabelsAndEmptiesValues) {
  EXPECT_EQ(Text(1191), "Status :");
  EXPECT_EQ(Text(1213), "Noise Level :");
  EXPECT_EQ(Text(kDbmCheck), "dBm");
  EXPECT_EQ(Text(kStatus), "");
  EXPECT_FALSE(page.IsPolling());
}

TEST_F(LinkStatusPageTest, ConnectedTickShowsEveryValue) {
  page.OnTimer();
  EXPECT_EQ(Text(kStatus), "home <--> 00-11-22-AA-BB-CC");
  EXPECT_EQ(Text(kChannel), "6 <--> 2437000 KHz");
  EXPECT_EQ(Text(kTxRate), "54.0");
  EXPECT_EQ(Text(kRxRate), "11.0");
  // A channel quality of 50 gives 50 * 1.2 + 10 = 70. This first tick has no earlier value to
  // average with.
  EXPECT_EQ(Text(kQualityText), "70%");
  EXPECT_EQ(Text(kQualityWord), "Normal");
  EXPECT_EQ(view.Progress(kQualityBar), 70);
  EXPECT_EQ(Text(kSignalText), "100%");
  EXPECT_EQ(Text(kSignalWord), "Good");
  EXPECT_EQ(Text(kExtraInfo), "Link is Up [TxPower:100%]");
}

// The expected percentages follow quality * 1.2 + 10, cut to a whole number and capped at 100: 51
// gives 71.2, shown as 71, and 80 gives 106, shown as 100. The pairs 50/51 and 25/26 sit on either
// side of the word limits: up to 40 is Weak, up to 70 Normal, above that Good. The value of four
// billion must reach the cap and not overflow.
TEST_F(LinkStatusPageTest, LinkQualityFromChannelQuality) {
  struct Case {
    std::uint32_t channelQuality;
    int percent;
    const char* word;
  };
  const Case cases[] = {{50, 70, "Normal"}, {51, 71, "Good"},   {80, 100, "Good"}, {4000000000u, 100, "Good"},
                        {25, 40, "Weak"},   {26, 41, "Normal"}, {0, 10, "Weak"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channelQuality);
    SetLink(108, c.channelQuality, 0, 0);
    // A fresh page: nothing to average with.
    RecordingView freshView;
    CLinkStatusPage fresh(freshView, channel, card, clock, resources::Language::English);
    fresh.OnTimer();
    EXPECT_EQ(freshView.Text(kQualityText), std::to_string(c.percent) + "%");
    EXPECT_EQ(freshView.Text(kQualityWord), c.word);
    EXPECT_EQ(freshView.Progress(kQualityBar), c.percent);
  }
}

// Each mean is taken with the last shown value, not the last raw reading, so a sudden drop fades
// in over several ticks.
TEST_F(LinkStatusPageTest, QualityAndSignalAreRoundedMeansAfterTheFirstTick) {
  SetLink(108, 80, 0, 0);                        // 100
  fake.AnswerI32(driver::OID_802_11_RSSI, -40);  // 100
  page.OnTimer();
  EXPECT_EQ(Text(kQualityText), "100%");
  EXPECT_EQ(Text(kSignalText), "100%");

  SetLink(108, 26, 0, 0);                        // 41: (100 + 41) / 2 + 0.5 → 71
  fake.AnswerI32(driver::OID_802_11_RSSI, -80);  // 24: (100 + 24) / 2 + 0.5 → 62
  page.OnTimer();
  EXPECT_EQ(Text(kQualityText), "71%");
  // The word goes by the mean: the new reading of 41 alone would be Normal, but 71 is Good.
  EXPECT_EQ(Text(kQualityWord), "Good");
  EXPECT_EQ(Text(kSignalText), "62%");
  EXPECT_EQ(view.Progress(kSignalBar), 62);

  page.OnTimer();  // (71 + 41) / 2 + 0.5 → 56; (62 + 24) / 2 + 0.5 → 43
  EXPECT_EQ(Text(kQualityText), "56%");
  EXPECT_EQ(Text(kSignalText), "43%");
  EXPECT_EQ(Text(kSignalWord), "Normal");
}

// The count runs from 0xFFFFFF00 past zero to 0x100, which in unsigned 32-bit arithmetic is 512
// bytes. Over 2 seconds that is 2048 bits per second, shown as 2.0 in thousands; the 500000 bytes
// received give 2000.0.
TEST_F(LinkStatusPageTest, ThroughputAcrossACounterWrap) {
  SetLink(108, 50, 0xFFFFFF00u, 1000);
  page.OnActivate();
  SetLink(108, 50, 0x00000100u, 501000);
  clock.Advance(2000ms);
  EXPECT_EQ(Text(kTxThroughput), "2.0");  // 512 bytes in 2 s
  EXPECT_EQ(Text(kRxThroughput), "2000.0");

  // Coming back to the page re-takes the baselines: one tick's worth again.
  page.OnDeactivate();
  SetLink(108, 50, 0x00000100u + 25000, 501000);
  page.OnActivate();
  SetLink(108, 50, 0x00000100u + 50000, 501000);
  clock.Advance(2000ms);
  // Only the 25000 bytes after the return count: 25000 * 8 / 2 s = 100.0 thousand bits per second.
  // Those that passed while the page was inactive would have doubled it.
  EXPECT_EQ(Text(kTxThroughput), "100.0");
  EXPECT_EQ(Text(kRxThroughput), "0.0");
}

// A refused reading gives no byte counts and must also drop the old baseline. If it were taken as
// zero, the next good reading of 900000 bytes would show as 3600.0.
TEST_F(LinkStatusPageTest, RefusedLinkReadingShowsNoThroughputJump) {
  SetLink(108, 50, 900000, 900000);
  page.OnActivate();
  fake.refused.insert(driver::OID_CARD_LINK_STATUS);
  clock.Advance(2000ms);
  EXPECT_EQ(Text(kTxThroughput), "0.0");
  EXPECT_EQ(Text(kRxThroughput), "0.0");
  // The next good reading only becomes the new baseline.
  fake.refused.clear();
  clock.Advance(2000ms);
  EXPECT_EQ(Text(kTxThroughput), "0.0");
  SetLink(108, 50, 900500, 900000);
  clock.Advance(2000ms);
  EXPECT_EQ(Text(kTxThroughput), "2.0");
}

// The dBm value is raw - 143, and the percentage is (raw - 43) * 100 / 30 without the fraction: 70
// gives 27 * 100 / 30 = 90. The text is not limited, so 93 reads 166% and 0 reads -143%, but the
// bar stays within 0 to 100. Noise is not averaged, so one page serves all cases.
TEST_F(LinkStatusPageTest, NoiseLevels) {
  struct Case {
    std::uint32_t raw;
    const char* dbm;
    const char* percent;
    const char* word;
    int bar;
  };
  const Case cases[] = {
      {93, "-50 dBm", "166%", "Strong", 100}, {43, "-100 dBm", "0%", "Low", 0},  {70, "-73 dBm", "90%", "Normal", 90},
      {71, "-72 dBm", "93%", "Strong", 93},   {58, "-85 dBm", "50%", "Low", 50}, {59, "-84 dBm", "53%", "Normal", 53},
      {0, "-143 dBm", "-143%", "Low", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    fake.AnswerU32(driver::OID_CARD_NOISE_LEVEL, c.raw);
    // The previous case left the box checked, so it is cleared before the percentage is read.
    view.SetChecked(kDbmCheck, false);
    page.OnTimer();
    EXPECT_EQ(Text(kNoiseText), c.percent);
    EXPECT_EQ(Text(kNoiseWord), c.word);
    EXPECT_EQ(view.Progress(kNoiseBar), c.bar);
    view.SetChecked(kDbmCheck, true);
    page.OnTimer();
    EXPECT_EQ(Text(kNoiseText), c.dbm);
  }
}

TEST_F(LinkStatusPageTest, DbmBoxSwitchesSignalAndNoiseTextsNotBars) {
  fake.AnswerI32(driver::OID_802_11_RSSI, -60);      // 76 %
  fake.AnswerU32(driver::OID_CARD_NOISE_LEVEL, 63);  // -80 dBm, 66 %
  page.OnTimer();
  EXPECT_EQ(Text(kSignalText), "76%");
  EXPECT_EQ(Text(kNoiseText), "66%");

  view.SetChecked(kDbmCheck, true);
  EXPECT_EQ(Text(kSignalText), "76%");  // only on the next tick
  page.OnTimer();
  EXPECT_EQ(Text(kSignalText), "-60 dBm");
  EXPECT_EQ(Text(kNoiseText), "-80 dBm");
  // The bars stay on the percentage scale while the texts show dBm.
  EXPECT_EQ(view.Progress(kSignalBar), 76);
  EXPECT_EQ(view.Progress(kNoiseBar), 66);
}

// -1 stands for full power and 0 to 6 for the lowest step; other values are printed as they are,
// even -2.
TEST(TxPowerTextTest, Table) {
  const std::pair<std::int32_t, const char*> cases[] = {{7, "7%"},     {6, "Lowest"}, {0, "Lowest"}, {-1, "100%"},
                                                        {100, "100%"}, {50, "50%"},   {-2, "-2%"}};
  for (const auto& [power, text] : cases) EXPECT_EQ(TxPowerText(power), text) << power;
}

TEST_F(LinkStatusPageTest, ExtraInfoCarriesWepErrorAndTxPower) {
  fake.AnswerI32(driver::OID_CARD_TX_POWER, 6);
  fake.AnswerU32(driver::OID_CARD_EXTRA_INFO, 6);
  card.wepError = true;
  page.OnTimer();
  EXPECT_EQ(Text(kExtraInfo), "Association failed -- WEP Error  [TxPower:Lowest]");

  fake.AnswerU32(driver::OID_CARD_EXTRA_INFO, 11);  // no text above 10
  fake.AnswerI32(driver::OID_CARD_TX_POWER, 7);
  card.wepError = false;
  page.OnTimer();
  // The space before the bracket is written even when there is no text for the code.
  EXPECT_EQ(Text(kExtraInfo), " [TxPower:7%]");
}

TEST_F(LinkStatusPageTest, StatusLineWithAndWithoutAccessPointAddress) {
  const std::string line = "home <--> 00-11-22-AA-BB-CC";
  fake.Answer(driver::OID_CARD_AP_IP_ADDRESS, {192, 168, 1, 254});
  page.OnTimer();
  EXPECT_EQ(Text(kStatus), line + " [192.168.1.254]");

  fake.Answer(driver::OID_CARD_AP_IP_ADDRESS, {0, 0, 0, 0});
  page.OnTimer();
  EXPECT_EQ(Text(kStatus), line);

  fake.Answer(driver::OID_CARD_AP_IP_ADDRESS, {10, 0, 0, 1});
  fake.refused.insert(driver::OID_CARD_AP_IP_ADDRESS);
  page.OnTimer();
  EXPECT_EQ(Text(kStatus), line);
}

// 2414 MHz lies between channel 1 (2412) and channel 2 (2417), so the row keeps the value from the
// first tick. A rate index outside the table falls back to 1.0 instead of keeping the old rate.
TEST_F(LinkStatusPageTest, UnknownFrequencyKeepsChannelAndBadRateIndexReadsOne) {
  page.OnTimer();
  SetFrequency(2414000);  // between two channels
  fake.AnswerU32(driver::OID_CARD_RX_RATE_INDEX, 12);
  page.OnTimer();
  EXPECT_EQ(Text(kChannel), "6 <--> 2437000 KHz");
  EXPECT_EQ(Text(kRxRate), "1.0");
}

TEST_F(LinkStatusPageTest, DriverMissingShowsNotReadyAndKeepsLevelWords) {
  page.OnTimer();
  fake.present = false;
  page.OnTimer();
  EXPECT_EQ(Text(kStatus), "NIC or driver not ready");
  for (int id : {kChannel, kTxRate, kRxRate, kTxThroughput, kRxThroughput, kQualityText, kSignalText}) {
    EXPECT_EQ(Text(id), "") << id;
  }
  EXPECT_EQ(view.Progress(kQualityBar), 0);
  EXPECT_EQ(view.Progress(kSignalBar), 0);
  // The words from the last good tick stay although the numbers and bars are cleared; on a mere
  // disconnection the words go too.
  EXPECT_EQ(Text(kQualityWord), "Normal");
  EXPECT_EQ(Text(kSignalWord), "Good");
}

// "Disconnected" needs both the software switch and the hardware radio to be on. A refused
// hardware query counts as off.
TEST_F(LinkStatusPageTest, DisconnectedSaysRfOffOrDisconnected) {
  struct Case {
    bool radioOn;
    std::optional<std::uint32_t> hardwareRadio;  // nullopt: query refused
    const char* status;
  };
  const Case cases[] = {
      {true, 1, "Disconnected"}, {true, 0, "RF OFF"}, {true, std::nullopt, "RF OFF"}, {false, 1, "RF OFF"}};
  for (const Case& c : cases) {
    page.OnTimer();  // connected first, so there is something to clear
    fake.AnswerU32(driver::OID_GEN_MEDIA_CONNECT_STATUS, driver::kMediaDisconnected);
    card.radioOn = c.radioOn;
    // Drops the answer set by the previous case, so that the nullopt case is really refused.
    fake.answers.erase(driver::OID_CARD_ADVANCED_CONFIG);
    if (c.hardwareRadio) {
      driver::AdvancedConfigRecord record;
      record.hardwareRadio = *c.hardwareRadio;
      fake.Answer(driver::OID_CARD_ADVANCED_CONFIG, driver::EncodeAdvancedConfig(record));
    }
    page.OnTimer();
    EXPECT_EQ(Text(kStatus), c.status);
    for (int id : {kQualityWord, kSignalWord, kChannel, kTxRate, kQualityText, kSignalText}) {
      EXPECT_EQ(Text(id), "") << id;
    }
    EXPECT_EQ(view.Progress(kQualityBar), 0);
    // Restores the connection, so the first tick of the next case fills the fields again.
    fake.AnswerU32(driver::OID_GEN_MEDIA_CONNECT_STATUS, driver::kMediaConnected);
  }
}

TEST_F(LinkStatusPageTest, ActivationFillsThePageAtOnce) {
  page.OnActivate();
  EXPECT_EQ(Text(kStatus), "home <--> 00-11-22-AA-BB-CC");
  EXPECT_EQ(Text(kExtraInfo), "Link is Up [TxPower:100%]");
  EXPECT_EQ(Text(kTxThroughput), "0.0");  // nothing counted yet since the baseline
}

TEST_F(LinkStatusPageTest, PollsOnlyWhileActive) {
  page.OnActivate();
  EXPECT_TRUE(page.IsPolling());
  clock.Advance(4000ms);
  // The refresh on activation, then one per 2 s.
  EXPECT_EQ(fake.QueryCount(driver::OID_GEN_MEDIA_CONNECT_STATUS), 3);
  page.OnDeactivate();
  EXPECT_FALSE(page.IsPolling());
  clock.Advance(20000ms);
  EXPECT_EQ(fake.QueryCount(driver::OID_GEN_MEDIA_CONNECT_STATUS), 3);
  // No timer may stay registered with the clock once the page is inactive.
  EXPECT_EQ(clock.ActiveCount(), 0u);
  EXPECT_TRUE(fake.sets.empty());  // the page only reads
}

}  // namespace
}  // namespace tessaly::status
