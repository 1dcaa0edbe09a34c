#pragma once
// The rules of the card-wide radio settings, shared by the Advanced page and
// tessalyctl: the values and their lists by wireless mode, what each check
// box turns on or off with it, which controls may be changed, the range
// checks of the two number fields, and how Apply settles the values.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/ccx2_control.h"
#include "resources/string_table.h"

namespace tessaly::advanced {

// The CCX options are the card's packed word; the page and tessalyctl edit
// them under these names.
using driver::CcxSettings;
using driver::kDefaultLimitMs;
using driver::kDefaultRoamDbm;
using driver::kMaxLimitMs;
using driver::kMaxRoamDbm;
using driver::kMinLimitMs;
using driver::kMinRoamDbm;

// Item positions of the lists.
enum WirelessModeItem : std::int32_t { kBgMixed = 0, kBOnly = 1, kAOnly = 2, kAbgMixed = 3 };
enum AdhocModeItem : std::int32_t { kAdhocBOnly = 0, kAdhocBgMixed = 1, kAdhocGOnly = 2 };
enum BgProtectionItem : std::int32_t { kProtectionAuto = 0, kProtectionOn = 1, kProtectionOff = 2 };
inline constexpr std::int32_t kRateAuto = 0;
inline constexpr std::int32_t kRegionCount = 8;

struct AdvancedValues {
  bool txBurst = false;
  std::int32_t wirelessMode = kBgMixed;
  std::int32_t bgProtection = kProtectionAuto;
  std::int32_t adhocMode = kAdhocBOnly;
  std::int32_t txRate = kRateAuto;
  CcxSettings ccx;
  std::int32_t region = 0;
  bool operator==(const AdvancedValues&) const = default;
};

// The lists, as string numbers in item order.
std::vector<resources::StringId> WirelessModeItems(bool supports11a);
std::vector<resources::StringId> TxRateItems(std::int32_t wirelessMode);
std::vector<resources::StringId> AdhocItems(std::int32_t wirelessMode);
std::vector<resources::StringId> BgProtectionItems();
// "0: FCC, CH1-11" ... "7: ISRAEL, CH3-9".
std::vector<std::string> CountryRegionItems(resources::Language language);

// Which controls may be changed for these values.
struct EnabledStates {
  bool cckm = false;
  bool radioMeasurements = false;
  bool qos = false;
  bool nonServingMeasurements = false;
  bool limit = false;          // the limit field and its two labels
  bool roamThreshold = false;  // the threshold field and its "dBm"
  bool bgProtection = false;
};
EnabledStates EnabledStatesOf(const AdvancedValues& values);

// What a click on a check box turns on or off with it; the box's own new
// state is already in `ccx`.
enum class CcxClick { kCcx, kRadioMeasurements, kNonServingMeasurements, kFastRoaming };
void ApplyClickRule(CcxSettings& ccx, CcxClick click);

// A new wireless mode: the protection, ad hoc and rate choices that mode
// allows (the lists rebuilt for it keep only those).
void FitToWirelessMode(AdvancedValues& values);

// Apply's settling of the values before they are stored and sent: a mode
// the card cannot use becomes B/G mixed, and the mode's limits hold.
void SettleForApply(AdvancedValues& values, bool supports11a);

// The two number fields as Apply reads them: the whole entry must be an
// integer within the bounds. On failure the message to show, and nothing of
// `values` changed.
struct NumberEntries {
  std::string limitMs;
  std::string roamDbm;
};
std::optional<std::string> ReadNumberEntries(const NumberEntries& entries, resources::Language language,
                                             CcxSettings& ccx);
std::string RangeMessage(std::int32_t minimum, std::int32_t maximum, resources::Language language);

// The desired-rates record for a mode and rate position; a position beyond
// the mode's table counts as Auto.
std::array<std::uint8_t, 8> DesiredRates(std::int32_t wirelessMode, std::int32_t txRate);

}  // namespace tessaly::advanced
