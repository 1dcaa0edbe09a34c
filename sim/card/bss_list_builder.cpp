/*
 * Turns simulated networks into the byte list the card returns for a scan. BuildBssList makes one
 * entry per sighting through BuildBssEntry, which fills the fixed fields and takes the variable
 * part from BuildVariableElements. SSID, channel and rates appear twice, once in the fields and
 * once in the elements, and must agree; sharing RatesOf keeps the rates in step. CipherBody writes
 * the security details for both the WPA and the RSN element. Nothing is kept between calls.
 */
#include "card/bss_list_builder.h"

#include <algorithm>
#include <span>

#include "driver/oid_catalog.h"
#include "scanlist/bss_list.h"

namespace tessaly::sim {
namespace {

using namespace tessaly::scanlist;

constexpr std::uint8_t kAkm8021x = 1;
constexpr std::uint8_t kAkmPsk = 2;

// Low byte first, as 802.11 fields are: 0x0102 goes out as 02 01.
void PutU16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void PutSuite(std::vector<std::uint8_t>& out, const std::array<std::uint8_t, 3>& oui, std::uint8_t type) {
  out.insert(out.end(), oui.begin(), oui.end());
  out.push_back(type);
}

// The body shared by the WPA and RSN elements: version, group suite,
// pairwise suites, one key-management suite.
std::vector<std::uint8_t> CipherBody(const ScenarioNetwork& network, const std::array<std::uint8_t, 3>& oui) {
  std::vector<std::uint8_t> body;
  PutU16(body, 1);  // version
  PutSuite(body, oui, static_cast<std::uint8_t>(network.group));
  // The count tells a reader how many 4-byte suites follow. With two pairwise suites the whole
  // body is 2 + 4 + 2 + 8 + 2 + 4 = 22 bytes.
  PutU16(body, static_cast<std::uint16_t>(network.pairwise.size()));
  for (Cipher c : network.pairwise) PutSuite(body, oui, static_cast<std::uint8_t>(c));
  PutU16(body, 1);
  PutSuite(body, oui, network.UsesPsk() ? kAkmPsk : kAkm8021x);
  return body;
}

// Channel numbers in the 2.4 GHz band end at 14.
bool Is5GHz(const ScenarioNetwork& network) {
  return network.channel > 14;
}

std::vector<std::uint8_t> Body(std::initializer_list<std::uint8_t> bytes) {
  return std::vector<std::uint8_t>(bytes);
}

}  // namespace

// Rates count units of 500 kbit/s, and the top bit marks a basic rate: 0x82 is 1 Mbit/s and basic,
// 0x12 is 9 Mbit/s and not. `rateMbps` matters only at 2.4 GHz, where a value above 11 adds eight
// OFDM rates to the first four, making 12.
std::vector<std::uint8_t> RatesOf(const ScenarioNetwork& network) {
  if (Is5GHz(network)) return {0x8C, 0x12, 0x98, 0x24, 0xB0, 0x48, 0x60, 0x6C};
  std::vector<std::uint8_t> rates = {0x82, 0x84, 0x8B, 0x96};
  if (network.rateMbps > 11) {
    for (std::uint8_t r : {12, 18, 24, 36, 48, 72, 96, 108}) rates.push_back(r);
  }
  return rates;
}

std::vector<std::uint8_t> BuildVariableElements(const ScenarioNetwork& network) {
  std::vector<std::uint8_t> out;
  // A hidden network beacons an empty SSID element.
  std::vector<std::uint8_t> ssid;
  if (!network.hidden) ssid.assign(network.ssid.begin(), network.ssid.end());
  AppendElement(out, kElementSsid, ssid);

  const std::vector<std::uint8_t> rates = RatesOf(network);
  // Eight rates fit the rates element; the rest go to the extended one.
  const std::span<const std::uint8_t> basicRates = std::span(rates).first(std::min<std::size_t>(rates.size(), 8));
  // Empty for eight rates or fewer. With 12, the last four (48, 72, 96, 108) land here.
  const std::span<const std::uint8_t> extendedRates = std::span(rates).subspan(basicRates.size());
  AppendElement(out, kElementRates, basicRates);
  AppendElement(out, kElementDsParameter, Body({static_cast<std::uint8_t>(network.channel)}));
  if (network.adHoc) AppendElement(out, kElementIbssParameter, Body({0x00, 0x00}));  // ATIM window
  if (!Is5GHz(network) && network.rateMbps > 11) AppendElement(out, kElementErp, Body({0x00}));
  if (network.UsesRsnElement()) {
    std::vector<std::uint8_t> rsn = CipherBody(network, kRsnOui);
    PutU16(rsn, 0);  // RSN capabilities
    AppendElement(out, kElementRsn, rsn);
  }
  // Appended after RSN so that the element IDs keep rising, 48 before 50.
  if (!extendedRates.empty()) AppendElement(out, kElementExtendedRates, extendedRates);
  if (network.UsesWpaElement()) {
    // WPA travels as a vendor element, so its OUI and type byte must precede the body for a reader
    // to recognise it.
    std::vector<std::uint8_t> wpa(kWpaOui.begin(), kWpaOui.end());
    wpa.push_back(kWpaOuiType);
    const std::vector<std::uint8_t> body = CipherBody(network, kWpaOui);
    wpa.insert(wpa.end(), body.begin(), body.end());
    AppendElement(out, kElementVendor, wpa);
  }
  return out;
}

std::vector<std::uint8_t> BuildBssEntry(const SeenNetwork& seen) {
  // `seen.network` must point to a live network for the whole call.
  const ScenarioNetwork& network = *seen.network;
  BssEntryFields fields;
  fields.bssid = network.bssid;
  if (!network.hidden) fields.ssid.assign(network.ssid.begin(), network.ssid.end());
  fields.privacy = network.security != NetworkSecurity::Open;
  fields.rssi = seen.rssiDbm;
  // The band is tested first, so a 5 GHz network is OFDM5 whatever its `rateMbps`.
  fields.networkType = Is5GHz(network)         ? driver::kTypeOfdm5
                       : network.rateMbps > 11 ? driver::kTypeOfdm24
                                               : driver::kTypeDs;
  fields.beaconInterval = static_cast<std::uint16_t>(network.beaconInterval);
  fields.frequencyKhz = FrequencyKhzOfChannel(network.channel);
  fields.infrastructureMode = network.adHoc ? driver::kNetworkAdHoc : driver::kNetworkInfrastructure;
  fields.rates = RatesOf(network);
  fields.timestamp = seen.timestampUs;
  fields.capabilities = network.adHoc ? kCapabilityIbss : kCapabilityEss;
  if (fields.privacy) fields.capabilities |= kCapabilityPrivacy;
  // Both short flags belong to 2.4 GHz: channel 6 at 54 Mbit/s sets the two, channel 6 at 11 only
  // the preamble, channel 36 neither.
  if (!Is5GHz(network)) fields.capabilities |= kCapabilityShortPreamble;
  if (!Is5GHz(network) && network.rateMbps > 11) fields.capabilities |= kCapabilityShortSlot;
  fields.elements = BuildVariableElements(network);
  return EncodeEntry(fields);
}

std::vector<std::uint8_t> BuildBssList(const std::vector<SeenNetwork>& seen) {
  // The utility fetches the list into a buffer of fixed size; a list larger
  // than that could never be delivered, so, like a driver, keep what fits.
  std::vector<std::vector<std::uint8_t>> entries;
  entries.reserve(seen.size());
  for (const SeenNetwork& s : seen) entries.push_back(BuildBssEntry(s));
  return EncodeBssList(entries);
}

}  // namespace tessaly::sim
