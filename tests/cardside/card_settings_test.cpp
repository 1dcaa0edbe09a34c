/*
 * Checks how TakeSet turns one set request, an OID with its payload bytes, into changed
 * CardSettings, an action for the card, or a refusal. Helpers build the payloads, and tables of
 * cases run them through SetFormOf and TakeSet with a card's abilities, which decide whether a 5
 * GHz channel or a region change is refused. A refusal must leave the settings equal to a copy
 * made beforehand. Joins, scans and the radio switch come back as actions while the settings stay
 * at their defaults. The last test hands key records from the key rules' builder straight to
 * ReadAddKeyRecord.
 */
#include "cardside/card_settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "driver/oid_catalog.h"
#include "platform/byte_order.h"
#include "security/key_rules.h"

namespace tessaly::cardside {
namespace {

using namespace tessaly::driver;
using Payload = std::vector<std::uint8_t>;

// Four bytes, least significant first: U32(101) gives 65 00 00 00 in hex.
Payload U32(std::uint32_t value) {
  Payload out(4);
  WriteU32Le(out, 0, value);
  return out;
}

// Sets just the frequency, in kHz, and leaves the rest of the record at its defaults, so a refusal
// can be put down to the frequency.
Payload ConfigurationAt(std::uint32_t khz) {
  ConfigurationRecord record;
  record.dsConfigKhz = khz;
  const auto bytes = EncodeConfiguration(record);
  return Payload(bytes.begin(), bytes.end());
}

// The builder's result is dereferenced unchecked, so pass a slot and key it accepts. It has to
// build the 6-byte key below too, as that test wants the refusal to come from TakeSet.
Payload KeyRecord(int slot, const Payload& key, bool transmit) {
  return *security::BuildKeyRecordFromBytes(slot, key, transmit);
}

// A record with one KeyIndex bit more than the writer sets.
Payload KeyRecordWithIndexBits(std::uint32_t extraBits) {
  Payload record = KeyRecord(1, {1, 2, 3, 4, 5}, false);
  // Offset 4 holds KeyIndex, with the slot in its low bits. The extra bits are ORed in, so slot 1
  // stays: with 4 the index becomes 5, while with the pairwise bit the key still lands in slot 1.
  WriteU32Le(record, 4, ReadU32Le(record, 4) | extraBits);
  return record;
}

// The same 5180000 kHz request is refused with the first of these and taken with the second, so
// the ability flag alone decides it.
constexpr CardAbilities k24GhzRadio{};
constexpr CardAbilities kAbgRadio{.fiveGhz = true};
constexpr CardAbilities kFixedRegion{.regionFixed = true};

// Every record a card refuses leaves its settings as they were.
TEST(CardSettings, RefusedRecordsChangeNothing) {
  struct Case {
    const char* name;
    std::uint32_t oid;
    Payload payload;
    // Rows that leave this out run as a 2.4 GHz radio; those about 5 GHz or a fixed region name
    // their own abilities.
    CardAbilities abilities = k24GhzRadio;
  };
  Payload longLength = KeyRecord(0, {1, 2, 3, 4, 5}, true);
  // Offset 0 is the record's own Length. One more than the bytes present makes a reader that
  // trusts it run past the end.
  WriteU32Le(longLength, 0, static_cast<std::uint32_t>(longLength.size() + 1));
  // Six bytes is neither a WEP length (5 or 13) nor one of the longer key lengths, 16 and 32, that
  // the last test reads back.
  Payload oddKeyLength = KeyRecord(0, {1, 2, 3, 4, 5, 6}, true);
  // Many rows sit just past a limit, so an off-by-one check shows up: 0x80 is the first value that
  // needs an eighth bit, and 2348, 101 and 33 are each one too many. 2413000 lies between channel
  // 1 at 2412000 and channel 2 at 2417000. 5185000 runs with the a/b/g radio, so the channel table
  // has to refuse it, not the missing band.
  const Case cases[] = {
      {"frequency between two channels", OID_802_11_CONFIGURATION, ConfigurationAt(2413000)},
      {"5 GHz channel on a 2.4 GHz radio", OID_802_11_CONFIGURATION, ConfigurationAt(5180000)},
      {"5 GHz frequency the table lacks", OID_802_11_CONFIGURATION, ConfigurationAt(5185000), kAbgRadio},
      {"configuration record too short", OID_802_11_CONFIGURATION, Payload(16, 0)},
      {"802.11a mode on a 2.4 GHz radio", OID_CARD_WIRELESS_MODE, U32(kModeAOnly)},
      {"wireless mode beyond the codes", OID_CARD_WIRELESS_MODE, U32(4), kAbgRadio},
      {"region of a card that fixes it", OID_CARD_COUNTRY_REGION, U32(2), kFixedRegion},
      {"region beyond seven bits", OID_CARD_COUNTRY_REGION, U32(0x80)},
      {"authentication mode beyond the codes", OID_802_11_AUTHENTICATION_MODE, U32(kAuthWpa2Psk + 1)},
      {"infrastructure mode beyond the codes", OID_802_11_INFRASTRUCTURE_MODE, U32(3)},
      {"RTS threshold too high", OID_802_11_RTS_THRESHOLD, U32(2348)},
      {"transmit power above 100 %", OID_CARD_TX_POWER, U32(101)},
      {"SSID longer than 32 bytes", OID_802_11_SSID,
       [] {
         // The buffer has the full record size and only its length field is wrong, so the size
         // check cannot be what refuses it.
         Payload ssid(kSsidRecordSize, 0);
         WriteU32Le(ssid, 0, 33);
         return ssid;
       }()},
      {"key in slot 4", OID_802_11_ADD_KEY, KeyRecordWithIndexBits(4)},
      {"reserved key index bit", OID_802_11_ADD_KEY, KeyRecordWithIndexBits(0x00000100u)},
      {"key length neither WEP nor WPA", OID_802_11_ADD_KEY, oddKeyLength},
      {"key record Length past its end", OID_802_11_ADD_KEY, longLength},
      {"remove-key record of the wrong size", OID_802_11_REMOVE_KEY, U32(16)},
      {"LEAP block too short", OID_CARD_LEAP_CONFIG, Payload(security::kLeapBlockSize - 1, 0)},
      {"disassociate with a payload", OID_802_11_DISASSOCIATE, U32(0)},
      {"a query-only OID", OID_CARD_LINK_STATUS, U32(0)},
  };
  for (const Case& c : cases) {
    CardSettings settings;
    // These values differ from the region and frequencies in the refused rows, so one that was
    // stored in spite of the refusal shows in the comparison. They must be set before the copy is
    // made.
    settings.region = 5;
    settings.adHocFrequencyKhz = 2437000;
    const CardSettings before = settings;
    EXPECT_FALSE(TakeSet(SetFormOf(c.oid), c.payload, c.abilities, settings)) << c.name;
    EXPECT_EQ(settings, before) << c.name;
  }
}

// What a taken record keeps, and what it asks the card to do besides.
TEST(CardSettings, TakenRecordsAreKeptAndSayWhatTheCardDoes) {
  struct Case {
    const char* name;
    std::uint32_t oid;
    Payload payload;
    CardAbilities abilities;
    SetAction action;
    // Looks at the settings after the call. Rows for requests that store nothing compare with a
    // default CardSettings, which also catches a change to some other field.
    std::function<bool(const CardSettings&)> kept;
  };
  // Action and settings are checked apart, because a request may have one without the other: a
  // channel is stored with no action, a scan is an action with nothing stored, and a new
  // infrastructure mode is both. The pairwise-bit key is not marked for transmit, so transmitKey
  // stays 0 although the key goes to slot 1. The power value 0xFFFFFFFF is kept as the signed
  // number -1.
  const Case cases[] = {
      {"channel 14", OID_802_11_CONFIGURATION, ConfigurationAt(2484000), k24GhzRadio, SetAction::None,
       [](const CardSettings& s) { return s.adHocFrequencyKhz == 2484000; }},
      {"5 GHz channel 36 on an a/b/g radio", OID_802_11_CONFIGURATION, ConfigurationAt(5180000), kAbgRadio,
       SetAction::None, [](const CardSettings& s) { return s.adHocFrequencyKhz == 5180000; }},
      {"802.11a mode on an a/b/g radio", OID_CARD_WIRELESS_MODE, U32(kModeAOnly), kAbgRadio, SetAction::None,
       [](const CardSettings& s) { return s.wirelessMode == kModeAOnly; }},
      {"WEP key, transmit", OID_802_11_ADD_KEY, KeyRecord(2, {9, 8, 7, 6, 5}, true), k24GhzRadio,
       SetAction::WepKeyChanged,
       [](const CardSettings& s) {
         return s.wepKeys[2] == Payload{9, 8, 7, 6, 5} && s.transmitKey == 2;
       }},
      {"WEP key with the pairwise bit", OID_802_11_ADD_KEY, KeyRecordWithIndexBits(security::kPairwiseKeyBit),
       k24GhzRadio, SetAction::WepKeyChanged,
       [](const CardSettings& s) { return s.wepKeys[1].has_value() && s.transmitKey == 0; }},
      {"WPA key: the supplicant's, not kept", OID_802_11_ADD_KEY, KeyRecord(0, Payload(32, 0xAB), true), k24GhzRadio,
       SetAction::None, [](const CardSettings& s) { return s == CardSettings{}; }},
      {"infrastructure mode", OID_802_11_INFRASTRUCTURE_MODE, U32(kNetworkAdHoc), k24GhzRadio, SetAction::ModeChanged,
       [](const CardSettings& s) { return s.infrastructureMode == kNetworkAdHoc; }},
      {"radio off: the card's to switch", OID_CARD_RADIO, U32(0), k24GhzRadio, SetAction::Radio,
       [](const CardSettings& s) { return s == CardSettings{}; }},
      {"scan",
       OID_802_11_BSSID_LIST_SCAN,
       {},
       k24GhzRadio,
       SetAction::Scan,
       [](const CardSettings& s) { return s == CardSettings{}; }},
      {"counter reset",
       OID_CARD_RESET_COUNTERS,
       {},
       k24GhzRadio,
       SetAction::ResetCounters,
       [](const CardSettings& s) { return s == CardSettings{}; }},
      {"transmit power automatic", OID_CARD_TX_POWER, U32(0xFFFFFFFFu), k24GhzRadio, SetAction::None,
       [](const CardSettings& s) { return s.txPower == -1; }},
  };
  for (const Case& c : cases) {
    CardSettings settings;
    const auto taken = TakeSet(SetFormOf(c.oid), c.payload, c.abilities, settings);
    // Has to be an ASSERT, since the next line dereferences the result. It ends the test, so later
    // rows do not run after a failure here.
    ASSERT_TRUE(taken) << c.name;
    EXPECT_EQ(taken->action, c.action) << c.name;
    EXPECT_TRUE(c.kept(settings)) << c.name;
  }
}

// A join is passed on in the result and not remembered: both requests use the same settings
// object, which must still equal a default one at the end.
TEST(CardSettings, JoinRecordsCarryWhatToJoin) {
  CardSettings settings;
  const auto ssid = EncodeSsid(SsidFromText("Lobby"));
  const auto bySsid = TakeSet(SetFormOf(OID_802_11_SSID), ssid, k24GhzRadio, settings);
  ASSERT_TRUE(bySsid);
  EXPECT_EQ(bySsid->action, SetAction::JoinSsid);
  // Encoding the decoded SSID again compares the whole record, its length field and padding
  // included, and not just the text.
  EXPECT_EQ(EncodeSsid(bySsid->ssid), ssid) << "the record travels on byte for byte";
  // The payload is the six address bytes alone, with no length in front.
  const Payload bssid = {0x02, 0, 0, 0, 0x01, 0xAB};
  const auto byBssid = TakeSet(SetFormOf(OID_802_11_BSSID), bssid, k24GhzRadio, settings);
  ASSERT_TRUE(byBssid);
  EXPECT_EQ(byBssid->action, SetAction::JoinBssid);
  EXPECT_EQ(Payload(byBssid->bssid.begin(), byBssid->bssid.end()), bssid);
  EXPECT_EQ(settings, CardSettings{});
}

// The reader takes what the key rules write.
TEST(CardSettings, AddKeyRecordsReadBackWhatTheKeyRulesWrite) {
  // Two WEP lengths, then two that must read as not WEP. Each is tried with and without the
  // transmit flag, in slot 3, so a flag bit that leaked into the slot number would be noticed.
  for (const Payload& key : {Payload{1, 2, 3, 4, 5}, Payload(13, 0x5A), Payload(16, 0x11), Payload(32, 0x22)}) {
    for (const bool transmit : {false, true}) {
      const auto read = ReadAddKeyRecord(KeyRecord(3, key, transmit));
      ASSERT_TRUE(read) << key.size();
      EXPECT_EQ(read->slot, 3u);
      EXPECT_EQ(read->transmit, transmit);
      EXPECT_EQ(read->material, key);
      EXPECT_EQ(read->IsWep(), key.size() == 5 || key.size() == 13);
    }
  }
}

}  // namespace
}  // namespace tessaly::cardside
