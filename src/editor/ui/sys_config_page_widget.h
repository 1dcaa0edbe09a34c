#pragma once
// The profile editor's "Configuration" page window over CSysConfigPage:
// name, SSID, network type, ad hoc channel, preamble, power saving,
// transmit power and the two thresholds with their slider and numeric box.
#include <QWidget>
#include <functional>

#include "driver/card_state.h"
#include "editor/sys_config_page.h"
#include "platform/ui/qt_control_view.h"
#include "resources/string_table.h"

namespace tessaly::ui {

class SysConfigPageWidget final : public QWidget, private editor::SysConfigPageView {
 public:
  SysConfigPageWidget(const driver::CardState& card, resources::Language language, QWidget* parent = nullptr);

  QString Caption() const;
  // Initialisation with the editor's values: lists, pairs, texts, rules.
  void Start(const editor::SysConfigValues& values) { page_.Start(values); }
  // The controls' values; an infrastructure profile takes the first channel.
  editor::SysConfigValues TakeValues() { return page_.TakeValues(); }
  // Told on every change of the network type (the security page follows it).
  void SetNetworkTypeHandler(std::function<void(std::uint32_t)> handler) {
    page_.SetNetworkTypeHandler(std::move(handler));
  }

 private:
  void BuildControls();
  void PairThresholdBoxes();

  // editor::SysConfigPageView
  void SetItems(int listId, const std::vector<std::string>& items) override;
  void SetSelection(int listId, int position) override;
  editor::SysConfigValues ReadValues() const override;
  void ShowValues(const editor::SysConfigValues& values) override;
  void ShowThreshold(int sliderId, int editId, int value) override;

  resources::Language language_;
  QtControlView controls_;
  editor::CSysConfigPage page_;
};

}  // namespace tessaly::ui
