/*
 * Turns the supplicant's text replies about access points into the binary network list the utility
 * reads. ParseBssReply makes a ScannedBss from one reply; BuildBssEntry trims its information
 * elements to the well-formed part, derives SSID, rates and network type from them and encodes one
 * entry; BuildBssList does this for a whole scan. A missing number falls back to a default, but a
 * missing or malformed BSSID, or elements that are not hex, reject the reply.
 */
#include "wifi/scan_list.h"

#include <algorithm>
#include <map>
#include <string>

#include "driver/oid_catalog.h"
#include "platform/byte_order.h"
#include "platform/hex_text.h"
#include "scanlist/bss_list.h"
#include "wifi/wpa_control.h"

namespace tessaly::wifi {
namespace {

using namespace tessaly::scanlist;

// The top bit of a rate byte marks a basic rate and the low seven bits hold the speed: 0x82 masks
// to 2, which is 1 Mbit/s.
constexpr std::uint8_t kRateValueMask = 0x7F;
constexpr std::uint8_t kElevenMbps = 22;  // 500 kbit/s units

// Gives the fallback when the key is missing, its value is empty, or anything follows the digits.
// Base 16 also accepts a 0x prefix, so "0x0411" reads as 1041.
template <typename T>
T NumberOr(const std::map<std::string, std::string>& values, const char* key, T fallback, int base = 10) {
  const auto it = values.find(key);
  if (it == values.end() || it->second.empty()) return fallback;
  char* end = nullptr;
  const long long value = std::strtoll(it->second.c_str(), &end, base);
  if (end == nullptr || *end != '\0') return fallback;
  return static_cast<T>(value);
}

// The well-formed elements, walking id/length pairs; stops at the first one
// that runs past the end.
std::vector<std::uint8_t> WellFormedElements(const std::vector<std::uint8_t>& elements) {
  // Each step adds two header bytes and the stated length. For 00 03 41 42 43 01 08 82 the walk
  // moves from 0 to 5, where the next element would need 10 bytes and 3 are left, so the first
  // five bytes are kept.
  std::size_t at = 0;
  while (at + 2 <= elements.size() && at + 2 + elements[at + 1] <= elements.size()) at += 2 + elements[at + 1];
  return std::vector<std::uint8_t>(elements.begin(), elements.begin() + static_cast<std::ptrdiff_t>(at));
}

// The body of the first element with that id, if any.
std::optional<std::vector<std::uint8_t>> ElementBody(const std::vector<std::uint8_t>& elements, std::uint8_t id) {
  // Does not check that a body fits, so it must be given the output of WellFormedElements; on raw
  // elements the copy could run past the end.
  for (std::size_t at = 0; at + 2 <= elements.size(); at += 2 + elements[at + 1]) {
    const std::size_t length = elements[at + 1];
    if (elements[at] == id) {
      return std::vector<std::uint8_t>(elements.begin() + static_cast<std::ptrdiff_t>(at + 2),
                                       elements.begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<Mac> ParseMac(std::string_view text) {
  // The supplicant and sysfs write colons only; a dash here means a garbled line.
  if (text.find('-') != std::string_view::npos) return std::nullopt;
  return platform::ParseMacText(text);
}

std::optional<ScannedBss> ParseBssReply(std::string_view reply) {
  const auto values = ParseKeyValues(reply);
  const auto bssid = values.find("bssid");
  if (bssid == values.end()) return std::nullopt;
  ScannedBss bss;
  const auto mac = ParseMac(bssid->second);
  if (!mac) return std::nullopt;
  bss.bssid = *mac;
  const auto ie = values.find("ie");
  // A reply without "ie" is accepted with no elements; it then encodes as a hidden network without
  // rates.
  if (ie != values.end()) {
    auto elements = platform::ParseHexBytes(ie->second);
    if (!elements) return std::nullopt;
    bss.elements = std::move(*elements);
  }
  bss.frequencyMhz = NumberOr<std::uint32_t>(values, "freq", 0);
  bss.beaconInterval = NumberOr<std::uint16_t>(values, "beacon_int", 100);
  bss.capabilities = NumberOr<std::uint16_t>(values, "capabilities", 0, 16);
  bss.levelDbm = NumberOr<std::int32_t>(values, "level", -100);
  bss.tsf = NumberOr<std::uint64_t>(values, "tsf", 0);
  return bss;
}

std::vector<std::uint8_t> BuildBssEntry(const ScannedBss& bss) {
  BssEntryFields fields;
  fields.bssid = bss.bssid;
  fields.elements = WellFormedElements(bss.elements);
  const std::vector<std::uint8_t>& elements = fields.elements;
  const std::vector<std::uint8_t> ssid = ElementBody(elements, kElementSsid).value_or(std::vector<std::uint8_t>{});
  // all_of is true for an empty range, so an absent or zero-length SSID element counts as hidden,
  // just like one filled with zeros.
  const bool hidden = std::all_of(ssid.begin(), ssid.end(), [](std::uint8_t b) { return b == 0; });
  if (!hidden) fields.ssid = ssid;
  fields.privacy = (bss.capabilities & kCapabilityPrivacy) != 0;
  fields.rssi = bss.levelDbm;

  std::vector<std::uint8_t> rates = ElementBody(elements, kElementRates).value_or(std::vector<std::uint8_t>{});
  const auto extended = ElementBody(elements, kElementExtendedRates);
  // An access point with more than eight rates puts the rest in the extended element, so both are
  // joined before looking for OFDM rates.
  if (extended) rates.insert(rates.end(), extended->begin(), extended->end());
  const bool fiveGhz = bss.frequencyMhz >= 5000;
  // 0x96 masks to 22 (11 Mbit/s) and does not count; 0x0C is 12 (6 Mbit/s) and does. The two low
  // OFDM rates need naming because they lie below the 11 Mbit/s limit.
  const bool ofdm = std::any_of(rates.begin(), rates.end(), [](std::uint8_t r) {
    const std::uint8_t value = r & kRateValueMask;
    return value > kElevenMbps || value == 12 || value == 18;  // 6 and 9 Mbit/s are OFDM too
  });
  fields.networkType = fiveGhz ? driver::kTypeOfdm5 : ofdm ? driver::kTypeOfdm24 : driver::kTypeDs;
  fields.beaconInterval = bss.beaconInterval;
  const auto ibss = ElementBody(elements, kElementIbssParameter);
  // The window is a two-byte little-endian number; a shorter body is read as 0.
  fields.atimWindow = ibss && ibss->size() >= 2 ? ReadU16Le(*ibss, 0) : 0;
  // 2437 MHz becomes 2437000 kHz.
  fields.frequencyKhz = bss.frequencyMhz * 1000;
  const bool adHoc = (bss.capabilities & kCapabilityIbss) != 0;
  fields.infrastructureMode = adHoc ? driver::kNetworkAdHoc : driver::kNetworkInfrastructure;
  fields.rates = std::move(rates);
  fields.timestamp = bss.tsf;
  fields.capabilities = bss.capabilities;
  return EncodeEntry(fields);
}

std::vector<std::uint8_t> BuildBssList(const std::vector<ScannedBss>& scanned) {
  std::vector<std::vector<std::uint8_t>> entries;
  entries.reserve(scanned.size());
  // Entries keep the scan's order, and repeated BSSIDs are not merged here.
  for (const ScannedBss& bss : scanned) entries.push_back(BuildBssEntry(bss));
  return EncodeBssList(entries);
}

}  // namespace tessaly::wifi
