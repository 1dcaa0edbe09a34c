/*
 * Checks set records and stores what they carry in CardSettings. TakeSet picks a rule by OID,
 * tests the record's size and values, and only then writes to the settings, so a refused record
 * changes nothing. What it returns has three meanings: nullopt is a refusal, a TakenSet with
 * action None means the value was only stored, and another action tells the caller what to do
 * next. Join, scan, disassociate, radio and counter sets store nothing here; their data, if any,
 * travels in the TakenSet alone.
 */
#include "cardside/card_settings.h"

#include <algorithm>

#include "driver/channel_plan.h"

namespace tessaly::cardside {
namespace {

using namespace tessaly::driver;

constexpr std::size_t kWep40KeyBytes = 5;
constexpr std::size_t kWep104KeyBytes = 13;
constexpr std::size_t kAesKeyBytes = 16;
constexpr std::size_t kTkipKeyBytes = 32;
// Every bit that is neither a flag known here nor part of the slot number; ReadAddKeyRecord
// refuses a key index with any of them set.
constexpr std::uint32_t kReservedKeyIndexBits =
    ~(security::kTransmitKeyBit | security::kPairwiseKeyBit | security::kKeySlotMask);
constexpr std::uint32_t kFirst5GhzKhz = 5000000;
constexpr std::uint32_t kHighestRegionCode = 0x7F;
constexpr std::uint32_t kHighestRts = 2347;
constexpr std::uint32_t kHighestFragmentation = 2346;
constexpr std::uint32_t kHighestPreamble = 2;

// A u32 record within [low, high].
std::optional<std::uint32_t> U32In(Bytes p, std::uint32_t low, std::uint32_t high) {
  if (p.size() != 4) return std::nullopt;
  const std::uint32_t value = ReadU32Le(p, 0);
  if (value < low || value > high) return std::nullopt;
  return value;
}

// Keeps `value` in `field` when it was read; the set is taken then.
std::optional<TakenSet> Keep(const std::optional<std::uint32_t>& value, std::uint32_t& field) {
  if (!value) return std::nullopt;
  field = *value;
  return TakenSet{};
}

TakenSet Acting(SetAction action) {
  TakenSet taken;
  taken.action = action;
  return taken;
}

// A channel of the table, and 5 GHz only on a card with that radio.
bool UsableFrequency(std::uint32_t khz, const CardAbilities& abilities) {
  // 2412000 kHz needs only its place in the channel table; 5180000 kHz also needs the 5 GHz radio.
  return ChannelOfFrequency(khz).has_value() && (khz < kFirst5GhzKhz || abilities.fiveGhz);
}

}  // namespace

AdvancedConfigRecord AdvancedRecordOf(const CardSettings& settings) {
  // The order of `advanced` is the order of the record's first five u32 fields, as TakeSet fills
  // them; the two must stay in step.
  AdvancedConfigRecord record;
  record.txBurst = settings.advanced[0];
  record.turboRate = settings.advanced[1];
  record.bgProtection = settings.advanced[2];
  record.shortSlot = settings.advanced[3];
  record.adhocOfdm = settings.advanced[4];
  return record;
}

bool AddedKey::IsWep() const {
  // Length alone tells WEP from WPA keys, which works because the four accepted lengths (5, 13,
  // 16, 32) do not overlap.
  return material.size() == kWep40KeyBytes || material.size() == kWep104KeyBytes;
}

std::optional<AddedKey> ReadAddKeyRecord(Bytes p) {
  constexpr std::size_t kFixed = security::kKeyRecordFixedSize;
  if (p.size() < kFixed) return std::nullopt;
  const std::uint32_t length = ReadU32Le(p, 0);
  const std::uint32_t keyIndex = ReadU32Le(p, 4);
  const std::uint32_t keyLength = ReadU32Le(p, 8);
  // Limiting the key length to four small values first also means the sums below cannot overflow.
  if (keyLength != kWep40KeyBytes && keyLength != kWep104KeyBytes && keyLength != kAesKeyBytes &&
      keyLength != kTkipKeyBytes) {
    return std::nullopt;
  }
  // For a 5-byte key, both the record and its Length must cover the fixed part plus 5, and Length
  // may not exceed the bytes that came. Bytes after the key are tolerated.
  if (p.size() < kFixed + keyLength || length < kFixed + keyLength || length > p.size()) return std::nullopt;
  const std::uint32_t slot = keyIndex & security::kKeySlotMask;
  // The slot later indexes wepKeys, so this bound is what keeps that access inside the array.
  if (slot >= security::kWepSlotCount || (keyIndex & kReservedKeyIndexBits) != 0) return std::nullopt;
  AddedKey key;
  key.slot = slot;
  key.transmit = (keyIndex & security::kTransmitKeyBit) != 0;
  key.material.assign(p.begin() + kFixed, p.begin() + static_cast<std::ptrdiff_t>(kFixed + keyLength));
  return key;
}

std::optional<TakenSet> TakeSet(std::uint32_t oid, Bytes p, const CardAbilities& abilities, CardSettings& s) {
  // Clears the set flag so that both forms of an OID reach the same case. Labels whose constant
  // may carry the flag are masked in the same way, or they would not match.
  const std::uint32_t queryOid = oid & ~OID_SET_FLAG;
  const std::size_t size = p.size();
  switch (queryOid) {
    case OID_802_11_SSID: {
      // The size is tested first so that the length field is there to read; the length is then
      // bounded before the record is decoded.
      if (size != kSsidRecordSize || ReadU32Le(p, 0) > kMaxSsidLength) return std::nullopt;
      TakenSet taken = Acting(SetAction::JoinSsid);
      taken.ssid = DecodeSsid(p);
      return taken;
    }
    case OID_802_11_BSSID: {
      TakenSet taken = Acting(SetAction::JoinBssid);
      if (size != taken.bssid.size()) return std::nullopt;
      std::copy(p.begin(), p.end(), taken.bssid.begin());
      return taken;
    }
    case OID_802_11_INFRASTRUCTURE_MODE: {
      const auto mode = U32In(p, kNetworkAdHoc, kNetworkAutomatic);
      if (!mode) return std::nullopt;
      s.infrastructureMode = *mode;
      // Returned even when the new mode equals the old one, so repeating the set makes the caller
      // act again.
      return Acting(SetAction::ModeChanged);
    }
    case OID_802_11_DISASSOCIATE:
      if (size != 0) return std::nullopt;
      return Acting(SetAction::Disassociate);
    case OID_802_11_AUTHENTICATION_MODE:
      return Keep(U32In(p, kAuthOpen, kAuthWpa2Psk), s.authenticationMode);
    case OID_802_11_ENCRYPTION_STATUS:
      return Keep(U32In(p, kEncWepEnabled, kEncAesKeyAbsent), s.encryptionStatus);
    case OID_802_11_BSSID_LIST_SCAN:
      if (size != 0) return std::nullopt;
      return Acting(SetAction::Scan);
    case OID_802_11_ADD_KEY: {
      auto key = ReadAddKeyRecord(p);
      if (!key) return std::nullopt;
      // Only static WEP keys are the card's to keep; the supplicant holds
      // the WPA keys.
      if (!key->IsWep()) return TakenSet{};
      // Replaces a key already in the slot. The transmit slot moves only when the record asks for
      // it, so storing a second key can leave the first one in use.
      s.wepKeys[key->slot] = std::move(key->material);
      if (key->transmit) s.transmitKey = key->slot;
      return Acting(SetAction::WepKeyChanged);
    }
    case OID_802_11_REMOVE_KEY: {
      if (size != security::kRemoveKeyRecordSize || ReadU32Le(p, 0) != security::kRemoveKeyRecordSize) {
        return std::nullopt;
      }
      const std::uint32_t slot = ReadU32Le(p, 4);
      if (slot >= security::kWepSlotCount) return std::nullopt;
      // Removing from an empty slot is taken as well; the caller gets no action for it.
      s.wepKeys[slot].reset();
      return TakenSet{};
    }
    case OID_802_11_RTS_THRESHOLD:
      return Keep(U32In(p, 0, kHighestRts), s.rtsThreshold);
    case OID_802_11_FRAGMENTATION_THRESHOLD:
      return Keep(U32In(p, 0, kHighestFragmentation), s.fragThreshold);
    case OID_802_11_DESIRED_RATES:
      if (size != s.desiredRates.size()) return std::nullopt;
      std::copy(p.begin(), p.end(), s.desiredRates.begin());
      return TakenSet{};
    case OID_802_11_CONFIGURATION: {
      if (size != kConfigurationRecordSize) return std::nullopt;
      const std::uint32_t khz = DecodeConfiguration(p).dsConfigKhz;
      if (!UsableFrequency(khz, abilities)) return std::nullopt;
      s.adHocFrequencyKhz = khz;
      return TakenSet{};
    }
    case OID_802_11_POWER_MODE:
      return Keep(U32In(p, kPowerCam, kPowerFastPsp), s.powerMode);
    case OID_CARD_COUNTRY_REGION & ~OID_SET_FLAG:
      // Refused before the value is looked at, so even the region already in force is not
      // accepted.
      if (abilities.regionFixed) return std::nullopt;
      return Keep(U32In(p, 0, kHighestRegionCode), s.region);
    case OID_CARD_RADIO: {
      const auto on = U32In(p, 0, 1);
      if (!on) return std::nullopt;
      TakenSet taken = Acting(SetAction::Radio);
      taken.radioOn = *on == 1;
      return taken;
    }
    case OID_CARD_WIRELESS_MODE:
      // The upper bound depends on the radio: the modes up to kModeAbgMixed are open only to a
      // card with 5 GHz.
      return Keep(U32In(p, kModeBgMixed, abilities.fiveGhz ? kModeAbgMixed : kModeBOnly), s.wirelessMode);
    case OID_CARD_ADVANCED_CONFIG:
      if (size != kAdvancedConfigRecordSize) return std::nullopt;
      // The fields after these belong to the card: whatever came in them is ignored.
      for (std::size_t i = 0; i < s.advanced.size(); ++i) s.advanced[i] = ReadU32Le(p, i * 4);
      return TakenSet{};
    case OID_CARD_TX_POWER: {
      const std::int32_t percent = ReadI32Le(p, 0);
      if (size != 4 || percent < -1 || percent > 100) return std::nullopt;
      s.txPower = percent;
      return TakenSet{};
    }
    case OID_CARD_PREAMBLE & ~OID_SET_FLAG:
      return Keep(U32In(p, 0, kHighestPreamble), s.preamble);
    case OID_CARD_RESET_COUNTERS & ~OID_SET_FLAG:
      if (size != 0) return std::nullopt;
      return Acting(SetAction::ResetCounters);
    case OID_CARD_AC_POWER_CAM & ~OID_SET_FLAG:
      return Keep(U32In(p, 0, 1), s.acPowerCam);
    case OID_CARD_LEAP_CONFIG & ~OID_SET_FLAG:
      if (size != security::kLeapBlockSize) return std::nullopt;
      // Kept as one opaque block; only its size is checked.
      s.leapConfig.assign(p.begin(), p.end());
      return TakenSet{};
    case OID_CARD_CCX2_CONTROL & ~OID_SET_FLAG:
      if (size != 4) return std::nullopt;
      s.ccx2Control = ReadU32Le(p, 0);
      return TakenSet{};
    default:
      return std::nullopt;  // query-only or unknown
  }
}

}  // namespace tessaly::cardside
