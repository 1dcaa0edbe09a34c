#pragma once
// The "Link Status" page window: the controls of CLinkStatusPage laid out,
// the logic driven by page activation.
#include <memory>

#include "platform/ui/qt_control_view.h"
#include "platform/ui/sheet_page.h"
#include "status/link_status_page.h"

namespace tessaly::ui {

class LinkStatusPageWidget final : public SheetPage {
 public:
  LinkStatusPageWidget(driver::OidChannel& channel, const driver::CardState& card, platform::TimerService& timers,
                       resources::Language language, QWidget* parent = nullptr);

  QString Caption() const override;
  void OnActivate() override { logic_->OnActivate(); }
  void OnDeactivate() override { logic_->OnDeactivate(); }
  status::CLinkStatusPage& Logic() { return *logic_; }

 private:
  void BuildControls();

  resources::Language language_;
  QtControlView view_;
  std::unique_ptr<status::CLinkStatusPage> logic_;
};

}  // namespace tessaly::ui
