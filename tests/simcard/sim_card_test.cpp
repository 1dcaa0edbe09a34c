/*
 * Drives a simulated wireless card through its OID requests and checks what it answers: link
 * state, counters, signal, trace and refusals. A test builds a CardHarness, sets mode,
 * authentication and encryption, adds a key where one is needed, and sets the SSID last, because
 * that set is what starts a join. Time passes only through Advance, so traffic counters and signal
 * drift follow the test's own steps. Tests that need a different card or network edit a Scenario
 * before building the harness. Setting the SSID can succeed while the join fails, so the outcome
 * is read from Connected and OID_CARD_EXTRA_INFO.
 */
#include "card/sim_card.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "simcard/card_harness.h"

namespace tessaly::sim {
namespace {

using namespace std::chrono_literals;
using namespace tessaly::driver;
using testing::Bytes8;
using testing::CardHarness;
using testing::SsidRecord;
using testing::U32;
using testing::WepKeyRecord;

// Five bytes make a 40-bit secret, which WEP joins with its 24-bit IV to give the 64 bits of the
// name.
const Bytes8 kWep64Key = {0x01, 0x23, 0x45, 0x67, 0x89};
// Thirteen characters make 104 bits, or 128 with the IV. The length alone tells the two kinds of
// WEP key apart.
const Bytes8 kWep128Key = Bytes8{'t', 'e', 's', 's', 'a', 'l', 'y', 'w', 'e', 'p', '1', '2', '8'};

// Reads the running total from the statistics record. Tests compare it with an earlier reading or
// look at it right after a reset.
std::uint64_t ReceivedFragments(CardHarness& h) {
  return DecodeStatistics(*h.Query(OID_802_11_STATISTICS, kStatisticsRecordSize)).receivedFragmentCount;
}
std::uint64_t TransmittedFragments(CardHarness& h) {
  return DecodeStatistics(*h.Query(OID_802_11_STATISTICS, kStatisticsRecordSize)).transmittedFragmentCount;
}

// Follows one open network through its whole life: down, joined, carrying traffic, disassociated.
TEST(SimCard, OpenNetworkAssociatesAndReportsItsLink) {
  CardHarness h;
  EXPECT_FALSE(h.Connected());
  EXPECT_EQ(h.QueryU32(OID_CARD_EXTRA_INFO), kInfoLinkDown);
  h.Configure(kNetworkInfrastructure, kAuthOpen, kEncDisabled);
  ASSERT_TRUE(h.Set(OID_802_11_SSID, SsidRecord("Lobby")));
  EXPECT_TRUE(h.Connected());
  EXPECT_EQ(h.QueryU32(OID_CARD_EXTRA_INFO), kInfoLinkUp);
  // The SSID record is 36 bytes, a 4-byte length followed by a 32-byte field, so the query buffer
  // has to hold all of it.
  EXPECT_EQ(SsidText(DecodeSsid(*h.Query(OID_802_11_SSID, 36))), "Lobby");
  EXPECT_EQ(*h.Query(OID_802_11_BSSID, 6), (Bytes8{0x02, 0x00, 0x4C, 0x00, 0x00, 0x01}));
  // The channel is reported as its centre frequency in kHz: channel 1 is 2407 + 5 * 1 = 2412 MHz.
  EXPECT_EQ(DecodeConfiguration(*h.Query(OID_802_11_CONFIGURATION, 32)).dsConfigKhz, 2412000u);
  EXPECT_EQ(*h.Query(OID_CARD_AP_IP_ADDRESS, 4), (Bytes8{192, 168, 10, 1}));
  // The OID carries a plain 32-bit value, and the cast brings back the negative dBm figure.
  const std::int32_t rssi = static_cast<std::int32_t>(h.QueryU32(OID_802_11_RSSI));
  EXPECT_NEAR(rssi, -52, 3);
  const LinkStatusRecord link = DecodeLinkStatus(*h.Query(OID_CARD_LINK_STATUS, 16));
  EXPECT_EQ(link.txRate, 108u);
  EXPECT_GT(link.channelQuality, 50u);

  // Traffic is generated as the clock moves. The link record read above serves as the baseline for
  // the byte count.
  h.Advance(10s);
  EXPECT_GT(TransmittedFragments(h), 10u);
  EXPECT_GT(h.QueryU32(OID_GEN_RCV_OK), 10u);
  EXPECT_GT(DecodeLinkStatus(*h.Query(OID_CARD_LINK_STATUS, 16)).rxByteCount, link.rxByteCount);

  ASSERT_TRUE(h.Set(OID_802_11_DISASSOCIATE, {}));
  EXPECT_FALSE(h.Connected());
  // The query itself is refused when there is no link, so a caller gets no value at all instead of
  // a zero address.
  EXPECT_FALSE(h.Query(OID_802_11_BSSID, 6)) << "no BSSID while not associated";
}

// Each row is one join attempt with its expected link state and extra info. The extra info
// separates two kinds of failure: kInfoAssociationFailed when the network exists but the settings
// do not fit it, and kInfoLinkDown when the chosen mode finds no network of that name to join.
TEST(SimCard, JoinOutcomesFollowWhatWasSent) {
  struct Case {
    const char* name;
    std::uint32_t auth, encryption;
    std::uint32_t slot;
    // Empty means that no key is added before the join.
    Bytes8 key;
    const char* ssid;
    bool up;
    std::uint32_t extraInfo;
  };
  const Case cases[] = {
      {"open network, WEP sent", kAuthOpen, kEncWepEnabled, 0, kWep64Key, "Lobby", false, kInfoAssociationFailed},
      {"WEP 64 open system", kAuthOpen, kEncWepEnabled, 0, kWep64Key, "Wep64", true, kInfoLinkUp},
      {"WEP 64 shared key", kAuthShared, kEncWepEnabled, 0, kWep64Key, "Wep64", true, kInfoLinkUp},
      {"WEP 128 automatic", kAuthAutoSwitch, kEncWepEnabled, 0, kWep128Key, "Wep128", true, kInfoLinkUp},
      {"WEP shared, wrong key still associates", kAuthShared, kEncWepEnabled, 0, kWep128Key, "Wep64", true,
       kInfoLinkUp},
      {"WEP network, no encryption", kAuthOpen, kEncDisabled, 0, {}, "Wep64", false, kInfoAssociationFailed},
      {"WPA network, open", kAuthOpen, kEncDisabled, 0, {}, "HomeWPA", false, kInfoAssociationFailed},
      {"unknown SSID", kAuthOpen, kEncDisabled, 0, {}, "Nowhere", false, kInfoLinkDown},
      {"hidden network by name", kAuthOpen, kEncDisabled, 0, {}, "Attic", true, kInfoLinkUp},
      {"ad hoc cell in infrastructure mode", kAuthOpen, kEncDisabled, 0, {}, "Picnic", false, kInfoLinkDown},
  };
  for (const Case& c : cases) {
    // A fresh card for each row, so that no key, link or extra info carries over from the row
    // before.
    CardHarness h;
    h.Configure(kNetworkInfrastructure, c.auth, c.encryption);
    // The key has to be in place before the SSID is set, since the join starts there and uses the
    // key present at that moment.
    if (!c.key.empty()) {
      ASSERT_TRUE(h.Set(OID_802_11_ADD_KEY, WepKeyRecord(c.slot, c.key, true))) << c.name;
    }
    ASSERT_TRUE(h.Set(OID_802_11_SSID, SsidRecord(c.ssid))) << c.name;
    EXPECT_EQ(h.Connected(), c.up) << c.name;
    EXPECT_EQ(h.QueryU32(OID_CARD_EXTRA_INFO), c.extraInfo) << c.name;
  }
}

// With WEP a wrong key does not stop the association, it only makes the data useless. The link
// therefore stays up while the transmit counter climbs and both receive counters stand still.
TEST(SimCard, WrongWepKeyAssociatesButNothingComesBack) {
  CardHarness h;
  h.Configure(kNetworkInfrastructure, kAuthShared, kEncWepEnabled);
  // Five bytes is a valid WEP 64 length, so the card accepts the key and only its value is wrong.
  ASSERT_TRUE(h.Set(OID_802_11_ADD_KEY, WepKeyRecord(0, {9, 9, 9, 9, 9}, true)));
  ASSERT_TRUE(h.Set(OID_802_11_SSID, SsidRecord("Wep64")));
  ASSERT_TRUE(h.Connected());
  // The baselines are taken after the join, so that only the ten seconds of traffic that follow
  // are measured.
  const std::uint64_t tx = TransmittedFragments(h);
  const std::uint32_t rxOk = h.QueryU32(OID_GEN_RCV_OK);
  const std::uint64_t rx = ReceivedFragments(h);
  h.Advance(10s);
  EXPECT_GT(TransmittedFragments(h) - tx, 10u) << "frames go out";
  EXPECT_EQ(h.QueryU32(OID_GEN_RCV_OK), rxOk) << "nothing comes back";
  EXPECT_EQ(ReceivedFragments(h), rx);

  // The right key makes frames decrypt again.
  ASSERT_TRUE(h.Set(OID_802_11_ADD_KEY, WepKeyRecord(0, kWep64Key, true)));
  // The new key replaces the one in slot 0 without another SSID set: the existing link starts
  // receiving again by itself.
  h.Advance(2s);
  EXPECT_GT(h.QueryU32(OID_GEN_RCV_OK), rxOk);
}

// Each network is narrowed to one WEP method and then tried with the other. The extra info names
// the method that was attempted, so an open attempt gives kInfoOpenAuthFail and a shared one
// kInfoSharedAuthFail.
TEST(SimCard, WepAccessPointsRefuseAMethodTheyDoNotOffer) {
  Scenario scenario = testing::DefaultScenario();
  for (ScenarioNetwork& n : scenario.networks) {
    if (n.ssid == "Wep64") n.wepAuth = WepAuth::Shared;
    if (n.ssid == "Wep128") n.wepAuth = WepAuth::Open;
  }
  CardHarness h(scenario);
  h.Configure(kNetworkInfrastructure, kAuthOpen, kEncWepEnabled);
  ASSERT_TRUE(h.Set(OID_802_11_ADD_KEY, WepKeyRecord(0, kWep64Key, true)));
  ASSERT_TRUE(h.Set(OID_802_11_SSID, SsidRecord("Wep64")));
  EXPECT_FALSE(h.Connected());
  EXPECT_EQ(h.QueryU32(OID_CARD_EXTRA_INFO), kInfoOpenAuthFail);
  // Only the authentication mode changes here. WEP encryption stays as Configure left it, and the
  // next key overwrites slot 0.
  ASSERT_TRUE(h.Set(OID_802_11_AUTHENTICATION_MODE, U32(kAuthShared)));
  ASSERT_TRUE(h.Set(OID_802_11_ADD_KEY, WepKeyRecord(0, kWep128Key, true)));
  ASSERT_TRUE(h.Set(OID_802_11_SSID, SsidRecord("Wep128")));
  EXPECT_FALSE(h.Connected());
  EXPECT_EQ(h.QueryU32(OID_CARD_EXTRA_INFO), kInfoSharedAuthFail);
}

// For WPA, association is only half the way: the card then waits, still not Connected, until
// AuthorizePort opens the port. A join that fails at association never reaches that wait, and
// AuthorizePort then returns false.
TEST(SimCard, WpaNetworksWaitForThePortToBeAuthorised) {
  CardHarness h;
  h.Configure(kNetworkInfrastructure, kAuthWpa2Psk, kEncAesEnabled);
  ASSERT_TRUE(h.Set(OID_802_11_SSID, SsidRecord("OfficeWPA2")));
  EXPECT_FALSE(h.Connected());
  EXPECT_TRUE(h.card.AwaitingPortAuthorization());
  EXPECT_TRUE(h.card.AuthorizePort());
  EXPECT_TRUE(h.Connected());

  CardHarness wrongCipher;
  wrongCipher.Configure(kNetworkInfrastructure, kAuthWpaPsk, kEncAesEnabled);
  ASSERT_TRUE(wrongCipher.Set(OID_802_11_SSID, SsidRecord("HomeWPA")));
  EXPECT_FALSE(wrongCipher.card.AwaitingPortAuthorization());
  EXPECT_FALSE(wrongCipher.card.AuthorizePort());
  EXPECT_EQ(wrongCipher.QueryU32(OID_CARD_EXTRA_INFO), kInfoAssociationFailed);
}

// Joining an existing cell takes over the channel of that cell, while a cell the card starts
// itself uses the channel configured beforehand. Picnic reports 2457 MHz, which is channel 10 by
// 2407 + 5 * 10.
TEST(SimCard, AdHocJoinsAnExistingCellOrStartsOne) {
  CardHarness h;
  h.Configure(kNetworkAdHoc, kAuthOpen, kEncDisabled);
  ASSERT_TRUE(h.Set(OID_802_11_SSID, SsidRecord("Picnic")));
  ASSERT_TRUE(h.Connected());
  EXPECT_EQ(DecodeConfiguration(*h.Query(OID_802_11_CONFIGURATION, 32)).dsConfigKhz, 2457000u);

  ConfigurationRecord config;
  config.dsConfigKhz = 2462000;  // channel 11
  const auto record = EncodeConfiguration(config);
  // The channel must be set before the SSID, because the new cell starts on whatever is configured
  // at that moment.
  ASSERT_TRUE(h.Set(OID_802_11_CONFIGURATION, Bytes8(record.begin(), record.end())));
  ASSERT_TRUE(h.Set(OID_802_11_SSID, SsidRecord("MyCell")));
  ASSERT_TRUE(h.Connected());
  EXPECT_EQ(SsidText(DecodeSsid(*h.Query(OID_802_11_SSID, 36))), "MyCell");
  EXPECT_EQ(DecodeConfiguration(*h.Query(OID_802_11_CONFIGURATION, 32)).dsConfigKhz, 2462000u);
}

// Checks the software switch, which is an OID, and the hardware switch, which the test moves
// directly on the card. Each drops the link and reports its own extra info.
TEST(SimCard, RadioOffDropsTheLinkAndKeepsItDown) {
  CardHarness h;
  h.Configure(kNetworkInfrastructure, kAuthOpen, kEncDisabled);
  ASSERT_TRUE(h.Set(OID_802_11_SSID, SsidRecord("Lobby")));
  ASSERT_TRUE(h.Connected());
  ASSERT_TRUE(h.Set(OID_CARD_RADIO, U32(0)));
  EXPECT_FALSE(h.Connected());
  EXPECT_EQ(h.QueryU32(OID_CARD_RADIO), 0u);
  EXPECT_EQ(h.QueryU32(OID_CARD_EXTRA_INFO), kInfoSoftwareRadioOff);
  ASSERT_TRUE(h.Set(OID_CARD_RADIO, U32(1)));
  ASSERT_TRUE(h.Set(OID_802_11_SSID, SsidRecord("Lobby")));
  ASSERT_TRUE(h.Connected());

  h.card.SetHardwareRadio(false);
  EXPECT_FALSE(h.Connected());
  EXPECT_EQ(DecodeAdvancedConfig(*h.Query(OID_CARD_ADVANCED_CONFIG, 32)).hardwareRadio, 0u);
  // With the hardware radio off the SSID is still accepted as a setting, but no link comes of it.
  ASSERT_TRUE(h.Set(OID_802_11_SSID, SsidRecord("Lobby")));
  EXPECT_FALSE(h.Connected());
  EXPECT_EQ(h.QueryU32(OID_CARD_EXTRA_INFO), kInfoHardwareRadioOff);
}

TEST(SimCard, SignalWandersSlowlyAndThePinHoldsIt) {
  CardHarness h;
  h.Configure(kNetworkInfrastructure, kAuthOpen, kEncDisabled);
  ASSERT_TRUE(h.Set(OID_802_11_SSID, SsidRecord("Lobby")));
  std::set<std::int32_t> seen;
  std::int32_t previous = static_cast<std::int32_t>(h.QueryU32(OID_802_11_RSSI));
  for (int i = 0; i < 60; ++i) {
    h.Advance(1s);
    const std::int32_t rssi = static_cast<std::int32_t>(h.QueryU32(OID_802_11_RSSI));
    // The signal may move by at most 1 dB for each second of clock time, and the next check keeps
    // the walk within 3 dB of -52.
    EXPECT_LE(std::abs(rssi - previous), 1) << "slow";
    EXPECT_NEAR(rssi, -52, 3);
    seen.insert(rssi);
    previous = rssi;
  }
  // A signal that stood still would pass both checks in the loop, so at least two different values
  // must have been seen.
  EXPECT_GT(seen.size(), 1u) << "it moves";
  // The pin is set by access point address and shows in the next query without any clock step.
  ASSERT_TRUE(h.card.SetSignal(*ParseMacAddress("02:00:4c:00:00:01"), -77));
  EXPECT_EQ(static_cast<std::int32_t>(h.QueryU32(OID_802_11_RSSI)), -77);
  const int noise = NoiseDbm(h.QueryU32(OID_CARD_NOISE_LEVEL));
  EXPECT_NEAR(noise, -92, 2);
}

// Refusals are counted separately for each OID, and the query form and the set form of an OID
// share one counter. With a count of 2, the first two infrastructure mode sets fail, the
// authentication set between them passes, and the third goes through.
TEST(SimCard, RefusalsCountDownPerOidInEitherForm) {
  CardHarness h;
  h.card.RefuseNextSets(OID_802_11_INFRASTRUCTURE_MODE, 2);  // query form given
  EXPECT_FALSE(h.Set(OID_802_11_INFRASTRUCTURE_MODE, U32(1)));
  EXPECT_TRUE(h.Set(OID_802_11_AUTHENTICATION_MODE, U32(0))) << "other OIDs are untouched";
  EXPECT_FALSE(h.Set(OID_802_11_INFRASTRUCTURE_MODE, U32(1)));
  EXPECT_TRUE(h.Set(OID_802_11_INFRASTRUCTURE_MODE, U32(1)));
  // Refused sets are traced too, with a suffix. Payload bytes are printed in the order they were
  // sent, so the little-endian value 1 reads 01000000.
  EXPECT_EQ(h.card.TraceLines(), (std::vector<std::string>{
                                     "SET 0x0D810108 01000000 refused",
                                     "SET 0x0D810118 00000000",
                                     "SET 0x0D810108 01000000 refused",
                                     "SET 0x0D810108 01000000",
                                 }));
  h.card.RefuseNextSets(SetFormOf(OID_CARD_TX_POWER), 5);
  // The count was given under the set form and is cancelled under the query form; a zero replaces
  // the five refusals still outstanding.
  h.card.RefuseNextSets(OID_CARD_TX_POWER, 0);  // cancelled
  EXPECT_TRUE(h.Set(OID_CARD_TX_POWER, U32(50)));
  EXPECT_EQ(h.QueryU32(OID_CARD_TX_POWER), 50u);
}

TEST(SimCard, TraceKeepsTheLastTenThousandSets) {
  CardHarness h;
  // Five sets more than the trace can hold push out the five oldest, i = 0 to 4. The first line
  // left is therefore i = 5, printed as 05000000.
  for (std::uint32_t i = 0; i < kTraceCapacity + 5; ++i) h.Set(OID_CARD_TX_POWER, U32(i % 100));
  const auto lines = h.card.TraceLines();
  ASSERT_EQ(lines.size(), kTraceCapacity);
  EXPECT_EQ(lines.front(), "SET 0x0DF10118 05000000");
  h.Set(OID_802_11_BSSID_LIST_SCAN, {});
  // A set without payload still has the space after the OID, so the line ends in a blank.
  EXPECT_EQ(h.card.TraceLines().back(), "SET 0x0D81011A ");
  h.card.ClearTrace();
  EXPECT_TRUE(h.card.TraceLines().empty());
}

// Most rows break one rule only and keep the rest of the request well formed, so a refusal points
// at that rule. A refused request must also report zero bytes returned.
TEST(SimCard, MalformedRequestsAreRefusedWithoutHarm) {
  struct Case {
    const char* name;
    std::uint32_t oid;
    // For a query the payload stands for the caller's buffer, so its size is what the short-buffer
    // row tests.
    Bytes8 payload;
  };
  const Case cases[] = {
      {"unknown OID", 0x0D7101FF, U32(1)},
      {"set of a query-only OID", SetFormOf(OID_802_11_RSSI), U32(1)},
      {"SSID record short", SetFormOf(OID_802_11_SSID), Bytes8(35, 0)},
      {"SSID length 33", SetFormOf(OID_802_11_SSID),
       [] {
         // The record has its full 36 bytes. Only the length in it is wrong, one more than the
         // 32-byte field can hold.
         Bytes8 b(36, 0);
         b[0] = 33;
         return b;
       }()},
      {"u32 with 3 bytes", SetFormOf(OID_802_11_INFRASTRUCTURE_MODE), Bytes8(3, 0)},
      {"u32 with 5 bytes", SetFormOf(OID_802_11_AUTHENTICATION_MODE), Bytes8(5, 0)},
      {"mode out of range", SetFormOf(OID_802_11_INFRASTRUCTURE_MODE), U32(3)},
      {"key record truncated", SetFormOf(OID_802_11_ADD_KEY),
       [] {
         auto r = WepKeyRecord(0, kWep64Key, true);
         // Cuts off the tail but leaves the length values in the header as they were, so the
         // record promises more than it holds.
         r.resize(34);
         return r;
       }()},
      {"key length 7", SetFormOf(OID_802_11_ADD_KEY),
       [] {
         // WEP keys are 5 or 13 bytes long, and 7 is neither.
         auto r = WepKeyRecord(0, Bytes8(7, 1), true);
         return r;
       }()},
      {"key slot 4", SetFormOf(OID_802_11_ADD_KEY), WepKeyRecord(4, kWep64Key, false)},
      {"key Length field too big", SetFormOf(OID_802_11_ADD_KEY),
       [] {
         auto r = WepKeyRecord(0, kWep64Key, true);
         WriteU32Le(r, 0, 4000);
         return r;
       }()},
      {"remove key 15 bytes", SetFormOf(OID_802_11_REMOVE_KEY), Bytes8(15, 0)},
      {"scan with payload", SetFormOf(OID_802_11_BSSID_LIST_SCAN), U32(0)},
      {"LEAP block short", SetFormOf(OID_CARD_LEAP_CONFIG), Bytes8(523, 0)},
      {"unknown channel", SetFormOf(OID_802_11_CONFIGURATION),
       [] {
         Bytes8 b(32, 0);
         // The frequency sits at byte 12. 2413000 kHz falls between channel 1 at 2412000 and
         // channel 2 at 2417000.
         WriteU32Le(b, 12, 2413000);
         return b;
       }()},
      {"transmit power 101", SetFormOf(OID_CARD_TX_POWER), U32(101)},
      {"oversized", SetFormOf(OID_CARD_TX_POWER), Bytes8(platform::kMaxFramePayload + 1, 0)},
      {"query buffer short", OID_802_11_STATISTICS, Bytes8(103, 0)},
      {"query of a set-only OID", OID_802_11_INFRASTRUCTURE_MODE, Bytes8(4, 0)},
      {"query of an unknown OID", 0x12345678, Bytes8(64, 0)},
  };
  for (const Case& c : cases) {
    CardHarness h;
    // Goes to Handle directly so that the OID is used exactly as the row gives it and the whole
    // answer can be checked.
    const platform::AnswerFrame answer = h.card.Handle({c.oid, c.payload});
    EXPECT_FALSE(answer.success) << c.name;
    EXPECT_EQ(answer.bytesReturned, 0u) << c.name;
  }
  // Random requests: whatever comes, the card answers and stays usable.
  CardHarness h;
  // The fixed seed gives the same requests on every run of a build, so a failure can be repeated.
  std::mt19937 random(42);
  const std::uint32_t oids[] = {OID_802_11_SSID,      OID_802_11_ADD_KEY,       OID_802_11_REMOVE_KEY,
                                OID_CARD_LEAP_CONFIG, OID_802_11_CONFIGURATION, OID_CARD_ADVANCED_CONFIG,
                                OID_802_11_BSSID_LIST};
  for (int i = 0; i < 2000; ++i) {
    // Sizes run from 0 to 599, which covers empty payloads and also lengths above the 523 bytes
    // that are too short for a LEAP block.
    Bytes8 payload(random() % 600);
    for (auto& b : payload) b = static_cast<std::uint8_t>(random());
    const std::uint32_t oid = oids[random() % std::size(oids)] | (random() % 2 ? OID_SET_FLAG : 0);
    h.card.Handle({oid, payload});
  }
  // The random answers are not looked at. What counts is that the card survives them and still
  // answers an ordinary query.
  EXPECT_TRUE(h.Query(OID_GEN_DRIVER_VERSION, 2));
}

TEST(SimCard, AdvancedConfigWriteKeepsTheCardsOwnFields) {
  Scenario scenario = testing::DefaultScenario();
  scenario.card.internalError = kInternalErrorEepromMismatch;
  CardHarness h(scenario);
  Bytes8 written(32, 0);
  // Fills the eight words with 0xA0 to 0xA7. The first five are read back as written, while the
  // last three keep the card's own values: radio 1, reserved 0 and the error from the scenario.
  for (std::uint32_t i = 0; i < 8; ++i) WriteU32Le(written, std::size_t{i} * 4, 0xA0 + i);
  ASSERT_TRUE(h.Set(OID_CARD_ADVANCED_CONFIG, written));
  const AdvancedConfigRecord back = DecodeAdvancedConfig(*h.Query(OID_CARD_ADVANCED_CONFIG, 32));
  EXPECT_EQ(back.txBurst, 0xA0u);
  EXPECT_EQ(back.turboRate, 0xA1u);
  EXPECT_EQ(back.bgProtection, 0xA2u);
  EXPECT_EQ(back.shortSlot, 0xA3u);
  EXPECT_EQ(back.adhocOfdm, 0xA4u);
  EXPECT_EQ(back.hardwareRadio, 1u);
  EXPECT_EQ(back.reserved, 0u);
  EXPECT_EQ(back.internalError, kInternalErrorEepromMismatch);
}

TEST(SimCard, CardFactsComeFromTheScenario) {
  Scenario scenario = testing::DefaultScenario();
  CardHarness h(scenario);
  EXPECT_EQ(ReadU16Le(*h.Query(OID_GEN_DRIVER_VERSION, 2), 0), 0x0501);
  EXPECT_EQ(DecodeNetworkTypes(*h.Query(OID_802_11_NETWORK_TYPES_SUPPORTED, 20)),
            (std::vector<std::uint32_t>{kTypeDs, kTypeOfdm24, kTypeOfdm5}));
  EXPECT_EQ(*h.Query(OID_802_3_CURRENT_ADDRESS, 6), Bytes8(scenario.card.mac.begin(), scenario.card.mac.end()));
  EXPECT_EQ(*h.Query(OID_CARD_EEPROM_VERSION, 4), (Bytes8{1, 2, 0, 0}));
  EXPECT_EQ(static_cast<std::int32_t>(h.QueryU32(OID_CARD_TX_POWER)), -1);
  EXPECT_EQ(h.QueryU32(OID_CARD_COUNTRY_REGION), 0u);
  EXPECT_TRUE(h.Set(OID_CARD_COUNTRY_REGION, U32(2)));
  EXPECT_EQ(h.QueryU32(OID_CARD_COUNTRY_REGION), 2u);

  scenario.card.supports11a = false;
  scenario.card.region = 5;
  scenario.card.regionFixed = true;
  // Built from the edited scenario, this second card lacks 802.11a and has its region locked.
  CardHarness fixed(scenario);
  EXPECT_EQ(DecodeNetworkTypes(*fixed.Query(OID_802_11_NETWORK_TYPES_SUPPORTED, 20)),
            (std::vector<std::uint32_t>{kTypeDs, kTypeOfdm24}));
  // A fixed region is reported with the top bit of the byte set: 5 | 0x80 = 0x85.
  EXPECT_EQ(fixed.QueryU32(OID_CARD_COUNTRY_REGION), 0x85u);
  EXPECT_FALSE(fixed.Set(OID_CARD_COUNTRY_REGION, U32(2))) << "a fixed region cannot be changed";
  EXPECT_FALSE(fixed.Set(OID_CARD_WIRELESS_MODE, U32(kModeAOnly))) << "no 802.11a";
}

TEST(SimCard, CounterResetClearsFrameCountersOnly) {
  CardHarness h;
  h.Configure(kNetworkInfrastructure, kAuthOpen, kEncDisabled);
  ASSERT_TRUE(h.Set(OID_802_11_SSID, SsidRecord("Lobby")));
  h.Advance(30s);
  const LinkStatusRecord before = DecodeLinkStatus(*h.Query(OID_CARD_LINK_STATUS, 16));
  ASSERT_GT(h.QueryU32(OID_GEN_RCV_OK), 0u);
  ASSERT_TRUE(h.Set(OID_CARD_RESET_COUNTERS, {}));
  EXPECT_EQ(h.QueryU32(OID_GEN_RCV_OK), 0u);
  EXPECT_EQ(TransmittedFragments(h), 0u);
  // The clock does not move between the two readings, so the byte count must be exactly equal and
  // not merely close.
  EXPECT_EQ(DecodeLinkStatus(*h.Query(OID_CARD_LINK_STATUS, 16)).txByteCount, before.txByteCount)
      << "byte counts run since the driver started";
}

TEST(SimCard, RestartForgetsTheLinkButKeepsTraceAndPins) {
  CardHarness h;
  h.Configure(kNetworkInfrastructure, kAuthOpen, kEncDisabled);
  ASSERT_TRUE(h.Set(OID_802_11_SSID, SsidRecord("Lobby")));
  ASSERT_TRUE(h.card.SetSignal(*ParseMacAddress("02-00-4C-00-00-01"), -70));
  h.card.Restart();
  EXPECT_FALSE(h.Connected());
  // The four lines come from Configure and the SSID set. Neither the signal pin nor the restart
  // adds one.
  EXPECT_EQ(h.card.TraceLines().size(), 4u);
  ASSERT_TRUE(h.Set(OID_802_11_SSID, SsidRecord("Lobby")));
  // An unpinned Lobby would read near -52, so -70 shows that the pin outlived the restart.
  EXPECT_EQ(static_cast<std::int32_t>(h.QueryU32(OID_802_11_RSSI)), -70);
}

}  // namespace
}  // namespace tessaly::sim
