#include "shell/posted_commands.h"

#include "resources/tray_menus.h"
#include "shell/tray_controller.h"

namespace tessaly::shell {

PostedAction ActionOfPostedCommand(std::uint32_t command) {
  switch (command) {
    case kInstallerCloseCommand:
    case kQuitCommand:
      return PostedAction::kClose;
    case resources::kCommandLaunch:
    case resources::kCommandExit:
    case resources::kCommandUseZeroConfig:
    case resources::kCommandUseThisUtility:
    case resources::kCommandSwitchToAp:
      return PostedAction::kMenuCommand;
    case kShowSheetCommand:
      return PostedAction::kShowSheet;
    default:
      return PostedAction::kIgnore;
  }
}

PostedCommandHandler::~PostedCommandHandler() {
  timers_.Stop(retryTimer_);
}

void PostedCommandHandler::OnPostedCommand(std::uint32_t command) {
  switch (ActionOfPostedCommand(command)) {
    case PostedAction::kClose:
      Close();
      break;
    case PostedAction::kMenuCommand:
      if (!closed_) controller_.OnMenuCommand(static_cast<int>(command));
      break;
    case PostedAction::kShowSheet:
      if (!closed_) controller_.OpenMainSheet();
      break;
    case PostedAction::kIgnore:
      break;
  }
}

void PostedCommandHandler::Close() {
  // The installer posts two commands; the second finds the utility ending.
  if (closed_ || retryTimer_ != 0) return;
  if (!controller_.Busy()) {
    closed_ = true;
    controller_.Exit();
    return;
  }
  // A modal step of the controller (card choice, a message) is open: ending
  // under it would leave that step half done, so wait for it to finish.
  retryTimer_ = timers_.Start(kCloseRetryPeriod, [this](platform::TimerId) {
    if (controller_.Busy()) return;
    timers_.Stop(retryTimer_);
    retryTimer_ = 0;
    Close();
  });
}

}  // namespace tessaly::shell
