/*
 * Runs a page of radio settings through an abstract view, with `values_` holding the page's own
 * copy of what the controls show. A click or a mode change goes through one cycle: read the
 * controls into `values_`, apply a rule, write the values back and refresh which controls are
 * enabled. Apply reads the same way but reports a bad number instead of passing over it, then
 * keeps the values ApplyAdvancedValues returns. OnInitPage has to come first, as it fills the
 * lists and loads the stored values. The radio switch leaves `values_` alone and works on the card
 * state.
 */
#include "advanced/advance_page.h"

#include <utility>

namespace tessaly::advanced {

namespace ids = advanced_ids;
namespace str = resources::str;

namespace {

// Check boxes and labels whose template text is replaced at start.
constexpr std::pair<int, resources::StringId> kStartTexts[] = {
    {ids::kWirelessModeLabel, str::kWirelessModeLabel},
    {ids::kAdhocModeLabel, str::kAdhocModeLabel},
    {ids::kBgProtectionLabel, str::kBgProtectionLabel},
    {ids::kTxRateLabel, str::kTxRateLabel},
    {ids::kTxBurst, str::kTxBurst},
    {ids::kCcx, str::kCcx20},
    {ids::kCckm, str::kLeapCckm},
    {ids::kRadioMeasurements, str::kRadioMeasurements},
    {ids::kNonServingMeasurements, str::kNonServingMeasurements},
    {ids::kQos, str::kEnableQos},
    {ids::kApply, str::kApply},
};

// Where a list's selection cannot stand for a value (an empty list), the
// value stays.
void TakeSelection(const AdvancedPageView& view, int listId, std::int32_t& value) {
  // The position is the value itself, so the items of a list must stand in the order of their
  // values.
  const int position = view.Selection(listId);
  if (position != AdvancedPageView::kNoSelection) value = position;
}

}  // namespace

// `view_` is bound through the member because the parameter has been moved from; this needs
// `services_` to be declared before `view_`.
CAdvancePage::CAdvancePage(AdvancePageServices services) : services_(std::move(services)), view_(services_.view) {}

std::string CAdvancePage::Text(resources::StringId id) const {
  return resources::LoadString(id, services_.language);
}

std::vector<std::string> CAdvancePage::Texts(const std::vector<resources::StringId>& ids) const {
  std::vector<std::string> texts;
  for (resources::StringId id : ids) texts.push_back(Text(id));
  return texts;
}

void CAdvancePage::OnInitPage() {
  const driver::CardState& card = services_.card.card;
  view_.SetItems(ids::kWirelessMode, Texts(WirelessModeItems(card.supports11a)));
  view_.SetItems(ids::kTxRate, {});
  view_.SetItems(ids::kBgProtection, {});

  view_.SetText(ids::kRadioSwitch, Text(str::kTurnOffRf));
  view_.SetText(ids::kRegionGroup, Text(str::kCountryRegionGroup));
  view_.SetItems(ids::kRegion, CountryRegionItems(services_.language));
  // The list is only disabled: its stored region is still shown and read back with the other
  // values.
  if (!card.regionSettable) {
    view_.SetEnabled(ids::kRegionGroup, false);
    view_.SetEnabled(ids::kRegion, false);
  }
  ShowRadioState();

  for (const auto& [control, text] : kStartTexts) view_.SetText(control, Text(text));
  // QoS is not offered; the value still travels in the packed word.
  view_.SetVisible(ids::kQos, false);
  view_.SetItems(ids::kTxRate, {Text(str::kAuto)});
  view_.SetItems(ids::kBgProtection, Texts(BgProtectionItems()));

  values_ = ReadStoredValues(services_.card.registry, card);
  ShowValues();
  // Called by hand to fit the loaded values to the mode and fill the lists that depend on it.
  // `firstShow_` must still be true here, or opening the page would bring up the channel message.
  OnWirelessModeChanged();
  firstShow_ = false;
}

// The button names the action and the picture shows the state: with the radio on, the text offers
// to turn it off beside the "on" bitmap.
void CAdvancePage::ShowRadioState() {
  const bool on = services_.card.card.radioOn;
  view_.SetText(ids::kRadioSwitch, Text(on ? str::kTurnOffRf : str::kTurnOnRf));
  view_.ShowBitmap(ids::kRadioBitmap, RadioBitmap());
}

void CAdvancePage::ReadControls() {
  TakeSelection(view_, ids::kWirelessMode, values_.wirelessMode);
  TakeSelection(view_, ids::kBgProtection, values_.bgProtection);
  TakeSelection(view_, ids::kAdhocMode, values_.adhocMode);
  TakeSelection(view_, ids::kTxRate, values_.txRate);
  TakeSelection(view_, ids::kRegion, values_.region);
  values_.txBurst = view_.IsChecked(ids::kTxBurst);
  CcxSettings& ccx = values_.ccx;
  ccx.ccx = view_.IsChecked(ids::kCcx);
  ccx.cckm = view_.IsChecked(ids::kCckm);
  ccx.radioMeasurements = view_.IsChecked(ids::kRadioMeasurements);
  ccx.nonServingMeasurements = view_.IsChecked(ids::kNonServingMeasurements);
  ccx.qos = view_.IsChecked(ids::kQos);
  ccx.fastRoaming = view_.IsChecked(ids::kFastRoaming);
  // Each field on its own: one out of range does not hold back the other.
  CcxSettings numbers = ccx;
  if (!ReadNumberEntries({view_.Text(ids::kLimit), std::to_string(ccx.roamDbm)}, services_.language, numbers)) {
    ccx.limitMs = numbers.limitMs;
  }
  numbers = ccx;
  if (!ReadNumberEntries({std::to_string(ccx.limitMs), view_.Text(ids::kRoamThreshold)}, services_.language, numbers)) {
    ccx.roamDbm = numbers.roamDbm;
  }
}

void CAdvancePage::ShowValues() {
  view_.SetSelection(ids::kWirelessMode, values_.wirelessMode);
  view_.SetSelection(ids::kBgProtection, values_.bgProtection);
  view_.SetSelection(ids::kAdhocMode, values_.adhocMode);
  view_.SetSelection(ids::kTxRate, values_.txRate);
  view_.SetSelection(ids::kRegion, values_.region);
  view_.SetChecked(ids::kTxBurst, values_.txBurst);
  const CcxSettings& ccx = values_.ccx;
  view_.SetChecked(ids::kCcx, ccx.ccx);
  view_.SetChecked(ids::kCckm, ccx.cckm);
  view_.SetChecked(ids::kRadioMeasurements, ccx.radioMeasurements);
  view_.SetChecked(ids::kNonServingMeasurements, ccx.nonServingMeasurements);
  view_.SetChecked(ids::kQos, ccx.qos);
  view_.SetChecked(ids::kFastRoaming, ccx.fastRoaming);
  view_.SetText(ids::kLimit, std::to_string(ccx.limitMs));
  view_.SetText(ids::kRoamThreshold, std::to_string(ccx.roamDbm));
  RefreshEnabledStates();
}

// Works from `values_` and not from the controls, so the values must be up to date before the
// call.
void CAdvancePage::RefreshEnabledStates() {
  const EnabledStates states = EnabledStatesOf(values_);
  view_.SetEnabled(ids::kCckm, states.cckm);
  view_.SetEnabled(ids::kRadioMeasurements, states.radioMeasurements);
  view_.SetEnabled(ids::kQos, states.qos);
  view_.SetEnabled(ids::kNonServingMeasurements, states.nonServingMeasurements);
  for (int control : {ids::kLimit, ids::kLimitLabel, ids::kLimitUnit}) view_.SetEnabled(control, states.limit);
  for (int control : {ids::kRoamThreshold, ids::kRoamUnit}) view_.SetEnabled(control, states.roamThreshold);
  view_.SetEnabled(ids::kBgProtection, states.bgProtection);
}

// Both lists follow `values_.wirelessMode`: call this after the mode has been read and before
// ShowValues selects positions in the new lists.
void CAdvancePage::FillModeLists() {
  view_.SetItems(ids::kTxRate, Texts(TxRateItems(values_.wirelessMode)));
  view_.SetItems(ids::kAdhocMode, Texts(AdhocItems(values_.wirelessMode)));
}

// The controls are read while the old lists are still in place, and the values are fitted before
// the lists change. Going from a mixed mode at rate position 12 to 11b only, whose last position
// is 4, sets the rate to Auto.
void CAdvancePage::OnWirelessModeChanged() {
  ReadControls();
  if (!firstShow_) view_.ShowMessage(Text(str::kChannelByWirelessMode));
  FitToWirelessMode(values_);
  FillModeLists();
  ShowValues();
}

// The rule looks at the state after the click, so the view must already report the box's new state
// when this runs.
void CAdvancePage::OnCheckClicked(CcxClick click) {
  ReadControls();
  ApplyClickRule(values_.ccx, click);
  ShowValues();
}

void CAdvancePage::OnApply() {
  ReadControls();
  CcxSettings ccx = values_.ccx;
  // ReadControls silently keeps the old number for a bad entry, so both fields are parsed again to
  // get the message. On failure nothing is stored or sent, and the typed text stays in its field
  // for correction.
  if (auto message =
          ReadNumberEntries({view_.Text(ids::kLimit), view_.Text(ids::kRoamThreshold)}, services_.language, ccx)) {
    view_.ShowMessage(*message);
    return;
  }
  values_.ccx = ccx;
  // An empty list (ad hoc in A only) selects nothing: Apply settles it.
  values_.txRate = view_.Selection(ids::kTxRate);
  values_.adhocMode = view_.Selection(ids::kAdhocMode);
  values_ = ApplyAdvancedValues(values_, services_.card);
}

void CAdvancePage::OnRadioSwitch() {
  // `self_` goes away with the page, so a late callback finds the weak pointer expired and does
  // not touch a destroyed page.
  const std::weak_ptr<CAdvancePage*> page = self_;
  // The callback ignores its result argument and reads the radio state afresh, so button and
  // picture follow the card state.
  SwitchRadio(!services_.card.card.radioOn, services_.card, services_.reapplyConfiguration, [page](bool) {
    if (const auto alive = page.lock()) (*alive)->ShowRadioState();
  });
  ShowRadioState();
  // The scan is optional; calling an empty std::function would throw.
  if (services_.requestScan) services_.requestScan();
}

}  // namespace tessaly::advanced
