/*
 * Joins the page's Qt controls to its logic object: the sheet's activation calls go straight
 * through to logic_, which is given view_ to reach the controls.
 */
#pragma once
// The "About" page window over CAboutPage.
#include <memory>

#include "platform/ui/qt_control_view.h"
#include "platform/ui/sheet_page.h"
#include "status/about_page.h"

namespace tessaly::ui {

class AboutPageWidget final : public SheetPage {
 public:
  AboutPageWidget(driver::OidChannel& channel, const driver::CardState& card, platform::TimerService& timers,
                  status::NetInterfaceSource& interfaces, resources::Language language, QWidget* parent = nullptr);

  QString Caption() const override;
  void OnActivate() override { logic_->OnActivate(); }
  void OnDeactivate() override { logic_->OnDeactivate(); }
  status::CAboutPage& Logic() { return *logic_; }

 private:
  void BuildControls();

  resources::Language language_;
  // Declared before logic_, so it is built first and destroyed after it.
  QtControlView view_;
  std::unique_ptr<status::CAboutPage> logic_;
};

}  // namespace tessaly::ui
