/*
 * Moves the card-wide radio settings between the adapter key, an AdvancedValues and the card.
 * Reading starts from the defaults, lays each stored value over them and then brings the list
 * positions into range. Applying settles the values first, packs the CCX options once and hands
 * that same word to both the store and the send, so the key and the card get the same options. The
 * send runs even when nothing could be stored. The radio switch takes a separate path, where state
 * and key change only in the callback that carries the card's answer.
 */
#include "advanced/advanced_settings.h"

#include <array>
#include <limits>
#include <string>

#include "driver/adapter_discovery.h"
#include "driver/card_queries.h"
#include "driver/ccx2_control.h"
#include "driver/oid_catalog.h"
#include "platform/byte_order.h"
#include "platform/stored_number.h"
#include "profiles/profile_fields.h"

namespace tessaly::advanced {
namespace {

using platform::RegRoot;

// A stored decimal number; absent or without leading digits: nothing.
std::optional<std::int32_t> StoredNumber(platform::Registry& registry, const std::string& key, std::string_view name) {
  const auto text = registry.GetText(RegRoot::LocalMachine, key, name);
  if (!text) return std::nullopt;
  const auto number = platform::ReadNumberOrAbsent(*text);
  // A number above 2147483647 counts as absent: 3000000000 fits the unsigned type but would turn
  // negative in the cast below.
  if (!number || *number > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
  return static_cast<std::int32_t>(*number);
}

// A list position the list offers, else its first item.
std::int32_t Offered(std::int32_t position, std::size_t count) {
  // With a list of three items, position 2 stays as it is, while 3 and -1 both become 0.
  return position >= 0 && static_cast<std::size_t>(position) < count ? position : 0;
}

void StoreNumber(platform::Registry& registry, const std::string& key, std::string_view name, std::int32_t value) {
  // A value that cannot be written is passed over; the rest still go.
  registry.SetText(RegRoot::LocalMachine, key, name, std::to_string(value));
}

void StoreValues(const AdvancedValues& values, std::uint32_t ccxWord, CardAccess access) {
  platform::Registry& registry = access.registry;
  const std::string& key = access.card.adapterKeyPath;
  // Without an adapter key nothing is stored, and the caller still goes on to send the values.
  if (key.empty() || !registry.KeyExists(RegRoot::LocalMachine, key)) return;
  StoreNumber(registry, key, profiles::kWirelessModeValue, values.wirelessMode);
  StoreNumber(registry, key, profiles::kTxBurstValue, values.txBurst ? 1 : 0);
  StoreNumber(registry, key, profiles::kBgProtectionValue, values.bgProtection);
  // While the region is fixed, ReadStoredValues takes it from the card, so the stored region is
  // left alone here.
  if (access.card.regionSettable) StoreNumber(registry, key, profiles::kCountryRegionValue, values.region);
  StoreNumber(registry, key, profiles::kAdhocOfdmValue, values.adhocMode);
  StoreNumber(registry, key, profiles::kTransRateValue, values.txRate);
  // Unlike the decimal texts above, the CCX options are one packed DWORD, the form
  // ReadStoredValues reads back through ReadCcx2Control.
  registry.SetDword(RegRoot::LocalMachine, key, driver::kCcx2ControlValue, ccxWord);
}

void SendValues(const AdvancedValues& values, std::uint32_t ccxWord, CardAccess access) {
  driver::OidChannel& channel = access.channel;
  driver::CardQueries queries(channel);
  // The list position itself is what the card receives, so reordering the items of
  // WirelessModeItem would change the mode that is set.
  const auto mode = static_cast<std::uint32_t>(values.wirelessMode);

  // The card drops its link on a mode write: only when it differs.
  if (queries.WirelessMode() != mode) channel.SetU32(driver::OID_CARD_WIRELESS_MODE, mode, kSetTries);

  // The driver's own fields travel back unchanged; written only when changed.
  const driver::AdvancedConfigRecord reported = queries.AdvancedConfig().value_or(driver::AdvancedConfigRecord{});
  driver::AdvancedConfigRecord wanted = reported;
  wanted.txBurst = values.txBurst ? 1u : 0u;
  wanted.bgProtection = static_cast<std::uint32_t>(values.bgProtection);
  wanted.adhocOfdm = static_cast<std::uint32_t>(values.adhocMode);
  const auto wantedBytes = driver::EncodeAdvancedConfig(wanted);
  // Comparing the encoded forms compares exactly the bytes that would be written.
  if (wantedBytes != driver::EncodeAdvancedConfig(reported)) {
    channel.Set(driver::OID_CARD_ADVANCED_CONFIG, wantedBytes, kSetTries);
  }

  if (access.card.regionSettable) {
    channel.SetU32(driver::OID_CARD_COUNTRY_REGION, static_cast<std::uint32_t>(values.region), kSetTries);
    driver::RefreshChannelPlan(access.card, channel, access.registry);
  }
  // A rate position means something only together with its mode, so the record is looked up from
  // both, using the mode that was just settled.
  channel.Set(driver::OID_802_11_DESIRED_RATES, DesiredRates(values.wirelessMode, values.txRate), kSetTries);
  channel.SetU32(driver::OID_CARD_CCX2_CONTROL, ccxWord, kSetTries);
}

}  // namespace

AdvancedValues ReadStoredValues(platform::Registry& registry, const driver::CardState& card) {
  AdvancedValues values;
  const std::string& key = card.adapterKeyPath;
  if (!key.empty() && registry.KeyExists(RegRoot::LocalMachine, key)) {
    // Each value is taken on its own: one that is absent or unreadable keeps its default and does
    // not affect the others.
    if (auto mode = StoredNumber(registry, key, profiles::kWirelessModeValue)) values.wirelessMode = *mode;
    if (auto burst = StoredNumber(registry, key, profiles::kTxBurstValue)) values.txBurst = *burst != 0;
    if (auto protection = StoredNumber(registry, key, profiles::kBgProtectionValue)) values.bgProtection = *protection;
    if (card.regionSettable) {
      if (auto region = StoredNumber(registry, key, profiles::kCountryRegionValue)) values.region = *region;
    }
    if (auto adhoc = StoredNumber(registry, key, profiles::kAdhocOfdmValue)) values.adhocMode = *adhoc;
    if (auto rate = StoredNumber(registry, key, profiles::kTransRateValue)) values.txRate = *rate;
    if (auto word = driver::ReadCcx2Control(registry, key)) values.ccx = driver::UnpackCcx2Control(*word);
  }
  // This runs after the stored values and also without a key, so the card's own region wins
  // whenever it is fixed.
  if (!card.regionSettable) values.region = card.regionCode;
  // Position 0 is kBgMixed, which is why the general fallback of Offered also suits a mode that
  // the card's list lacks.
  values.wirelessMode = Offered(values.wirelessMode, WirelessModeItems(card.supports11a).size());
  values.bgProtection = Offered(values.bgProtection, BgProtectionItems().size());
  // The ad hoc and rate positions are checked against the B/G mixed lists whatever mode was read;
  // narrowing them to the actual mode is left to FitToWirelessMode.
  values.adhocMode = Offered(values.adhocMode, AdhocItems(kBgMixed).size());
  values.txRate = Offered(values.txRate, TxRateItems(kBgMixed).size());
  return values;
}

AdvancedValues ValuesAtOpening(platform::Registry& registry, const driver::CardState& card) {
  AdvancedValues values = ReadStoredValues(registry, card);
  FitToWirelessMode(values);
  return values;
}

AdvancedValues ApplyAdvancedValues(AdvancedValues values, CardAccess access) {
  // Settling comes first because the current mode, the CCX word, the stored values and the sent
  // ones are all taken from the result.
  SettleForApply(values, access.card.supports11a);
  access.card.currentWirelessMode = values.wirelessMode;
  const std::uint32_t ccxWord = driver::PackCcx2Control(values.ccx);
  StoreValues(values, ccxWord, access);
  SendValues(values, ccxWord, access);
  return values;
}

void SwitchRadio(bool on, CardAccess access, std::function<void()> reapplyConfiguration,
                 std::function<void(bool switched)> switched) {
  std::uint8_t value[4];
  // The card gets four bytes, lowest first: on is 01 00 00 00.
  WriteU32Le(value, 0, on ? 1u : 0u);
  // What the card refused must not be recorded as done: the state, the
  // reapplied configuration and "Radio" wait for the card to take it.
  access.channel.SetAndReport(
      driver::OID_CARD_RADIO, value, kSetTries,
      [on, access, reapply = std::move(reapplyConfiguration), switched = std::move(switched)](bool taken) {
        if (taken) {
          access.card.radioOn = on;
          // The radio state is already updated here, so the reapplied configuration finds the
          // radio marked as on.
          if (on && access.card.zeroConfigState != driver::kZeroConfigManagesCard && reapply) reapply();
          const std::string& key = access.card.adapterKeyPath;
          if (access.card.isAdministrator && !key.empty() && access.registry.KeyExists(RegRoot::LocalMachine, key)) {
            access.registry.SetText(RegRoot::LocalMachine, key, kRadioValue, on ? "0" : "1");
          }
        }
        // Told last, after state and key are settled, and also on a refusal; the default argument
        // is an empty function, hence the test.
        if (switched) switched(taken);
      });
}

}  // namespace tessaly::advanced
