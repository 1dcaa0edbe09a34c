#include "card/bss_list_builder.h"

#include <algorithm>
#include <span>

#include "driver/oid_catalog.h"
#include "platform/byte_order.h"

namespace tessaly::sim {
namespace {

constexpr std::uint8_t kWpaOui[3] = {0x00, 0x50, 0xF2};
constexpr std::uint8_t kRsnOui[3] = {0x00, 0x0F, 0xAC};
constexpr std::uint8_t kWpaOuiType = 0x01;
constexpr std::uint8_t kAkm8021x = 1;
constexpr std::uint8_t kAkmPsk = 2;

constexpr std::uint16_t kCapabilityEss = 0x0001;
constexpr std::uint16_t kCapabilityIbss = 0x0002;
constexpr std::uint16_t kCapabilityPrivacy = 0x0010;
constexpr std::uint16_t kCapabilityShortPreamble = 0x0020;
constexpr std::uint16_t kCapabilityShortSlot = 0x0400;

void PutU16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void PutSuite(std::vector<std::uint8_t>& out, const std::uint8_t (&oui)[3], std::uint8_t type) {
  out.insert(out.end(), oui, oui + 3);
  out.push_back(type);
}

void PutElement(std::vector<std::uint8_t>& out, std::uint8_t id, const std::vector<std::uint8_t>& data) {
  out.push_back(id);
  out.push_back(static_cast<std::uint8_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
}

// The body shared by the WPA and RSN elements: version, group suite,
// pairwise suites, one key-management suite.
std::vector<std::uint8_t> CipherBody(const ScenarioNetwork& network, const std::uint8_t (&oui)[3]) {
  std::vector<std::uint8_t> body;
  PutU16(body, 1);  // version
  PutSuite(body, oui, static_cast<std::uint8_t>(network.group));
  PutU16(body, static_cast<std::uint16_t>(network.pairwise.size()));
  for (Cipher c : network.pairwise) PutSuite(body, oui, static_cast<std::uint8_t>(c));
  PutU16(body, 1);
  PutSuite(body, oui, network.UsesPsk() ? kAkmPsk : kAkm8021x);
  return body;
}

bool Is5GHz(const ScenarioNetwork& network) {
  return network.channel > 14;
}

}  // namespace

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
  PutElement(out, kElementSsid, ssid);

  const std::vector<std::uint8_t> rates = RatesOf(network);
  // Eight rates fit the rates element; the rest go to the extended one.
  const std::span<const std::uint8_t> basicRates = std::span(rates).first(std::min<std::size_t>(rates.size(), 8));
  const std::span<const std::uint8_t> extendedRates = std::span(rates).subspan(basicRates.size());
  PutElement(out, kElementRates, std::vector<std::uint8_t>(basicRates.begin(), basicRates.end()));
  PutElement(out, kElementDsParameter, {static_cast<std::uint8_t>(network.channel)});
  if (network.adHoc) PutElement(out, kElementIbssParameter, {0x00, 0x00});  // ATIM window
  if (!Is5GHz(network) && network.rateMbps > 11) PutElement(out, kElementErp, {0x00});
  if (network.UsesRsnElement()) {
    std::vector<std::uint8_t> rsn = CipherBody(network, kRsnOui);
    PutU16(rsn, 0);  // RSN capabilities
    PutElement(out, kElementRsn, rsn);
  }
  if (!extendedRates.empty()) {
    PutElement(out, kElementExtendedRates, std::vector<std::uint8_t>(extendedRates.begin(), extendedRates.end()));
  }
  if (network.UsesWpaElement()) {
    std::vector<std::uint8_t> wpa(kWpaOui, kWpaOui + 3);
    wpa.push_back(kWpaOuiType);
    const std::vector<std::uint8_t> body = CipherBody(network, kWpaOui);
    wpa.insert(wpa.end(), body.begin(), body.end());
    PutElement(out, kElementVendor, wpa);
  }
  return out;
}

std::vector<std::uint8_t> BuildBssEntry(const SeenNetwork& seen) {
  const ScenarioNetwork& network = *seen.network;
  const std::vector<std::uint8_t> elements = BuildVariableElements(network);
  const std::size_t ieLength = kFixedIesSize + elements.size();
  const std::size_t length = (kBssEntryFixedSize + ieLength + 3) & ~std::size_t{3};
  std::vector<std::uint8_t> entry(length, 0);
  MutableBytes e(entry);

  WriteU32Le(e, 0, static_cast<std::uint32_t>(length));
  for (std::size_t i = 0; i < 6; ++i) entry[4 + i] = network.bssid[i];
  if (!network.hidden) {
    WriteU32Le(e, 12, static_cast<std::uint32_t>(network.ssid.size()));
    for (std::size_t i = 0; i < network.ssid.size(); ++i) entry[16 + i] = static_cast<std::uint8_t>(network.ssid[i]);
  }
  const bool privacy = network.security != NetworkSecurity::Open;
  WriteU32Le(e, 48, privacy ? 1 : 0);
  WriteI32Le(e, 52, seen.rssiDbm);
  const std::uint32_t networkType = Is5GHz(network) ? 2 : network.rateMbps > 11 ? 3 : 1;
  WriteU32Le(e, 56, networkType);
  // NDIS_802_11_CONFIGURATION
  WriteU32Le(e, 60, 32);
  WriteU32Le(e, 64, static_cast<std::uint32_t>(network.beaconInterval));
  WriteU32Le(e, 68, 0);
  WriteU32Le(e, 72, FrequencyKhzOfChannel(network.channel));
  WriteU32Le(e, 92, network.adHoc ? 0 : 1);
  const std::vector<std::uint8_t> rates = RatesOf(network);
  for (std::size_t i = 0; i < rates.size() && i < 16; ++i) entry[96 + i] = rates[i];
  WriteU32Le(e, 112, static_cast<std::uint32_t>(ieLength));
  // NDIS_802_11_FIXED_IEs: timestamp, beacon interval, capabilities.
  WriteU64Le(e, 116, seen.timestampUs);
  WriteU16Le(e, 124, static_cast<std::uint16_t>(network.beaconInterval));
  std::uint16_t capabilities = network.adHoc ? kCapabilityIbss : kCapabilityEss;
  if (privacy) capabilities |= kCapabilityPrivacy;
  if (!Is5GHz(network)) capabilities |= kCapabilityShortPreamble;
  if (!Is5GHz(network) && network.rateMbps > 11) capabilities |= kCapabilityShortSlot;
  WriteU16Le(e, 126, capabilities);
  for (std::size_t i = 0; i < elements.size(); ++i) entry[128 + i] = elements[i];
  return entry;
}

std::vector<std::uint8_t> BuildBssList(const std::vector<SeenNetwork>& seen) {
  // The utility fetches the list into a buffer of fixed size; a list larger
  // than that could never be delivered, so, like a driver, keep what fits.
  std::vector<std::uint8_t> list(4, 0);
  std::uint32_t count = 0;
  for (const SeenNetwork& s : seen) {
    const std::vector<std::uint8_t> entry = BuildBssEntry(s);
    if (list.size() + entry.size() > driver::kBssListBufferSize) break;
    list.insert(list.end(), entry.begin(), entry.end());
    ++count;
  }
  WriteU32Le(list, 0, count);
  return list;
}

}  // namespace tessaly::sim
