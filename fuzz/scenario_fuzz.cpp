// Feeds arbitrary bytes as a scenario file of the simulated card. A scenario
// that parses is built into the scan list the card delivers, which must
// decode to its networks: BSSID, SSID, channel, mode, privacy and the
// security class their elements announce.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "card/bss_list_builder.h"
#include "card/scenario.h"
#include "fuzz_support.h"
#include "platform/byte_order.h"
#include "scanlist/bss_list.h"

namespace {

using namespace tessaly;
using fuzz::Require;
using scanlist::BssSecurityClass;
using sim::NetworkSecurity;

// Mixed WPA/WPA2 networks count as the WPA2 class of their key management. Wep shares None with
// Open; the privacy check in CheckScanList is what tells those two apart.
BssSecurityClass ClassOf(const sim::ScenarioNetwork& network) {
  switch (network.security) {
    case NetworkSecurity::Open:
    case NetworkSecurity::Wep:
      return BssSecurityClass::None;
    case NetworkSecurity::WpaPsk:
      return BssSecurityClass::WpaPsk;
    case NetworkSecurity::Wpa2Psk:
    case NetworkSecurity::WpaWpa2Psk:
      return BssSecurityClass::Wpa2Psk;
    case NetworkSecurity::WpaEap:
      return BssSecurityClass::Wpa;
    case NetworkSecurity::Wpa2Eap:
    case NetworkSecurity::WpaWpa2Eap:
      return BssSecurityClass::Wpa2;
  }
  // Reached only by a value outside the cases above; without a default case, compilers can still
  // warn about an enumerator the switch leaves out.
  return BssSecurityClass::None;
}

void CheckScanList(const sim::Scenario& scenario) {
  std::vector<sim::SeenNetwork> seen;
  // Each element points into `scenario.networks`, so the scenario must stay alive and unchanged
  // while `seen` is in use.
  for (const sim::ScenarioNetwork& network : scenario.networks) seen.push_back({&network, network.signalDbm, 0});
  const std::vector<std::uint8_t> list = sim::BuildBssList(seen);
  const std::vector<Bytes> entries = scanlist::WalkBssList(list);
  Require(entries.size() == ReadU32Le(list, 0), "every entry the list counts is walked");
  // The builder may keep fewer networks than the scenario has, so the loop runs over the entries.
  // Pairing by index relies on the entries keeping the scenario's order and being cut only from
  // the end.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const sim::ScenarioNetwork& network = scenario.networks[i];
    const scanlist::BssEntry entry = scanlist::DecodeEntry(entries[i]);
    Require(entry.bssid == network.bssid, "BSSID read back");
    Require(scanlist::DeclaredSsid(entries[i]) == (network.hidden ? std::string() : network.ssid), "SSID read back");
    // The builder uses this same conversion, so two channels sharing one frequency would pass
    // here; the round trip in LLVMFuzzerTestOneInput catches that.
    Require(entry.frequencyKhz == sim::FrequencyKhzOfChannel(network.channel), "channel read back");
    Require(entry.infrastructureMode == (network.adHoc ? 0u : 1u), "mode read back");
    Require(entry.privacy == (network.security != NetworkSecurity::Open), "privacy read back");
    Require(entry.rssi == network.signalDbm, "signal read back");
    Require(scanlist::SecurityClassOf(entry.security) == ClassOf(network), "security class read back");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sim::Scenario scenario;
  std::string error;
  const bool parsed = sim::ParseScenario(fuzz::AsText(data, size), scenario, error);
  // Holds both ways: `error` starts empty, so a success that leaves a message breaks it just as a
  // refusal without one does.
  Require(parsed == error.empty(), "a refused scenario says why, an accepted one says nothing");
  if (!parsed) return 0;
  for (const sim::ScenarioNetwork& network : scenario.networks) {
    Require(sim::ChannelOfFrequencyKhz(sim::FrequencyKhzOfChannel(network.channel)) == network.channel,
            "a network's channel and its frequency agree");
    Require(sim::ParseMacAddress(sim::FormatMacAddress(network.bssid)) == network.bssid, "BSSID text round trip");
  }
  CheckScanList(scenario);
  return 0;
}
