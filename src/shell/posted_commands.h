#pragma once
// Commands other programs post to the utility's hidden main window, which
// they find by its title. The installer uses them to close a running utility
// before it removes the program: first its own close command, then a quit
// command. Each arrives through the window's mailbox and is acted on here,
// on the user-interface thread, as the window's command handler would.
#include <chrono>
#include <cstdint>
#include <string_view>

#include "platform/timer_service.h"

namespace tessaly::shell {

class TrayController;

// The main window's title; the installer looks for this one unless its
// settings name another.
inline constexpr std::string_view kMainWindowTitle = "Wireless LAN Monitor Utility";

// The installer's close command, and the quit command it posts by default.
inline constexpr std::uint32_t kInstallerCloseCommand = 2022;
inline constexpr std::uint32_t kQuitCommand = 18;

// Posted by a second start of the utility: the running copy brings its main
// sheet to the front (or says why it has none) instead of staying hidden.
inline constexpr std::uint32_t kShowSheetCommand = 2023;

// How often a close that came in while the controller was busy is tried again.
inline constexpr std::chrono::milliseconds kCloseRetryPeriod{500};

enum class PostedAction {
  kIgnore,       // not a command of this window
  kClose,        // end the utility, once the controller's modal step is over
  kMenuCommand,  // one of the tray menu's commands, as if chosen there
  kShowSheet,    // open or raise the main sheet
};

PostedAction ActionOfPostedCommand(std::uint32_t command);

class PostedCommandHandler {
 public:
  PostedCommandHandler(TrayController& controller, platform::TimerService& timers)
      : controller_(controller), timers_(timers) {}
  ~PostedCommandHandler();
  PostedCommandHandler(const PostedCommandHandler&) = delete;
  PostedCommandHandler& operator=(const PostedCommandHandler&) = delete;

  void OnPostedCommand(std::uint32_t command);
  // A close is waiting for the controller's modal step to end.
  bool ClosePending() const { return retryTimer_ != 0; }

 private:
  void Close();

  TrayController& controller_;
  platform::TimerService& timers_;
  platform::TimerId retryTimer_ = 0;
  bool closed_ = false;
};

}  // namespace tessaly::shell
