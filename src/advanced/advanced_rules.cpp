/*
 * Holds the rules of the advanced settings as functions on plain values: what each list offers,
 * which controls are enabled, what a click or a mode change resets, and which numbers are
 * accepted. List settings are kept as positions, so the item lists and the range checks depend on
 * each other. FitToWirelessMode adjusts the values during editing, while SettleForApply is the
 * stricter pass that also replaces positions no list offers. DesiredRates finally turns a mode and
 * a rate position into an eight-byte rate set.
 */
#include "advanced/advanced_rules.h"

#include <array>

#include "platform/stored_number.h"
#include "profiles/configuration_activation.h"
#include "resources/dialog_texts.h"

namespace tessaly::advanced {
namespace {

namespace str = resources::str;

// A rate value is a position in the table of its mode and reaches RateSetFor as that number, so
// reordering a table changes what the number means. Auto is at position 0 in all three.
constexpr std::array kBRates = {str::kAuto, str::kRate1Mbps, str::kRate2Mbps, str::kRate5Point5Mbps, str::kRate11Mbps};
constexpr std::array kARates = {str::kAuto,       str::kRate6Mbps,  str::kRate9Mbps,
                                str::kRate12Mbps, str::kRate18Mbps, str::kRate24Mbps,
                                str::kRate36Mbps, str::kRate48Mbps, str::kRate54Mbps};
// The same rate has different positions in different tables: 54 Mbps is 12 here but 8 in the 11a
// table.
constexpr std::array kMixedRates = {str::kAuto,       str::kRate1Mbps,  str::kRate2Mbps,  str::kRate5Point5Mbps,
                                    str::kRate11Mbps, str::kRate6Mbps,  str::kRate9Mbps,  str::kRate12Mbps,
                                    str::kRate18Mbps, str::kRate24Mbps, str::kRate36Mbps, str::kRate48Mbps,
                                    str::kRate54Mbps};

// A number that is neither single mode counts as mixed, matching the fall-through in TxRateItems
// and AdhocItems.
bool MixesBAndG(std::int32_t mode) {
  return mode != kBOnly && mode != kAOnly;
}

// The last valid position: 4 for 11b only, 8 for 11a only and 12 for the mixed modes.
std::int32_t HighestRate(std::int32_t mode) {
  return static_cast<std::int32_t>(TxRateItems(mode).size()) - 1;
}

// The whole entry as an integer inside the bounds.
std::optional<std::int32_t> BoundedNumber(std::string_view text, std::int32_t minimum, std::int32_t maximum) {
  const auto number = platform::StrictNumber(text);
  // The bounds are tested before the cast, so only a number that fits in 32 bits is narrowed.
  if (!number || *number < minimum || *number > maximum) return std::nullopt;
  return static_cast<std::int32_t>(*number);
}

}  // namespace

std::vector<resources::StringId> WirelessModeItems(bool supports11a) {
  std::vector<resources::StringId> items = {str::kMode11bgMix, str::kMode11bOnly};
  // The 11a items go last, so the first two keep their positions whatever the card supports.
  if (supports11a) {
    items.push_back(str::kMode11aOnly);
    items.push_back(str::kMode11abgMix);
  }
  return items;
}

std::vector<resources::StringId> TxRateItems(std::int32_t wirelessMode) {
  if (wirelessMode == kBOnly) return {kBRates.begin(), kBRates.end()};
  if (wirelessMode == kAOnly) return {kARates.begin(), kARates.end()};
  return {kMixedRates.begin(), kMixedRates.end()};
}

std::vector<resources::StringId> AdhocItems(std::int32_t wirelessMode) {
  if (wirelessMode == kBOnly) return {str::kMode11bOnly};
  if (wirelessMode == kAOnly) return {};
  return {str::kMode11bOnly, str::kMode11bgMix, str::kMode11gOnly};
}

std::vector<resources::StringId> BgProtectionItems() {
  return {str::kAuto, str::kOn, str::kOff};
}

std::vector<std::string> CountryRegionItems(resources::Language language) {
  std::vector<std::string> items;
  for (const resources::DialogText& item : resources::CountryRegionListTexts()) items.push_back(item.Text(language));
  return items;
}

// The measurement controls form a chain in which each link needs the ones before it. With CCX on
// and radio measurements off, the non-serving box and the limit are both disabled, even if the
// non-serving box is still checked.
EnabledStates EnabledStatesOf(const AdvancedValues& values) {
  const CcxSettings& ccx = values.ccx;
  EnabledStates states;
  states.cckm = ccx.ccx;
  states.radioMeasurements = ccx.ccx;
  states.qos = ccx.ccx;
  states.nonServingMeasurements = ccx.ccx && ccx.radioMeasurements;
  states.limit = states.nonServingMeasurements && ccx.nonServingMeasurements;
  states.roamThreshold = ccx.fastRoaming;
  states.bgProtection = MixesBAndG(values.wirelessMode);
  return states;
}

// Expects the clicked box's new state to be in `ccx` already. Switching an option off also puts
// the number that depends on it back to its default.
void ApplyClickRule(CcxSettings& ccx, CcxClick click) {
  switch (click) {
    case CcxClick::kCcx:
      // The four dependent boxes follow the main one both ways: turning it on checks them all,
      // turning it off clears them all.
      ccx.cckm = ccx.radioMeasurements = ccx.nonServingMeasurements = ccx.qos = ccx.ccx;
      if (!ccx.ccx) ccx.limitMs = kDefaultLimitMs;
      break;
    case CcxClick::kRadioMeasurements:
      if (!ccx.radioMeasurements) {
        // Cleared along with its parent, so that a box about to be disabled does not stay checked.
        ccx.nonServingMeasurements = false;
        ccx.limitMs = kDefaultLimitMs;
      }
      break;
    case CcxClick::kNonServingMeasurements:
      if (!ccx.nonServingMeasurements) ccx.limitMs = kDefaultLimitMs;
      break;
    case CcxClick::kFastRoaming:
      if (!ccx.fastRoaming) ccx.roamDbm = kDefaultRoamDbm;
      break;
  }
}

// For 11a only the ad hoc value is left alone, as that mode's list is empty; SettleForApply resets
// it later.
void FitToWirelessMode(AdvancedValues& values) {
  if (values.wirelessMode == kBOnly) {
    values.bgProtection = kProtectionAuto;
    values.adhocMode = kAdhocBOnly;
  } else if (values.wirelessMode == kAOnly) {
    values.bgProtection = kProtectionAuto;
  }
  // Rate position 12 from a mixed mode becomes Auto in 11b only, where 4 is the highest; position
  // 3 would stay.
  if (values.txRate > HighestRate(values.wirelessMode)) values.txRate = kRateAuto;
}

void SettleForApply(AdvancedValues& values, bool supports11a) {
  // The mode is settled first because the checks below depend on it. The comparison relies on the
  // 11a modes having the highest numbers.
  if (!supports11a && values.wirelessMode >= kAOnly) values.wirelessMode = kBgMixed;
  if (values.wirelessMode == kBOnly || values.wirelessMode == kAOnly) {
    values.bgProtection = kProtectionAuto;
    values.adhocMode = kAdhocBOnly;
  }
  if (values.txRate > HighestRate(values.wirelessMode) || values.txRate < 0) values.txRate = kRateAuto;
  // Positions no list offers (nothing selected) take the first item.
  const auto adhocCount = static_cast<std::int32_t>(AdhocItems(values.wirelessMode).size());
  // For 11a only the count is 0, so every position, even 0, ends up here.
  if (values.adhocMode < 0 || values.adhocMode >= adhocCount) values.adhocMode = kAdhocBOnly;
  const auto protectionCount = static_cast<std::int32_t>(BgProtectionItems().size());
  if (values.bgProtection < 0 || values.bgProtection >= protectionCount) values.bgProtection = kProtectionAuto;
}

std::string RangeMessage(std::int32_t minimum, std::int32_t maximum, resources::Language language) {
  std::string text = resources::FixedMessageText(resources::FixedMessage::IntegerBetween, language);
  const auto replace = [&text](std::string_view marker, std::int32_t value) {
    // A marker the text lacks is skipped. Inserted numbers contain no percent sign, so the second
    // search cannot hit the first replacement.
    if (const auto at = text.find(marker); at != std::string::npos)
      text.replace(at, marker.size(), std::to_string(value));
  };
  replace("%1", minimum);
  replace("%2", maximum);
  return text;
}

// An empty result means success; otherwise it is the message for the first entry that failed, the
// limit before the roaming threshold. Both are parsed before either is stored, so `ccx` is
// unchanged on failure, which ReadControls relies on.
std::optional<std::string> ReadNumberEntries(const NumberEntries& entries, resources::Language language,
                                             CcxSettings& ccx) {
  const auto limit = BoundedNumber(entries.limitMs, kMinLimitMs, kMaxLimitMs);
  if (!limit) return RangeMessage(kMinLimitMs, kMaxLimitMs, language);
  const auto roam = BoundedNumber(entries.roamDbm, kMinRoamDbm, kMaxRoamDbm);
  if (!roam) return RangeMessage(kMinRoamDbm, kMaxRoamDbm, language);
  ccx.limitMs = *limit;
  ccx.roamDbm = *roam;
  return std::nullopt;
}

std::array<std::uint8_t, 8> DesiredRates(std::int32_t wirelessMode, std::int32_t txRate) {
  // Positions beyond the mode's table (and negative ones) count as Auto.
  const bool known = txRate >= 0 && txRate <= HighestRate(wirelessMode);
  // A negative mode would become a huge unsigned number, so it is replaced by the mixed mode
  // before the cast.
  const std::uint32_t mode =
      wirelessMode < 0 ? static_cast<std::uint32_t>(kBgMixed) : static_cast<std::uint32_t>(wirelessMode);
  // In 11b only, rate position 7 is past the last one, 4, and is passed on as 0.
  return profiles::RateSetFor(mode, known ? static_cast<std::uint32_t>(txRate) : 0u);
}

}  // namespace tessaly::advanced
