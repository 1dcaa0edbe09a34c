#pragma once
// The scan result as the driver delivers it (NDIS_802_11_BSSID_LIST_EX) and
// the rules that turn each entry into a site survey row and a security class;
// plus the signal, channel and channel-plan helpers shared across the utility.
// Every read is bounded by the buffer, the entry's Length and its IELength.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_order.h"
#include "resources/string_table.h"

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

// Percentage shown for a received signal strength in dBm.
int SignalPercent(std::int32_t rssi);

struct ChannelRow {
  std::uint32_t channel;
  std::uint32_t frequency_khz;
};
inline constexpr std::size_t kChannelTableSize = 41;
// Channels 1-14, then the 5 GHz channels; the first row is the fallback.
const std::array<ChannelRow, kChannelTableSize>& ChannelTable();
std::optional<std::uint32_t> ChannelOfFrequency(std::uint32_t frequency_khz);
std::optional<std::uint32_t> FrequencyOfChannel(std::uint32_t channel);

// Channel plan of a country region and wireless mode (0 B/G, 1 B, 2 A, 3 A/B/G).
std::vector<std::uint32_t> AllowedChannels(std::uint32_t region_code, std::uint32_t wireless_mode);

// The entries of a list, each cut to its Length and to the buffer, in the
// driver's order. The walk ends early at an entry that is too short for its
// fixed fields or does not fit the buffer.
std::vector<Bytes> WalkBssList(Bytes buffer);

struct BssSecurity {
  bool wpa = false;
  bool wpa_psk = false;
  bool wpa_none = false;
  bool wpa2 = false;
  bool wpa2_psk = false;
  bool wpa2_none = false;
  bool tkip = false;
  bool wrap = false;
  bool ccmp = false;
  bool operator==(const BssSecurity&) const = default;
};

// What the WPA and RSN elements of one entry say.
BssSecurity ScanElements(Bytes entry);

struct BssRow {
  std::string ssid;
  std::string bssid;
  std::string signal;
  std::string channel;
  std::string encryption;
  std::string authentication;
  std::string network_type;
  bool operator==(const BssRow&) const = default;
};

// The seven site survey texts of one entry; the "WEP", "None", "Unknown" and
// network type texts follow `language`, the WPA and cipher texts never do.
BssRow DescribeEntry(Bytes entry, resources::Language language);

enum class BssSecurityClass : int { None = 0, Wpa = 1, WpaPsk = 2, WpaNone = 3, Wpa2 = 4, Wpa2Psk = 5 };

// Security class from a row's Authentication text (substring search).
BssSecurityClass ClassifyAuthentication(std::string_view authentication);

}  // namespace tessaly::survey
