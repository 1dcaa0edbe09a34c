#pragma once
// The vocabulary between the utility and the card's driver: OIDs (named by
// their query value), value codes and the fixed-layout records, encoded and
// decoded byte for byte in little-endian order.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/byte_order.h"
#include "resources/string_table.h"

namespace tessaly::driver {

inline constexpr std::uint32_t OID_SET_FLAG = 0x00800000;
inline constexpr std::uint32_t SetFormOf(std::uint32_t oid) {
  return oid | OID_SET_FLAG;
}

// General and 802.3
inline constexpr std::uint32_t OID_GEN_DRIVER_VERSION = 0x00010110;
inline constexpr std::uint32_t OID_GEN_MEDIA_CONNECT_STATUS = 0x00010114;
inline constexpr std::uint32_t OID_GEN_RCV_OK = 0x00020102;
inline constexpr std::uint32_t OID_GEN_RCV_NO_BUFFER = 0x00020105;
inline constexpr std::uint32_t OID_802_3_CURRENT_ADDRESS = 0x01010102;
// 802.11
inline constexpr std::uint32_t OID_802_11_BSSID = 0x0D010101;
inline constexpr std::uint32_t OID_802_11_SSID = 0x0D010102;
inline constexpr std::uint32_t OID_802_11_INFRASTRUCTURE_MODE = 0x0D010108;
inline constexpr std::uint32_t OID_802_11_DISASSOCIATE = 0x0D010115;
inline constexpr std::uint32_t OID_802_11_AUTHENTICATION_MODE = 0x0D010118;
inline constexpr std::uint32_t OID_802_11_BSSID_LIST_SCAN = 0x0D01011A;
inline constexpr std::uint32_t OID_802_11_ENCRYPTION_STATUS = 0x0D01011B;
inline constexpr std::uint32_t OID_802_11_ADD_KEY = 0x0D01011D;
inline constexpr std::uint32_t OID_802_11_REMOVE_KEY = 0x0D01011E;
inline constexpr std::uint32_t OID_802_11_NETWORK_TYPES_SUPPORTED = 0x0D010203;
inline constexpr std::uint32_t OID_802_11_RSSI = 0x0D010206;
inline constexpr std::uint32_t OID_802_11_FRAGMENTATION_THRESHOLD = 0x0D010209;
inline constexpr std::uint32_t OID_802_11_RTS_THRESHOLD = 0x0D01020A;
inline constexpr std::uint32_t OID_802_11_DESIRED_RATES = 0x0D010210;
inline constexpr std::uint32_t OID_802_11_CONFIGURATION = 0x0D010211;
inline constexpr std::uint32_t OID_802_11_POWER_MODE = 0x0D010216;
inline constexpr std::uint32_t OID_802_11_BSSID_LIST = 0x0D010217;
inline constexpr std::uint32_t OID_802_11_STATISTICS = 0x0D020212;
// The card's own
inline constexpr std::uint32_t OID_CARD_LINK_STATUS = 0x0D710102;
inline constexpr std::uint32_t OID_CARD_COUNTRY_REGION = 0x0D710107;
inline constexpr std::uint32_t OID_CARD_RADIO = 0x0D710108;
inline constexpr std::uint32_t OID_CARD_WIRELESS_MODE = 0x0D71010C;
inline constexpr std::uint32_t OID_CARD_ADVANCED_CONFIG = 0x0D710111;
inline constexpr std::uint32_t OID_CARD_TX_POWER = 0x0D710118;
inline constexpr std::uint32_t OID_CARD_EEPROM_VERSION = 0x0D710119;
inline constexpr std::uint32_t OID_CARD_NOISE_LEVEL = 0x0D71011A;
inline constexpr std::uint32_t OID_CARD_RX_RATE_INDEX = 0x0D71011B;
inline constexpr std::uint32_t OID_CARD_EXTRA_INFO = 0x0D71011D;
inline constexpr std::uint32_t OID_CARD_AP_IP_ADDRESS = 0x0D71011F;
inline constexpr std::uint32_t OID_CARD_PREAMBLE = 0x0DF10101;
inline constexpr std::uint32_t OID_CARD_RESET_COUNTERS = 0x0DF10103;
inline constexpr std::uint32_t OID_CARD_AC_POWER_CAM = 0x0DF10104;
inline constexpr std::uint32_t OID_CARD_LEAP_CONFIG = 0x0DF1011C;
inline constexpr std::uint32_t OID_CARD_CCX2_CONTROL = 0x0DF1011E;

// The already-flagged form of OID_802_11_ADD_KEY passed for the WPA-None key.
inline constexpr std::uint32_t OID_802_11_ADD_KEY_SET = 0x0D81011D;

// Record and buffer sizes.
inline constexpr std::size_t kSsidRecordSize = 36;
inline constexpr std::size_t kMaxSsidLength = 32;
inline constexpr std::size_t kConfigurationRecordSize = 32;
inline constexpr std::size_t kStatisticsRecordSize = 104;
inline constexpr std::size_t kLinkStatusRecordSize = 16;
inline constexpr std::size_t kAdvancedConfigRecordSize = 32;
inline constexpr std::size_t kNetworkTypesRecordSize = 20;
inline constexpr std::size_t kDesiredRatesSize = 8;
inline constexpr std::size_t kBssListBufferSize = 65536;

// Value codes (NDIS).
enum NetworkMode : std::uint32_t { kNetworkAdHoc = 0, kNetworkInfrastructure = 1, kNetworkAutomatic = 2 };
enum AuthenticationMode : std::uint32_t {
  kAuthOpen = 0,
  kAuthShared = 1,
  kAuthAutoSwitch = 2,
  kAuthWpa = 3,
  kAuthWpaPsk = 4,
  kAuthWpaNone = 5,
  kAuthWpa2 = 6,
  kAuthWpa2Psk = 7,
};
enum EncryptionStatus : std::uint32_t {
  kEncWepEnabled = 0,
  kEncDisabled = 1,
  kEncWepKeyAbsent = 2,
  kEncNotSupported = 3,
  kEncTkipEnabled = 4,
  kEncTkipKeyAbsent = 5,
  kEncAesEnabled = 6,
  kEncAesKeyAbsent = 7,
};
enum PowerMode : std::uint32_t { kPowerCam = 0, kPowerMaxPsp = 1, kPowerFastPsp = 2 };
enum NetworkType : std::uint32_t { kTypeFh = 0, kTypeDs = 1, kTypeOfdm5 = 2, kTypeOfdm24 = 3 };
enum WirelessMode : std::uint32_t { kModeBgMixed = 0, kModeBOnly = 1, kModeAOnly = 2, kModeAbgMixed = 3 };
enum MediaConnectStatus : std::uint32_t { kMediaConnected = 0, kMediaDisconnected = 1 };

// OID_CARD_EXTRA_INFO: what last happened to the link.
enum ExtraInfo : std::uint32_t {
  kInfoLinkUp = 0,
  kInfoLinkDown = 1,
  kInfoHardwareRadioOff = 2,
  kInfoSoftwareRadioOff = 3,
  kInfoOpenAuthFail = 4,
  kInfoSharedAuthFail = 5,
  kInfoAssociationFailed = 6,
  kInfoEapSucceeded = 10,
};

inline constexpr std::uint32_t kRegionFixedBit = 0x80;
inline constexpr int kNoiseOffsetDbm = 143;

// NDIS_802_11_SSID (36 bytes): SsidLength u32, 32 bytes of SSID.
struct SsidRecord {
  std::uint32_t length = 0;
  std::array<std::uint8_t, kMaxSsidLength> bytes{};
};
std::array<std::uint8_t, kSsidRecordSize> EncodeSsid(const SsidRecord& ssid);
SsidRecord DecodeSsid(Bytes record);
// Builds the record for a text; texts longer than 32 bytes are cut.
SsidRecord SsidFromText(const std::string& text);
// The text up to the first NUL, cut to SsidLength (and to 32).
std::string SsidText(const SsidRecord& ssid);

// NDIS_802_11_CONFIGURATION (32 bytes); only DSConfig (kHz, at byte 12) is used.
struct ConfigurationRecord {
  std::uint32_t length = kConfigurationRecordSize;
  std::uint32_t beaconPeriod = 0;
  std::uint32_t atimWindow = 0;
  std::uint32_t dsConfigKhz = 0;
  std::array<std::uint8_t, 16> fhConfig{};
};
std::array<std::uint8_t, kConfigurationRecordSize> EncodeConfiguration(const ConfigurationRecord& record);
ConfigurationRecord DecodeConfiguration(Bytes record);

// NDIS_802_11_STATISTICS (104 bytes): Length, 4 bytes alignment, twelve u64.
struct StatisticsRecord {
  std::uint32_t length = kStatisticsRecordSize;
  std::uint64_t transmittedFragmentCount = 0;
  std::uint64_t multicastTransmittedFrameCount = 0;
  std::uint64_t failedCount = 0;
  std::uint64_t retryCount = 0;
  std::uint64_t multipleRetryCount = 0;
  std::uint64_t rtsSuccessCount = 0;
  std::uint64_t rtsFailureCount = 0;
  std::uint64_t ackFailureCount = 0;
  std::uint64_t frameDuplicateCount = 0;
  std::uint64_t receivedFragmentCount = 0;
  std::uint64_t multicastReceivedFrameCount = 0;
  std::uint64_t fcsErrorCount = 0;
};
std::array<std::uint8_t, kStatisticsRecordSize> EncodeStatistics(const StatisticsRecord& record);
StatisticsRecord DecodeStatistics(Bytes record);

// Link status record (16 bytes).
struct LinkStatusRecord {
  std::uint32_t txRate = 0;  // 500 kbit/s units
  std::uint32_t channelQuality = 0;
  std::uint32_t txByteCount = 0;  // wrapping
  std::uint32_t rxByteCount = 0;  // wrapping
};
std::array<std::uint8_t, kLinkStatusRecordSize> EncodeLinkStatus(const LinkStatusRecord& record);
LinkStatusRecord DecodeLinkStatus(Bytes record);

// Advanced configuration record (32 bytes, eight u32). Fields 20-28 are the
// driver's and travel back unchanged when the record is written.
struct AdvancedConfigRecord {
  std::uint32_t txBurst = 0;
  std::uint32_t turboRate = 0;
  std::uint32_t bgProtection = 0;  // 0 auto, 1 on, 2 off
  std::uint32_t shortSlot = 0;
  std::uint32_t adhocOfdm = 0;
  std::uint32_t hardwareRadio = 0;  // read only: 0 = switched off by hardware
  std::uint32_t reserved = 0;       // read only
  std::uint32_t internalError = 0;  // read only bit set; bit 0 EEPROM mismatch
};
inline constexpr std::uint32_t kInternalErrorEepromMismatch = 0x1;
std::array<std::uint8_t, kAdvancedConfigRecordSize> EncodeAdvancedConfig(const AdvancedConfigRecord& record);
AdvancedConfigRecord DecodeAdvancedConfig(Bytes record);

// OID_802_11_NETWORK_TYPES_SUPPORTED: u32 count then up to four u32 codes.
// Returns the listed types, no more than the count and never more than four.
std::vector<std::uint32_t> DecodeNetworkTypes(Bytes record);
std::array<std::uint8_t, kNetworkTypesRecordSize> EncodeNetworkTypes(const std::vector<std::uint32_t>& types);

// OID_CARD_RX_RATE_INDEX 0-11 in Mbit/s (5.5 for index 2); nullopt outside.
std::optional<double> RxRateMbps(std::uint32_t index);
// OID_CARD_EXTRA_INFO code 0-10 → its text, link up (0) to EAP succeeded
// (10) in the string table's order; nullopt above 10.
std::optional<resources::StringId> ExtraInfoStringId(std::uint32_t code);
// OID_CARD_NOISE_LEVEL raw reading → dBm.
inline int NoiseDbm(std::uint32_t raw) {
  return static_cast<int>(raw) - kNoiseOffsetDbm;
}

// Name of an OID for traces and diagnostics ("OID_802_11_SSID"); the set form
// names the same OID. Empty for unknown OIDs.
std::string OidName(std::uint32_t oid);

}  // namespace tessaly::driver
