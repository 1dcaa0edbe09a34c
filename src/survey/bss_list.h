#pragma once
// The scan result as the driver delivers it (NDIS_802_11_BSSID_LIST_EX): the
// walk over its entries and what each entry says (fields, the WPA and RSN
// elements, the security class). Texts for a person are made from these facts
// by the survey rows. Every read is bounded by the buffer, the entry's Length
// and its IELength.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/byte_order.h"

namespace tessaly::survey {

inline constexpr std::size_t kBssListBufferSize = 65536;
using BssListBuffer = std::array<std::uint8_t, kBssListBufferSize>;

// Entry layout (offsets from the start of NDIS_WLAN_BSSID_EX).
inline constexpr std::size_t kEntryLengthOffset = 0;
inline constexpr std::size_t kEntryMacOffset = 4;
inline constexpr std::size_t kEntrySsidLengthOffset = 12;
inline constexpr std::size_t kEntrySsidOffset = 16;
inline constexpr std::size_t kEntryPrivacyOffset = 48;
inline constexpr std::size_t kEntryRssiOffset = 52;
inline constexpr std::size_t kEntryDsConfigOffset = 72;
inline constexpr std::size_t kEntryInfrastructureOffset = 92;
inline constexpr std::size_t kEntryIeLengthOffset = 112;
inline constexpr std::size_t kEntryIeOffset = 116;
// The short form NDIS_WLAN_BSSID is 104 bytes; a longer entry carries
// IELength and elements and needs at least 116.
inline constexpr std::size_t kShortEntrySize = 104;
inline constexpr std::size_t kLongEntryFixedSize = 116;
inline constexpr std::size_t kFixedIeSize = 12;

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

}  // namespace tessaly::survey
