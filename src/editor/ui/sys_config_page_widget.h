#pragma once
// The profile editor's "Configuration" page (SysConfigPageWidget): name, SSID,
// network type, ad hoc channel, preamble, power saving, transmit power and
// the two thresholds with their slider and numeric box. It shows the values
// it is started with and hands back what the controls hold; the editor's
// OK routine checks and stores them.
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>
#include <functional>

#include "driver/card_state.h"
#include "editor/sys_config.h"
#include "profiles/ui/threshold_controls.h"
#include "resources/string_table.h"

namespace tessaly::ui {

class SysConfigPageWidget final : public QWidget {
 public:
  static constexpr resources::StringId kCaptionString = resources::str::kConfigurationCaption;

  SysConfigPageWidget(const driver::CardState& card, resources::Language language, QWidget* parent = nullptr);

  QString Caption() const;
  // Initialisation with the editor's values: lists, pairs, texts, rules.
  void Start(const editor::SysConfigValues& values);
  // The controls' values; an infrastructure profile takes the first channel.
  editor::SysConfigValues TakeValues();
  // Told on every change of the network type (the security page follows it).
  void SetNetworkTypeHandler(std::function<void(std::uint32_t)> handler) { networkTypeHandler_ = std::move(handler); }

 private:
  void BuildControls();
  void ShowValues(const editor::SysConfigValues& values);
  void ApplyNetworkTypeRule();
  void ApplyThresholdRule(bool inForce, ThresholdSliderBar* slider, NumericEditBox* edit, int offValue);

  const driver::CardState& card_;
  resources::Language language_;
  std::function<void(std::uint32_t)> networkTypeHandler_;
  editor::SysConfigValues values_;
};

}  // namespace tessaly::ui
