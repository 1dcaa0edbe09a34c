#pragma once
// The scan result of the simulated world, written as an NDIS 5.1 driver
// delivers it (scanlist/bss_list.h writes the layout): entries that carry the
// fixed information elements and the beacon's variable elements (SSID,
// rates, DS parameter, ERP / IBSS parameter, RSN, extended rates, WPA).
#include <cstdint>
#include <vector>

#include "card/scenario.h"

namespace tessaly::sim {

// One network as the card saw it in a scan.
struct SeenNetwork {
  const ScenarioNetwork* network = nullptr;
  int rssiDbm = -60;
  std::uint64_t timestampUs = 0;  // the BSS's TSF when its beacon was heard
};

// The rates a network offers, in 500 kbit/s units with bit 7 marking the
// basic rates; 802.11b rates only when its rate is 11 Mbit/s or less.
std::vector<std::uint8_t> RatesOf(const ScenarioNetwork& network);

// The variable elements of a network's beacon, in beacon order.
std::vector<std::uint8_t> BuildVariableElements(const ScenarioNetwork& network);

// One NDIS_WLAN_BSSID_EX entry; its Length is a multiple of 4.
std::vector<std::uint8_t> BuildBssEntry(const SeenNetwork& seen);

// The whole list: NumberOfItems, then the entries in the given order, as
// many as fit in the utility's 65536-byte scan buffer.
std::vector<std::uint8_t> BuildBssList(const std::vector<SeenNetwork>& seen);

}  // namespace tessaly::sim
