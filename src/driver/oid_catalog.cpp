/*
 * Converts the driver's fixed-layout records to and from structs, and turns rate indexes, event
 * codes and OIDs into values fit for display. Encoders start from a zeroed array of the exact
 * record size, so padding and unused slots go out as zero. Statistics, link status and advanced
 * configuration each have one ordered field list shared by both directions, which keeps the two
 * layouts in step. Nothing here keeps state between calls.
 */
#include "driver/oid_catalog.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tessaly::driver {

std::array<std::uint8_t, kSsidRecordSize> EncodeSsid(const SsidRecord& ssid) {
  std::array<std::uint8_t, kSsidRecordSize> out{};
  WriteU32Le(out, 0, ssid.length);
  std::copy(ssid.bytes.begin(), ssid.bytes.end(), out.begin() + 4);
  return out;
}

// The length is kept as the driver reported it, even above 32; SsidText does the clamping. Bytes
// beyond a short answer stay zero.
SsidRecord DecodeSsid(Bytes record) {
  SsidRecord ssid;
  ssid.length = ReadU32Le(record, 0);
  for (std::size_t i = 0; i < kMaxSsidLength && 4 + i < record.size(); ++i) ssid.bytes[i] = record[4 + i];
  return ssid;
}

SsidRecord SsidFromText(const std::string& text) {
  SsidRecord ssid;
  // Cutting before the copy keeps memcpy inside the 32-byte array, and the stored length matches
  // what was copied: a 40-byte text gives length 32.
  const std::size_t length = std::min(text.size(), kMaxSsidLength);
  ssid.length = static_cast<std::uint32_t>(length);
  std::memcpy(ssid.bytes.data(), text.data(), length);
  return ssid;
}

std::string SsidText(const SsidRecord& ssid) {
  // The limit guards the array against a reported length above 32. A length of 5 over the bytes
  // "ab", NUL, "cd" yields "ab", because the scan stops at the NUL.
  const std::size_t limit = std::min<std::size_t>(ssid.length, kMaxSsidLength);
  std::size_t end = 0;
  while (end < limit && ssid.bytes[end] != 0) ++end;
  return std::string(reinterpret_cast<const char*>(ssid.bytes.data()), end);
}

std::array<std::uint8_t, kConfigurationRecordSize> EncodeConfiguration(const ConfigurationRecord& record) {
  std::array<std::uint8_t, kConfigurationRecordSize> out{};
  WriteU32Le(out, 0, record.length);
  WriteU32Le(out, 4, record.beaconPeriod);
  WriteU32Le(out, 8, record.atimWindow);
  WriteU32Le(out, 12, record.dsConfigKhz);
  std::copy(record.fhConfig.begin(), record.fhConfig.end(), out.begin() + 16);
  return out;
}

ConfigurationRecord DecodeConfiguration(Bytes record) {
  ConfigurationRecord out;
  // The length read replaces the struct's default of 32, so an answer that says 0 decodes as 0.
  out.length = ReadU32Le(record, 0);
  out.beaconPeriod = ReadU32Le(record, 4);
  out.atimWindow = ReadU32Le(record, 8);
  out.dsConfigKhz = ReadU32Le(record, 12);
  for (std::size_t i = 0; i < out.fhConfig.size() && 16 + i < record.size(); ++i) out.fhConfig[i] = record[16 + i];
  return out;
}

namespace {

// The twelve statistics counters in record order, for encode and decode alike.
template <typename Record>
auto StatisticsCounters(Record& r) {
  // The order is the wire layout, so moving an entry shifts counters in both directions. Record
  // deduces as const for encoding, which makes these pointers to const there. They point into r
  // and must not outlive it.
  return std::array{&r.transmittedFragmentCount,
                    &r.multicastTransmittedFrameCount,
                    &r.failedCount,
                    &r.retryCount,
                    &r.multipleRetryCount,
                    &r.rtsSuccessCount,
                    &r.rtsFailureCount,
                    &r.ackFailureCount,
                    &r.frameDuplicateCount,
                    &r.receivedFragmentCount,
                    &r.multicastReceivedFrameCount,
                    &r.fcsErrorCount};
}

// Field i of the list lands at byte 4 * i, so the list's order alone defines the layout. The
// result size follows from the list too: a list of the wrong length would no longer match the
// record size its caller returns, and would not compile.
template <std::size_t N, typename Record>
std::array<std::uint8_t, N * 4> EncodeU32Fields(const std::array<std::uint32_t Record::*, N>& fields,
                                                const Record& record) {
  std::array<std::uint8_t, N * 4> out{};
  for (std::size_t i = 0; i < N; ++i) WriteU32Le(out, 4 * i, record.*fields[i]);
  return out;
}

template <std::size_t N, typename Record>
Record DecodeU32Fields(const std::array<std::uint32_t Record::*, N>& fields, Bytes bytes) {
  Record record;
  for (std::size_t i = 0; i < N; ++i) record.*fields[i] = ReadU32Le(bytes, 4 * i);
  return record;
}

constexpr std::array<std::uint32_t LinkStatusRecord::*, 4> kLinkStatusFields{
    &LinkStatusRecord::txRate, &LinkStatusRecord::channelQuality, &LinkStatusRecord::txByteCount,
    &LinkStatusRecord::rxByteCount};

// hardwareRadio is entry 5 and so sits at byte 20. The read-only fields are encoded as well, so a
// caller that changes one setting should start from a decoded record to carry them back unchanged.
constexpr std::array<std::uint32_t AdvancedConfigRecord::*, 8> kAdvancedConfigFields{
    &AdvancedConfigRecord::txBurst,   &AdvancedConfigRecord::turboRate,    &AdvancedConfigRecord::bgProtection,
    &AdvancedConfigRecord::shortSlot, &AdvancedConfigRecord::adhocOfdm,    &AdvancedConfigRecord::hardwareRadio,
    &AdvancedConfigRecord::reserved,  &AdvancedConfigRecord::internalError};

}  // namespace

