#pragma once
// The logic of the profile editor's "Configuration" page: its texts and
// lists, the SSIDs and channels it offers, and the rules that follow the
// network type (power saving only in infrastructure, channel and preamble
// only in ad hoc) and the two threshold boxes (a threshold not in force
// shows its off value). The window shows and reads the values; the editor's
// OK routine checks and stores them.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "driver/card_state.h"
#include "editor/sys_config.h"
#include "platform/control_view.h"
#include "resources/string_table.h"

namespace tessaly::editor {

// The page's window beyond the common controls: its lists and its values.
class SysConfigPageView {
 public:
  virtual ~SysConfigPageView() = default;
  virtual void SetItems(int listId, const std::vector<std::string>& items) = 0;
  // A position the list does not hold selects nothing.
  virtual void SetSelection(int listId, int position) = 0;
  // The controls' values; the channel text is the selected entry.
  virtual SysConfigValues ReadValues() const = 0;
  virtual void ShowValues(const SysConfigValues& values) = 0;
  // A slider and its numeric box both show `value`.
  virtual void ShowThreshold(int sliderId, int editId, int value) = 0;
};

class CSysConfigPage {
 public:
  static constexpr resources::StringId kCaptionString = resources::str::kConfigurationCaption;

  CSysConfigPage(platform::ControlView& controls, SysConfigPageView& view, const driver::CardState& card,
                 resources::Language language);
  CSysConfigPage(const CSysConfigPage&) = delete;
  CSysConfigPage& operator=(const CSysConfigPage&) = delete;

  // Initialisation with the editor's values: lists, texts, values, rules.
  void Start(const SysConfigValues& values);
  // The controls' values; an infrastructure profile takes the first channel.
  SysConfigValues TakeValues();
  void OnNetworkTypeChanged() { ApplyNetworkTypeRule(); }
  void OnUseRtsClicked();
  void OnUseFragClicked();
  // Told on every change of the network type (the security page follows it).
  void SetNetworkTypeHandler(std::function<void(std::uint32_t)> handler) { networkTypeHandler_ = std::move(handler); }

 private:
  void ShowTexts();
  void FillLists(const std::string& currentSsid);
  void ApplyNetworkTypeRule();
  void ApplyRtsRule(bool inForce);
  void ApplyFragRule(bool inForce);
  void ApplyThresholdRule(bool inForce, int sliderId, int editId, int offValue);

  platform::ControlView& controls_;
  SysConfigPageView& view_;
  const driver::CardState& card_;
  resources::Language language_;
  std::vector<std::string> channelEntries_;
  std::function<void(std::uint32_t)> networkTypeHandler_;
};

}  // namespace tessaly::editor
