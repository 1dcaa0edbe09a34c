/*
 * Checks how CardQueries turns raw OID answers into typed values, and how link state is worked out
 * from them. A fake card holds one payload per OID, and the queries reach it through an OidChannel
 * whose path SetUp fills in. The cases separate a refused query, which yields no value, from a
 * short or empty answer, which is decoded as if its absent bytes were zero. The link state tests
 * also count queries, since the order in which facts are fetched is part of what is checked.
 */
#include "driver/card_queries.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/manual_clock.h"
#include "status/status_fakes.h"

namespace tessaly::driver {
namespace {

using Answer = std::optional<std::vector<std::uint8_t>>;  // std::nullopt: refused

class CardQueriesTest : public ::testing::Test {
 protected:
  // The channel needs a path before the queries run.
  void SetUp() override { channel.SetDevicePath("card0"); }

  void Give(std::uint32_t oid, const Answer& answer) {
    // Erasing first keeps an earlier row's payload from leaking into this one. With std::nullopt
    // the OID is left without an answer, which is how the refused rows are made.
    fake.answers.erase(oid);
    if (answer) fake.Answer(oid, *answer);
  }

  status::testing::FakeCard fake;
  platform::ManualClock clock;
  OidChannel channel{fake, clock};
  CardQueries queries{channel};
};

std::vector<std::uint8_t> Bytes(std::initializer_list<std::uint8_t> bytes) {
  return bytes;
}

// Builds a full-size record: the length in the first four bytes, the text from byte 4 on, the rest
// zero. The length is written as given and not checked against the text, so a test can make the
// two disagree.
std::vector<std::uint8_t> Ssid(std::uint32_t length, const std::string& text) {
  std::vector<std::uint8_t> record(kSsidRecordSize, 0);
  WriteU32Le(record, 0, length);
  for (std::size_t i = 0; i < text.size() && i < kMaxSsidLength; ++i)
    record[4 + i] = static_cast<std::uint8_t>(text[i]);
  return record;
}

TEST_F(CardQueriesTest, ScalarAnswersDecodeAndRefusalsAreNone) {
  // Each row: the answer to one OID and what the typed query makes of it,
  // printed so that one table covers every kind.
  struct Case {
    const char* name;
    std::uint32_t oid;
    Answer answer;
    std::function<std::string(CardQueries&)> query;
    std::string expected;
  };
  // Booleans go through std::to_string too, so true prints as "1" and false as "0", while a
  // missing value prints as "none".
  auto text = [](const auto& value) { return value ? std::to_string(*value) : std::string("none"); };
  auto connected = [&](CardQueries& q) { return text(q.Connected()); };
  auto rssi = [&](CardQueries& q) { return text(q.RssiDbm()); };
  auto radio = [&](CardQueries& q) { return text(q.RadioOn()); };
  auto power = [&](CardQueries& q) { return text(q.TxPower()); };
  auto mode = [&](CardQueries& q) { return text(q.WirelessMode()); };
  auto frequency = [&](CardQueries& q) { return text(q.ChannelFrequencyKhz()); };
  auto ssid = [](CardQueries& q) { return q.Ssid().value_or("none"); };
  auto eeprom = [](CardQueries& q) {
    const auto v = q.Eeprom();
    return v ? std::to_string(v->major) + "." + std::to_string(v->minor) : std::string("none");
  };
  std::vector<std::uint8_t> configuration(kConfigurationRecordSize, 0);
  // The frequency is read from byte 12 of the configuration record, so an answer of just four
  // bytes ends before it and decodes as 0.
  WriteU32Le(configuration, 12, 2437000);

  // RSSI bytes B5 FF FF FF form 0xFFFFFFB5, which is -75 as a signed number. With just B5 FF the
  // upper half is filled with zeros, not with the sign, giving 0x0000FFB5, or 65461. Status 00 00
  // 00 07 is neither connected nor refused, so it prints "0". An SSID stops at the first of its
  // stated length, a NUL, 32 characters or the end of the answer: length 9 with two bytes of text
  // gives "ab".
  const Case cases[] = {
      {"connected", OID_GEN_MEDIA_CONNECT_STATUS, Bytes({0, 0, 0, 0}), connected, "1"},
      {"disconnected", OID_GEN_MEDIA_CONNECT_STATUS, Bytes({1, 0, 0, 0}), connected, "0"},
      {"any other status", OID_GEN_MEDIA_CONNECT_STATUS, Bytes({0, 0, 0, 7}), connected, "0"},
      {"empty status answer", OID_GEN_MEDIA_CONNECT_STATUS, Bytes({}), connected, "0"},
      {"refused status", OID_GEN_MEDIA_CONNECT_STATUS, std::nullopt, connected, "none"},
      {"rssi", OID_802_11_RSSI, Bytes({0xB5, 0xFF, 0xFF, 0xFF}), rssi, "-75"},
      {"rssi zero", OID_802_11_RSSI, Bytes({0, 0, 0, 0}), rssi, "0"},
      {"short rssi", OID_802_11_RSSI, Bytes({0xB5, 0xFF}), rssi, "65461"},
      {"refused rssi", OID_802_11_RSSI, std::nullopt, rssi, "none"},
      {"radio on", OID_CARD_RADIO, Bytes({1, 0, 0, 0}), radio, "1"},
      {"radio any non-zero", OID_CARD_RADIO, Bytes({0, 0, 1, 0}), radio, "1"},
      {"radio off", OID_CARD_RADIO, Bytes({0, 0, 0, 0}), radio, "0"},
      {"refused radio", OID_CARD_RADIO, std::nullopt, radio, "none"},
      {"wireless mode", OID_CARD_WIRELESS_MODE, Bytes({3, 0, 0, 0}), mode, "3"},
      {"refused wireless mode", OID_CARD_WIRELESS_MODE, std::nullopt, mode, "none"},
      {"full power", OID_CARD_TX_POWER, Bytes({0xFF, 0xFF, 0xFF, 0xFF}), power, "-1"},
      {"frequency", OID_802_11_CONFIGURATION, configuration, frequency, "2437000"},
      {"configuration cut before DSConfig", OID_802_11_CONFIGURATION, Bytes({32, 0, 0, 0}), frequency, "0"},
      {"ssid", OID_802_11_SSID, Ssid(4, "home"), ssid, "home"},
      {"ssid cut at its length", OID_802_11_SSID, Ssid(2, "home"), ssid, "ho"},
      {"ssid cut at NUL", OID_802_11_SSID, Ssid(5, std::string("ab\0cd", 5)), ssid, "ab"},
      {"ssid length beyond 32", OID_802_11_SSID, Ssid(0xFFFFFFFF, std::string(32, 'z')), ssid, std::string(32, 'z')},
      {"ssid answer cut short", OID_802_11_SSID, Bytes({9, 0, 0, 0, 'a', 'b'}), ssid, "ab"},
      {"refused ssid", OID_802_11_SSID, std::nullopt, ssid, "none"},
      {"eeprom", OID_CARD_EEPROM_VERSION, Bytes({2, 7, 9, 9}), eeprom, "2.7"},
      {"eeprom one byte", OID_CARD_EEPROM_VERSION, Bytes({3}), eeprom, "3.0"},
      {"refused eeprom", OID_CARD_EEPROM_VERSION, std::nullopt, eeprom, "none"},
  };
  for (const Case& c : cases) {
    Give(c.oid, c.answer);
    EXPECT_EQ(c.query(queries), c.expected) << c.name;
  }
}

TEST_F(CardQueriesTest, RecordsDecodeFieldByField) {
  // The values are in field order, so the third one, 2, must come back as bgProtection; a shifted
  // decoder would return a neighbour's 0 or 1.
  AdvancedConfigRecord advanced{1, 0, 2, 1, 1, 1, 0, kInternalErrorEepromMismatch};
  const auto record = EncodeAdvancedConfig(advanced);
  Give(OID_CARD_ADVANCED_CONFIG, std::vector<std::uint8_t>(record.begin(), record.end()));
  EXPECT_EQ(queries.AdvancedConfig()->bgProtection, 2u);
  EXPECT_EQ(queries.AdvancedConfig()->hardwareRadio, 1u);
  EXPECT_EQ(queries.AdvancedConfig()->internalError, kInternalErrorEepromMismatch);
  // Cut after the hardware radio field: the read-only tail reads as zero.
  Give(OID_CARD_ADVANCED_CONFIG, std::vector<std::uint8_t>(record.begin(), record.begin() + 24));
  EXPECT_EQ(queries.AdvancedConfig()->hardwareRadio, 1u);
  EXPECT_EQ(queries.AdvancedConfig()->internalError, 0u);

  // The largest 32-bit count checks that byte counters stay unsigned and whole.
  const auto link = EncodeLinkStatus(LinkStatusRecord{108, 50, 0xFFFFFFFF, 7});
  Give(OID_CARD_LINK_STATUS, std::vector<std::uint8_t>(link.begin(), link.end()));
  ASSERT_TRUE(queries.LinkStatus());
  EXPECT_EQ(queries.LinkStatus()->txRate, 108u);
  EXPECT_EQ(queries.LinkStatus()->txByteCount, 0xFFFFFFFFu);
  EXPECT_EQ(queries.LinkStatus()->rxByteCount, 7u);

  // Seven bytes are given for a six-byte address; the extra 0xDD must be dropped.
  Give(OID_802_11_BSSID, Bytes({0x00, 0x11, 0x22, 0xAA, 0xBB, 0xCC, 0xDD}));
  EXPECT_EQ(queries.Bssid(), (MacAddress{0x00, 0x11, 0x22, 0xAA, 0xBB, 0xCC}));
  // Two of the four address bytes are given, and the other two read as zero.
  Give(OID_CARD_AP_IP_ADDRESS, Bytes({192, 168}));
  EXPECT_EQ(queries.ApIpAddress(), (Ipv4Address{192, 168, 0, 0}));

  for (std::uint32_t oid : {OID_CARD_ADVANCED_CONFIG, OID_CARD_LINK_STATUS, OID_802_11_BSSID, OID_CARD_AP_IP_ADDRESS,
                            OID_802_11_STATISTICS}) {
    // Withdraws the earlier answers, so the checks below see refusals and not leftovers.
    // Statistics had no answer to begin with.
    Give(oid, std::nullopt);
  }
  EXPECT_FALSE(queries.AdvancedConfig());
  EXPECT_FALSE(queries.LinkStatus());
  EXPECT_FALSE(queries.Bssid());
  EXPECT_FALSE(queries.ApIpAddress());
  EXPECT_FALSE(queries.Statistics());
}

TEST_F(CardQueriesTest, NothingIsAskedWithoutACard) {
  // An answer is on offer, so RadioOn can fail here just because the card is gone.
  fake.AnswerU32(OID_CARD_RADIO, 1);
  fake.present = false;
  EXPECT_FALSE(queries.RadioOn());
  EXPECT_FALSE(queries.Connected());
  // The fake saw no query at all, so the calls failed before reaching the card.
  EXPECT_TRUE(fake.queries.empty());
}

TEST(LinkStateOf, FromTheFacts) {
  struct Case {
    std::optional<bool> connected;
    bool radioOn;
    bool hardwareRadioOn;
    LinkState expected;
  };
  // The connection fact is weighed first: unknown gives kNotReady and true gives kConnected,
  // whatever the radios say. When it is false, both radios must be on for kDisconnected; either
  // one off gives kRfOff.
  const Case cases[] = {
      {std::nullopt, true, true, LinkState::kNotReady}, {std::nullopt, false, false, LinkState::kNotReady},
      {true, true, true, LinkState::kConnected},        {true, false, false, LinkState::kConnected},
      {false, true, true, LinkState::kDisconnected},    {false, false, true, LinkState::kRfOff},
      {false, true, false, LinkState::kRfOff},          {false, false, false, LinkState::kRfOff},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LinkStateOf({c.connected, c.radioOn, c.hardwareRadioOn}), c.expected)
        << c.connected.value_or(2) << c.radioOn << c.hardwareRadioOn;
  }
}

TEST_F(CardQueriesTest, CurrentLinkStateAsksForTheHardwareRadioOnlyWhenItMatters) {
  AdvancedConfigRecord advanced;
  advanced.hardwareRadio = 1;
  const auto record = EncodeAdvancedConfig(advanced);
  Give(OID_CARD_ADVANCED_CONFIG, std::vector<std::uint8_t>(record.begin(), record.end()));

  // The argument is the software radio state. A connected card settles the result at once, and a
  // disconnected card with that radio off is already kRfOff, so neither call may fetch the
  // advanced configuration.
  fake.AnswerU32(OID_GEN_MEDIA_CONNECT_STATUS, kMediaConnected);
  EXPECT_EQ(queries.CurrentLinkState(true), LinkState::kConnected);
  fake.AnswerU32(OID_GEN_MEDIA_CONNECT_STATUS, kMediaDisconnected);
  EXPECT_EQ(queries.CurrentLinkState(false), LinkState::kRfOff);
  EXPECT_EQ(fake.QueryCount(OID_CARD_ADVANCED_CONFIG), 0);

  // Disconnected with the software radio on is the one case that depends on the hardware switch,
  // hence exactly one query.
  EXPECT_EQ(queries.CurrentLinkState(true), LinkState::kDisconnected);
  EXPECT_EQ(fake.QueryCount(OID_CARD_ADVANCED_CONFIG), 1);
  // An unreadable hardware switch counts as off.
  fake.refused.insert(OID_CARD_ADVANCED_CONFIG);
  EXPECT_EQ(queries.CurrentLinkState(true), LinkState::kRfOff);
  // Without a connection status the result is kNotReady, even though the hardware switch is
  // unreadable as well.
  fake.refused.insert(OID_GEN_MEDIA_CONNECT_STATUS);
  EXPECT_EQ(queries.CurrentLinkState(true), LinkState::kNotReady);
}

}  // namespace
}  // namespace tessaly::driver