std::array<std::uint8_t, kStatisticsRecordSize> EncodeStatistics(const StatisticsRecord& record) {
  std::array<std::uint8_t, kStatisticsRecordSize> out{};
  WriteU32Le(out, 0, record.length);
  // Counters start at 8, past the 4-byte length and 4 bytes of alignment. The twelfth lands at 8 +
  // 11 * 8 = 96 and ends exactly at 104.
  std::size_t offset = 8;
  for (const std::uint64_t* counter : StatisticsCounters(record)) {
    WriteU64Le(out, offset, *counter);
    offset += 8;
  }
  return out;
}

StatisticsRecord DecodeStatistics(Bytes bytes) {
  StatisticsRecord record;
  record.length = ReadU32Le(bytes, 0);
  std::size_t offset = 8;
  for (std::uint64_t* counter : StatisticsCounters(record)) {
    *counter = ReadU64Le(bytes, offset);
    offset += 8;
  }
  return record;
}

std::array<std::uint8_t, kLinkStatusRecordSize> EncodeLinkStatus(const LinkStatusRecord& record) {
  return EncodeU32Fields(kLinkStatusFields, record);
}

LinkStatusRecord DecodeLinkStatus(Bytes bytes) {
  // The template arguments are spelled out, and the 4 must equal the list's length or the call
  // does not compile.
  return DecodeU32Fields<4, LinkStatusRecord>(kLinkStatusFields, bytes);
}

std::array<std::uint8_t, kAdvancedConfigRecordSize> EncodeAdvancedConfig(const AdvancedConfigRecord& record) {
  return EncodeU32Fields(kAdvancedConfigFields, record);
}

AdvancedConfigRecord DecodeAdvancedConfig(Bytes bytes) {
  return DecodeU32Fields<8, AdvancedConfigRecord>(kAdvancedConfigFields, bytes);
}

std::vector<std::uint32_t> DecodeNetworkTypes(Bytes record) {
  // A count above 4 is cut to 4, the number of slots in the record.
  const std::uint32_t count = std::min<std::uint32_t>(ReadU32Le(record, 0), 4);
  std::vector<std::uint32_t> types;
  // The fit check ends the list where the answer ends: a count of 4 in a 12-byte answer yields two
  // types. Zero is a real code (kTypeFh), so a missing entry must not be read as one.
  for (std::uint32_t i = 0; i < count && FieldFits(record, 4 + 4 * i, 4); ++i)
    types.push_back(ReadU32Le(record, 4 + 4 * i));
  return types;
}

std::array<std::uint8_t, kNetworkTypesRecordSize> EncodeNetworkTypes(const std::vector<std::uint32_t>& types) {
  std::array<std::uint8_t, kNetworkTypesRecordSize> out{};
  // Types past the fourth are dropped and the count written is the cut one. Three types fill bytes
  // 4-15 and leave the last slot zero.
  const std::size_t count = std::min<std::size_t>(types.size(), 4);
  WriteU32Le(out, 0, static_cast<std::uint32_t>(count));
  for (std::size_t i = 0; i < count; ++i) WriteU32Le(out, 4 + 4 * i, types[i]);
  return out;
}

std::optional<double> RxRateMbps(std::uint32_t index) {
  // The order is the index's, not ascending speed: index 3 is 11 Mbit/s and index 4 is 6.
  // Comparing indexes therefore does not compare rates.
  static constexpr std::array<double, 12> kRates{1, 2, 5.5, 11, 6, 9, 12, 18, 24, 36, 48, 54};
  if (index >= kRates.size()) return std::nullopt;
  return kRates[index];
}

std::optional<resources::StringId> ExtraInfoStringId(std::uint32_t code) {
  namespace str = resources::str;
  // The last valid code is the distance between two string ids, so the texts must stay consecutive
  // and in code order in the string table. Code 6 maps to the id six past kExtraInfoLinkUp. Codes
  // 7-9 also pass, though ExtraInfo names none of them.
  constexpr auto kLastCode = static_cast<std::uint32_t>(str::kExtraInfoEapSucceeded - str::kExtraInfoLinkUp);
  if (code > kLastCode) return std::nullopt;
  return str::kExtraInfoLinkUp + static_cast<resources::StringId>(code);
}

