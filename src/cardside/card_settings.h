#pragma once
// What every card does with a set: checks the record against one rule and
// keeps what it sets. The simulated card and tessaly-wifid differ only in
// where the settings go from here (a simulated world, or wpa_supplicant and
// rfkill), which the returned action tells them.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "driver/oid_catalog.h"
#include "platform/byte_order.h"
#include "security/key_rules.h"

namespace tessaly::cardside {

// What a card's radio can do; some sets depend on it.
struct CardAbilities {
  bool fiveGhz = false;      // 802.11a: the 5 GHz channels and wireless modes
  bool regionFixed = false;  // the country region is burnt in: a set is refused
};

// The settings a card keeps from the sets it takes, as a restart of its
// driver finds them.
struct CardSettings {
  std::uint32_t infrastructureMode = driver::kNetworkInfrastructure;
  std::uint32_t authenticationMode = driver::kAuthOpen;
  std::uint32_t encryptionStatus = driver::kEncDisabled;
  std::array<std::optional<std::vector<std::uint8_t>>, security::kWepSlotCount> wepKeys;
  std::uint32_t transmitKey = 0;
  std::uint32_t adHocFrequencyKhz = 2412000;
  std::int32_t txPower = -1;                // percent; -1 automatic
  std::array<std::uint32_t, 5> advanced{};  // fields 0-16 of the advanced record
  std::uint32_t wirelessMode = driver::kModeBgMixed;
  std::uint32_t region = 0;
  std::uint32_t preamble = 2;
  std::uint32_t rtsThreshold = 2347;
  std::uint32_t fragThreshold = 2346;
  std::uint32_t powerMode = driver::kPowerCam;
  std::uint32_t acPowerCam = 0;
  std::uint32_t ccx2Control = 0;
  std::array<std::uint8_t, driver::kDesiredRatesSize> desiredRates{};
  std::vector<std::uint8_t> leapConfig;
  bool operator==(const CardSettings&) const = default;
};

// What a taken set asks of the card beyond keeping its settings.
enum class SetAction {
  None,
  JoinSsid,       // join the network the SSID record names
  JoinBssid,      // join that access point
  ModeChanged,    // the infrastructure mode changed: leave the current network
  Disassociate,   // leave the network and join none
  Scan,           // start a scan
  WepKeyChanged,  // a WEP key was stored
  Radio,          // switch the software radio
  ResetCounters,  // start the counters afresh
};

struct TakenSet {
  SetAction action = SetAction::None;
  driver::SsidRecord ssid;              // JoinSsid
  std::array<std::uint8_t, 6> bssid{};  // JoinBssid
  bool radioOn = false;                 // Radio
};

// Checks one set record (its OID in either form) and keeps what it sets in
// `settings`. nullopt, with `settings` untouched, for a record the card
// refuses: a size or value outside the record's rule, a frequency the
// channel table does not hold, a 5 GHz value or a region the card cannot
// take, or an OID that is not set.
std::optional<TakenSet> TakeSet(std::uint32_t oid, Bytes payload, const CardAbilities& abilities,
                                CardSettings& settings);

// The advanced record as the settings hold it; the card fills in its own
// fields (the hardware radio switch, internal errors).
driver::AdvancedConfigRecord AdvancedRecordOf(const CardSettings& settings);

// The key an add-key record carries.
struct AddedKey {
  std::uint32_t slot = 0;
  bool transmit = false;  // the key becomes the transmit key
  std::vector<std::uint8_t> material;
  bool IsWep() const;
};

// Reads an NDIS_802_11_KEY record; nullopt for one a card refuses: shorter
// than its fixed part, a key length that is neither WEP (5, 13) nor WPA (16,
// 32), a Length that does not hold the key or runs past the record, a slot
// above 3, or reserved KeyIndex bits set.
std::optional<AddedKey> ReadAddKeyRecord(Bytes record);

}  // namespace tessaly::cardside
