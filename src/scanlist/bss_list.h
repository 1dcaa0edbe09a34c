#pragma once
// The scan result as the driver delivers it (NDIS_802_11_BSSID_LIST_EX): the
// walk over its entries and what each entry says (fields, the WPA and RSN
// elements, the security class), and the writer the cards build it with.
// Texts for a person are made from these facts by the survey rows. Every read
// is bounded by the buffer, the entry's Length and its IELength.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/byte_order.h"

namespace tessaly::scanlist {

inline constexpr std::size_t kBssListBufferSize = 65536;
using BssListBuffer = std::array<std::uint8_t, kBssListBufferSize>;

// Entry layout (offsets from the start of NDIS_WLAN_BSSID_EX).
inline constexpr std::size_t kEntryLengthOffset = 0;
inline constexpr std::size_t kEntryMacOffset = 4;
inline constexpr std::size_t kEntrySsidLengthOffset = 12;
inline constexpr std::size_t kEntrySsidOffset = 16;
inline constexpr std::size_t kEntryPrivacyOffset = 48;
inline constexpr std::size_t kEntryRssiOffset = 52;
inline constexpr std::size_t kEntryNetworkTypeOffset = 56;
inline constexpr std::size_t kEntryConfigurationOffset = 60;  // NDIS_802_11_CONFIGURATION, 32 bytes
inline constexpr std::size_t kEntryBeaconPeriodOffset = 64;
inline constexpr std::size_t kEntryAtimWindowOffset = 68;
inline constexpr std::size_t kEntryDsConfigOffset = 72;
inline constexpr std::size_t kEntryInfrastructureOffset = 92;
inline constexpr std::size_t kEntryRatesOffset = 96;
inline constexpr std::size_t kEntryRatesSize = 16;
inline constexpr std::size_t kEntryIeLengthOffset = 112;
inline constexpr std::size_t kEntryIeOffset = 116;
// NDIS_802_11_FIXED_IEs at kEntryIeOffset: timestamp, beacon interval,
// capabilities; the variable elements follow.
inline constexpr std::size_t kEntryTimestampOffset = 116;
inline constexpr std::size_t kEntryBeaconIntervalOffset = 124;
inline constexpr std::size_t kEntryCapabilitiesOffset = 126;
inline constexpr std::size_t kEntryElementsOffset = 128;
// The short form NDIS_WLAN_BSSID is 104 bytes; a longer entry carries
// IELength and elements and needs at least 116.
inline constexpr std::size_t kShortEntrySize = 104;
inline constexpr std::size_t kLongEntryFixedSize = 116;
inline constexpr std::size_t kFixedIeSize = 12;

// Element identifiers.
inline constexpr std::uint8_t kElementSsid = 0;
inline constexpr std::uint8_t kElementRates = 1;
inline constexpr std::uint8_t kElementDsParameter = 3;
inline constexpr std::uint8_t kElementIbssParameter = 6;
inline constexpr std::uint8_t kElementErp = 42;
inline constexpr std::uint8_t kElementRsn = 48;
inline constexpr std::uint8_t kElementExtendedRates = 50;
inline constexpr std::uint8_t kElementVendor = 221;  // WPA: OUI kWpaOui, type kWpaOuiType
inline constexpr std::array<std::uint8_t, 3> kWpaOui = {0x00, 0x50, 0xF2};
inline constexpr std::uint8_t kWpaOuiType = 0x01;
inline constexpr std::array<std::uint8_t, 3> kRsnOui = {0x00, 0x0F, 0xAC};

// Capability bits of the fixed IEs.
inline constexpr std::uint16_t kCapabilityEss = 0x0001;
inline constexpr std::uint16_t kCapabilityIbss = 0x0002;
inline constexpr std::uint16_t kCapabilityPrivacy = 0x0010;
inline constexpr std::uint16_t kCapabilityShortPreamble = 0x0020;
inline constexpr std::uint16_t kCapabilityShortSlot = 0x0400;

// The entries of a list, each cut to its Length and to the buffer, in the
// driver's order. The walk ends early at an entry that is too short for its
// fixed fields or does not fit the buffer.
std::vector<Bytes> WalkBssList(Bytes buffer);

struct BssSecurity {
  bool wpa = false;
  bool wpaPsk = false;
  bool wpaNone = false;
  bool wpa2 = false;
  bool wpa2Psk = false;
  bool wpa2None = false;
  bool tkip = false;
  bool wrap = false;
  bool ccmp = false;
  bool operator==(const BssSecurity&) const = default;
};

// What the WPA and RSN elements of one entry say.
BssSecurity ScanElements(Bytes entry);

enum class BssSecurityClass : int { None = 0, Wpa = 1, WpaPsk = 2, WpaNone = 3, Wpa2 = 4, Wpa2Psk = 5 };

// How a network is joined, from its key-management flags: WPA2-PSK first,
// then WPA2 (802.1X or ad hoc), WPA-PSK, WPA-None, WPA; none without any.
BssSecurityClass SecurityClassOf(const BssSecurity& security);

// What one entry says, decoded from its fields and elements.
struct BssEntry {
  std::string ssid;  // up to the first NUL, cut to SsidLength; empty when hidden
  std::array<std::uint8_t, 6> bssid{};
  std::int32_t rssi = 0;
  std::uint32_t frequencyKhz = 0;        // DSConfig
  bool privacy = false;                  // the network requires encryption
  std::uint32_t infrastructureMode = 0;  // 0 ad hoc, 1 infrastructure, 2 automatic
  BssSecurity security;
  bool operator==(const BssEntry&) const = default;
};

BssEntry DecodeEntry(Bytes entry);

// The SSID as the entry declares it: SsidLength bytes (at most 32), NULs
// included. BssEntry::ssid stops at the first NUL as the windows show it;
// the command line's lines show every byte.
std::string DeclaredSsid(Bytes entry);

// --- writing, as a card's driver does -------------------------------------

// Everything one entry carries.
struct BssEntryFields {
  std::array<std::uint8_t, 6> bssid{};
  std::vector<std::uint8_t> ssid{};  // the first 32 bytes are written; empty when hidden
  bool privacy = false;
  std::int32_t rssi = 0;
  std::uint32_t networkType = 0;  // driver::NetworkType
  std::uint16_t beaconInterval = 100;
  std::uint32_t atimWindow = 0;
  std::uint32_t frequencyKhz = 0;
  std::uint32_t infrastructureMode = 1;
  std::vector<std::uint8_t> rates{};  // the first 16 are written
  std::uint64_t timestamp = 0;
  std::uint16_t capabilities = 0;
  std::vector<std::uint8_t> elements{};  // the variable elements, written as given
};

// One NDIS_WLAN_BSSID_EX entry; its Length is a multiple of 4.
std::vector<std::uint8_t> EncodeEntry(const BssEntryFields& fields);

// NumberOfItems, then the entries in the given order, as many as fit the
// kBssListBufferSize bytes the utility fetches the list into.
std::vector<std::uint8_t> EncodeBssList(const std::vector<std::vector<std::uint8_t>>& entries);

// Appends one element: id, length, body (at most 255 bytes are written).
void AppendElement(std::vector<std::uint8_t>& out, std::uint8_t id, Bytes body);

}  // namespace tessaly::scanlist
