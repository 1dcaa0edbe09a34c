/*
 * Runs the configuration page through two interfaces, one for common controls and one for lists
 * and values, so the rules stay apart from the window. Start fills the lists, shows the values and
 * then applies the rules, which read their input back from the controls. Later events enter
 * through the On... methods and run the same rules. The current values live in the controls; the
 * page itself keeps just the channel entries, which TakeValues needs to force the first channel
 * for infrastructure.
 */
#include "editor/sys_config_page.h"

#include <initializer_list>

namespace tessaly::editor {

namespace {

namespace ids = sys_config_ids;
namespace str = resources::str;

// Drivers before NDIS 5.1 know no "constantly awake on AC power".
constexpr std::uint16_t kNdis51 = 0x0501;
// Must match the order in which FillLists adds the network types: ad hoc at 0, infrastructure at
// 1.
constexpr std::uint32_t kInfrastructurePosition = 1;

}  // namespace

// The controls, view and card are held by reference and must outlive the page.
CSysConfigPage::CSysConfigPage(platform::ControlView& controls, SysConfigPageView& view, const driver::CardState& card,
                               resources::Language language)
    : controls_(controls), view_(view), card_(card), language_(language) {}

// The lists must be filled first, because selecting a position that a list does not hold selects
// nothing.
void CSysConfigPage::Start(const SysConfigValues& values) {
  FillLists(values.ssid);
  if (card_.driverVersion < kNdis51) controls_.SetVisible(ids::kCamOnAcPower, false);
  ShowTexts();
  view_.ShowValues(values);
  // Done after ShowValues so that this selection by matching text is the one that stands. The
  // check is needed because ChannelSelection returns 0 for an empty list too.
  if (!channelEntries_.empty())
    view_.SetSelection(ids::kChannel, static_cast<int>(ChannelSelection(channelEntries_, values.channelText)));
  ApplyNetworkTypeRule();
  // Read again because the network type rule may have changed what the controls show.
  const SysConfigValues shown = view_.ReadValues();
  ApplyRtsRule(shown.useRts);
  ApplyFragRule(shown.useFrag);
}

void CSysConfigPage::FillLists(const std::string& currentSsid) {
  view_.SetItems(ids::kSsid,
                 SsidChoices(currentSsid, tessaly::Bytes(card_.bssListBuffer.data(), card_.bssListBuffer.size())));
  const auto fill = [&](int id, std::initializer_list<resources::StringId> entries) {
    std::vector<std::string> items;
    for (resources::StringId entry : entries) items.push_back(resources::LoadString(entry, language_));
    view_.SetItems(id, items);
  };
  fill(ids::kNetworkType, {str::kAdHoc, str::kInfrastructure});
  fill(ids::kPreamble, {str::kAutoPreamble, str::kLongPreamble});
  fill(ids::kTxPower,
       {str::kAuto, str::kPower100, str::kPower75, str::kPower50, str::kPower25, str::kPower10, str::kLowestPower});
  // Kept as a member so that TakeValues can name the first channel without asking the view.
  channelEntries_ = ChannelEntries(static_cast<std::uint32_t>(card_.regionCode),
                                   static_cast<std::uint32_t>(card_.currentWirelessMode));
  view_.SetItems(ids::kChannel, channelEntries_);
}

void CSysConfigPage::ShowTexts() {
  const auto text = [&](int id, resources::StringId stringId) {
    controls_.SetText(id, resources::LoadString(stringId, language_));
  };
  text(ids::kPowerGroup, str::kPsmGroup);
  text(ids::kCam, str::kCamMode);
  text(ids::kCamOnAcPower, str::kCamOnAcPower);
  text(ids::kPsm, str::kPsmMode);
  text(ids::kUseRts, str::kRtsThresholdLabel);
  text(ids::kUseFrag, str::kFragmentThresholdLabel);
  text(ids::kTxPowerLabel, str::kTxPowerLabel);
  text(ids::kPreambleLabel, str::kPreambleLabel);
  text(ids::kNetworkTypeLabel, str::kNetworkTypeLabel);
  text(ids::kChannelLabel, str::kChannelText);
  text(ids::kNameLabel, str::kProfileNameColumn);
  text(ids::kSsidLabel, str::kSsidColumn);
}

// More than a read: for infrastructure it also moves the channel list to its first entry. With no
// channel entries, the text is returned as the view gave it.
SysConfigValues CSysConfigPage::TakeValues() {
  SysConfigValues values = view_.ReadValues();
  if (values.networkType == kInfrastructurePosition && !channelEntries_.empty()) {
    view_.SetSelection(ids::kChannel, 0);
    values.channelText = channelEntries_.front();
  }
  return values;
}

// Works on a snapshot of the controls and shows it again at the end. Choosing infrastructure
// resets a Long preamble to Auto, and a return to ad hoc does not bring Long back. The power
// choice is disabled in ad hoc but keeps its value.
void CSysConfigPage::ApplyNetworkTypeRule() {
  SysConfigValues values = TakeValues();
  const bool infrastructure = values.networkType == kInfrastructurePosition;
  for (int id : {ids::kCam, ids::kPsm, ids::kCamOnAcPower}) controls_.SetEnabled(id, infrastructure);
  for (int id : {ids::kChannel, ids::kChannelLabel}) controls_.SetVisible(id, !infrastructure);
  for (int id : {ids::kPreamble, ids::kPreambleLabel}) controls_.SetEnabled(id, !infrastructure);
  if (infrastructure) values.preamblePosition = static_cast<int>(PreamblePosition::Auto);
  // Start also gets here, so a handler set before Start learns the initial type. It runs before
  // ShowValues, which then writes the earlier snapshot to the controls.
  if (networkTypeHandler_) networkTypeHandler_(infrastructure ? 1 : 0);
  view_.ShowValues(values);
}

void CSysConfigPage::OnUseRtsClicked() {
  ApplyRtsRule(controls_.IsChecked(ids::kUseRts));
}

void CSysConfigPage::OnUseFragClicked() {
  ApplyFragRule(controls_.IsChecked(ids::kUseFrag));
}

void CSysConfigPage::ApplyRtsRule(bool inForce) {
  ApplyThresholdRule(inForce, ids::kRtsSlider, ids::kRtsEdit, static_cast<int>(profiles::kRtsThresholdMax));
}

void CSysConfigPage::ApplyFragRule(bool inForce) {
  ApplyThresholdRule(inForce, ids::kFragSlider, ids::kFragEdit, static_cast<int>(profiles::kFragThresholdMax));
}

void CSysConfigPage::ApplyThresholdRule(bool inForce, int sliderId, int editId, int offValue) {
  controls_.SetEnabled(sliderId, inForce);
  controls_.SetEnabled(editId, inForce);
  // Switching a threshold off replaces its number with the maximum, so switching it on again
  // starts from there and not from the number entered before.
  if (!inForce) view_.ShowThreshold(sliderId, editId, offValue);
}

}  // namespace tessaly::editor