std::string OidName(std::uint32_t oid) {
  static const std::pair<std::uint32_t, const char*> kNames[] = {
      {OID_GEN_DRIVER_VERSION, "OID_GEN_DRIVER_VERSION"},
      {OID_GEN_MEDIA_CONNECT_STATUS, "OID_GEN_MEDIA_CONNECT_STATUS"},
      {OID_GEN_RCV_OK, "OID_GEN_RCV_OK"},
      {OID_GEN_RCV_NO_BUFFER, "OID_GEN_RCV_NO_BUFFER"},
      {OID_802_3_CURRENT_ADDRESS, "OID_802_3_CURRENT_ADDRESS"},
      {OID_802_11_BSSID, "OID_802_11_BSSID"},
      {OID_802_11_SSID, "OID_802_11_SSID"},
      {OID_802_11_INFRASTRUCTURE_MODE, "OID_802_11_INFRASTRUCTURE_MODE"},
      {OID_802_11_DISASSOCIATE, "OID_802_11_DISASSOCIATE"},
      {OID_802_11_AUTHENTICATION_MODE, "OID_802_11_AUTHENTICATION_MODE"},
      {OID_802_11_BSSID_LIST_SCAN, "OID_802_11_BSSID_LIST_SCAN"},
      {OID_802_11_ENCRYPTION_STATUS, "OID_802_11_ENCRYPTION_STATUS"},
      {OID_802_11_ADD_KEY, "OID_802_11_ADD_KEY"},
      {OID_802_11_REMOVE_KEY, "OID_802_11_REMOVE_KEY"},
      {OID_802_11_NETWORK_TYPES_SUPPORTED, "OID_802_11_NETWORK_TYPES_SUPPORTED"},
      {OID_802_11_RSSI, "OID_802_11_RSSI"},
      {OID_802_11_FRAGMENTATION_THRESHOLD, "OID_802_11_FRAGMENTATION_THRESHOLD"},
      {OID_802_11_RTS_THRESHOLD, "OID_802_11_RTS_THRESHOLD"},
      {OID_802_11_DESIRED_RATES, "OID_802_11_DESIRED_RATES"},
      {OID_802_11_CONFIGURATION, "OID_802_11_CONFIGURATION"},
      {OID_802_11_POWER_MODE, "OID_802_11_POWER_MODE"},
      {OID_802_11_BSSID_LIST, "OID_802_11_BSSID_LIST"},
      {OID_802_11_STATISTICS, "OID_802_11_STATISTICS"},
      {OID_CARD_LINK_STATUS, "OID_CARD_LINK_STATUS"},
      {OID_CARD_COUNTRY_REGION, "OID_CARD_COUNTRY_REGION"},
      {OID_CARD_RADIO, "OID_CARD_RADIO"},
      {OID_CARD_WIRELESS_MODE, "OID_CARD_WIRELESS_MODE"},
      {OID_CARD_ADVANCED_CONFIG, "OID_CARD_ADVANCED_CONFIG"},
      {OID_CARD_TX_POWER, "OID_CARD_TX_POWER"},
      {OID_CARD_EEPROM_VERSION, "OID_CARD_EEPROM_VERSION"},
      {OID_CARD_NOISE_LEVEL, "OID_CARD_NOISE_LEVEL"},
      {OID_CARD_RX_RATE_INDEX, "OID_CARD_RX_RATE_INDEX"},
      {OID_CARD_EXTRA_INFO, "OID_CARD_EXTRA_INFO"},
      {OID_CARD_AP_IP_ADDRESS, "OID_CARD_AP_IP_ADDRESS"},
      {OID_CARD_PREAMBLE, "OID_CARD_PREAMBLE"},
      {OID_CARD_RESET_COUNTERS, "OID_CARD_RESET_COUNTERS"},
      {OID_CARD_AC_POWER_CAM, "OID_CARD_AC_POWER_CAM"},
      {OID_CARD_LEAP_CONFIG, "OID_CARD_LEAP_CONFIG"},
      {OID_CARD_CCX2_CONTROL, "OID_CARD_CCX2_CONTROL"},
  };
  // Names are keyed by the query form; set-only card OIDs are listed in
  // their set form, so compare both forms without the flag.
  const std::uint32_t plain = oid & ~OID_SET_FLAG;
  for (const auto& [value, name] : kNames) {
    // Clearing the flag on both sides lets 0x0D81011D match OID_802_11_ADD_KEY at 0x0D01011D, and
    // 0x0D71011C match the entry listed as 0x0DF1011C. The first match wins, so a new entry must
    // differ from the others in more than the flag.
    if ((value & ~OID_SET_FLAG) == plain) return name;
  }
  return {};
}

}  // namespace tessaly::driver
