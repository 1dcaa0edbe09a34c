/*
 * Ties the statistics controls to their logic object, which polls the driver only between
 * OnActivate and OnDeactivate.
 */
#pragma once
// The "Statistics" page window over CStatisticPage.
#include <memory>

#include "platform/ui/qt_control_view.h"
#include "platform/ui/sheet_page.h"
#include "status/statistic_page.h"

namespace tessaly::ui {

class StatisticPageWidget final : public SheetPage {
 public:
  StatisticPageWidget(driver::OidChannel& channel, platform::TimerService& timers, resources::Language language,
                      QWidget* parent = nullptr);

  QString Caption() const override;
  void OnActivate() override { logic_->OnActivate(); }
  void OnDeactivate() override { logic_->OnDeactivate(); }
  status::CStatisticPage& Logic() { return *logic_; }

 private:
  void BuildControls();

  resources::Language language_;
  // The logic object keeps a reference to this view, so it stays declared ahead of logic_ and is
  // destroyed after it.
  QtControlView view_;
  std::unique_ptr<status::CStatisticPage> logic_;
};

}  // namespace tessaly::ui
