#pragma once
// Scan results as the supplicant reports them (one "BSS" reply per access
// point, with the information elements the access point sent) turned into
// the NDIS_802_11_BSSID_LIST_EX the utility reads, so the security class it
// shows comes from the real WPA and RSN elements.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tessaly::wifi {

using Mac = std::array<std::uint8_t, 6>;

struct ScannedBss {
  Mac bssid{};
  std::uint32_t frequencyMhz = 0;
  std::uint16_t beaconInterval = 100;
  std::uint16_t capabilities = 0;
  std::int32_t levelDbm = -100;
  std::uint64_t tsf = 0;
  std::vector<std::uint8_t> elements;  // the variable elements as received
};

// One reply of "BSS <id>"; nullopt when it lacks a BSSID or its elements
// are not hex.
std::optional<ScannedBss> ParseBssReply(std::string_view reply);

// "02:00:00:00:01:00" → bytes; nullopt when malformed.
std::optional<Mac> ParseMac(std::string_view text);

// One NDIS_WLAN_BSSID_EX entry (Length a multiple of 4): fixed fields taken
// from the elements (SSID, rates, ATIM window), fixed IEs, then the elements
// byte for byte. A hidden network (empty or all-zero SSID element) gets
// SsidLength 0. Elements after a malformed one are dropped.
std::vector<std::uint8_t> BuildBssEntry(const ScannedBss& bss);

// NumberOfItems, then the entries, as many as fit the 65536-byte buffer.
std::vector<std::uint8_t> BuildBssList(const std::vector<ScannedBss>& scanned);

}  // namespace tessaly::wifi
