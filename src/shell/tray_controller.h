#pragma once
// The tray controller: the program's hidden main window without the window.
// It owns the tray icon and its menus, the 2-second poll that follows the
// card and the link, the start-up of a newly found card, the opening of the
// main sheet and the clean-up at exit. Windows (icon, menus, message boxes,
// the sheet) are reached through TrayView, so all of this runs on a manual
// clock and a fake card in tests.
//
// Everything runs on one thread. The busy flag keeps the poll and the tray
// commands out while one of the controller's own modal steps (card choice,
// the card-not-ready message, the middle of card start-up) runs a nested
// message loop.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "driver/adapter_discovery.h"
#include "driver/card_queries.h"
#include "driver/card_state.h"
#include "driver/oid_channel.h"
#include "platform/registry.h"
#include "platform/timer_service.h"
#include "resources/string_table.h"
#include "shell/ap_mode.h"
#include "shell/command_queue.h"
#include "shell/link_notices.h"
#include "shell/process_starter.h"
#include "shell/wep_error_check.h"
#include "shell/zero_config.h"

namespace tessaly::profiles {
class ConfigurationActivation;
enum class ActivationResult;
}  // namespace tessaly::profiles

namespace tessaly::shell {

// ---------------------------------------------------------------------------
// Identifiers and pure rules

inline constexpr int kTrayIconId = 161;

// What the user did with the mouse on the tray icon, as the window reports it.
enum class TrayMouseEvent { kLeftDoubleClick, kRightButtonDown };

// The controller's timers as its poll knows them.
inline constexpr int kPollTimer = 1;
inline constexpr int kScanFetchTimer = 2;
inline constexpr int kWepCheckTimer = 3;
inline constexpr std::chrono::milliseconds kPollPeriod{2000};

// While the link is down: a scan every 30 ticks, a re-activation every 5.
inline constexpr std::int32_t kScanEveryTicks = 30;
inline constexpr std::int32_t kReactivateEveryTicks = 5;

inline constexpr std::size_t kMaxTooltipCharacters = 127;

enum class TrayState { kGood, kNormal, kWeak, kDisconnected, kNotExist, kWepError };

struct TrayLook {
  int iconId;
  resources::StringId tooltipString;
};

TrayLook LookOf(TrayState state);

// Link up: WEP error wins; then Good above 70 %, Normal above 40 %, else Weak.
TrayState TrayStateOfSignal(int signalPercent, bool wepError);

// `format` with `ssid` put in place of its first "%s", as plain text (a "%"
// in the SSID stays a "%"), cut to 127 characters without splitting one.
std::string BuildTooltip(std::string_view format, std::string_view ssid);

// The longest start of `text` with at most `maxCharacters` UTF-8 characters.
std::string CutToCharacters(std::string_view text, std::size_t maxCharacters);

// The tray menu for the rights, who manages the card, the system and the
// access-point capability.
int ChooseTrayMenu(bool isAdministrator, std::int32_t zeroConfigState, std::int32_t osVersionCode, bool apCapable);

// The warning shown at card start when the driver reports an internal error
// code (non-zero).
std::string InternalErrorMessage(std::uint32_t code, resources::Language language);

// ---------------------------------------------------------------------------
// What the controller needs from the windowing side

enum class MessageIcon { kNone, kError };
enum class NotificationIcon { kInformation, kWarning };

class TrayView {
 public:
  virtual ~TrayView() = default;

  // The tray icon (identifier 161) with one of the tray states' icons and a
  // tooltip of up to two lines. False when the tray refused.
  virtual bool AddTrayIcon(int iconId, const std::string& tooltip) = 0;
  virtual bool ModifyTrayIcon(int iconId, const std::string& tooltip) = 0;
  virtual bool RemoveTrayIcon() = 0;
  // Shows the first pop-up of menu `menuId` at the mouse position, the
  // window brought to the foreground first; the choice comes back through
  // TrayController::OnMenuCommand.
  virtual void ShowTrayMenu(int menuId) = 0;
  // A modal message box with an OK button only.
  virtual void ShowMessage(const std::string& text, MessageIcon icon) = 0;
  // A desktop notification from the tray icon; it waits for nobody.
  virtual void ShowNotification(const std::string& title, const std::string& text, NotificationIcon icon) = 0;

  // The main sheet: modeless, page 0 selected, caption str::kMainSheetCaption, its
  // height cut to 10 pixels below its OK button. Creating replaces a sheet
  // object whose window was closed.
  virtual bool MainSheetWindowExists() const = 0;
  virtual void CreateMainSheet() = 0;
  virtual void RaiseMainSheet() = 0;
  // Ends an open profile editor with the cancel result, destroys the window
  // and forgets the sheet. Does nothing when there is no sheet.
  virtual void CloseMainSheet() = 0;
  virtual void UpdateMainSheet() = 0;
  virtual void SetMainSheetIcon(int iconId) = 0;

  // Ends the hidden dialog (and with it the program) with the OK result.
  virtual void EndDialog() = 0;
};

// Finding the card: true with CardState filled (device path, adapter key,
// instance identifier, USB flag). `busy` is told around a modal choice.
class CardFinder {
 public:
  virtual ~CardFinder() = default;
  virtual bool DiscoverAdapter(driver::CardState& card, const std::function<void(bool busy)>& busy) = 0;
};

// Adapter discovery over the device tree.
class DeviceTreeCardFinder final : public CardFinder {
 public:
  explicit DeviceTreeCardFinder(driver::AdapterDiscovery& discovery) : discovery_(discovery) {}
  bool DiscoverAdapter(driver::CardState& card, const std::function<void(bool busy)>& busy) override;

 private:
  driver::AdapterDiscovery& discovery_;
};

struct TrayServices {
  TrayView& view;
  platform::TimerService& timers;
  driver::OidChannel& channel;
  driver::CardState& card;
  platform::Registry& registry;
  CommandQueue& queue;
  WepErrorCheck& wepCheck;
  profiles::ConfigurationActivation& activation;
  SupplicantContexts& supplicant;
  ZeroConfigService& zeroConfigService;
  ProcessStarter& processStarter;
  CardFinder& finder;
  driver::SystemProbe& system;
  driver::RightsProbe& rights;
  // Where this program lives: the access-point programs are looked for here.
  std::filesystem::path programDirectory;
  resources::Language language = resources::Language::English;
  // The lock other programs hold while they send an activation
  // (ActivationLockFile); empty when no other program shares the card.
  std::filesystem::path activationLock{};
};

class TrayController {
 public:
  explicit TrayController(TrayServices services);
  ~TrayController();
  TrayController(const TrayController&) = delete;
  TrayController& operator=(const TrayController&) = delete;

  // Cleared by the "-S" switch: the sheet is not opened after start-up.
  void SetOpenSheetAfterStartup(bool open) { openSheetAfterStartup_ = open; }

  // Dialog initialisation: probes, supplicant, discovery and card start,
  // the poll timer and the tray icon.
  void Initialise();
  // The tray icon's callback: a double click opens the sheet, the right
  // button the menu.
  void OnTrayCallback(TrayMouseEvent event);
  void OnMenuCommand(int command);
  // The poll, for timer 1, 2 or 3.
  void OnTimer(int timerId);

  void SetTrayState(TrayState state);
  void OpenMainSheet();
  void StartCard(bool openSheet);
  // Menu command 32776 (also the first half of the access-point switch).
  void Exit();
  // The window's destruction at exit: contexts, queue, retries, buffers.
  // Safe to call more than once; the destructor calls it.
  void Destroy();

  // The user's switch for the desktop notifications (menu command 32790
  // turns it over).
  bool NotificationsShown() { return NotificationsEnabled(registry_); }

  bool CardPresent() const { return cardPresent_; }
  bool Busy() const { return busy_; }
  bool TrayIconAdded() const { return trayIconAdded_; }
  std::int32_t TickCount() const { return tickCount_; }
  bool PollTimerRunning() const { return pollTimerId_ != 0; }
  ZeroConfigSwitch& ZeroConfig() { return zeroConfig_; }
  ApModeSwitch& ApMode() { return apMode_; }

 private:
  bool Discover();
  void StartPollTimer();
  void StopPollTimer();
  void ShowTrayMenu();
  void RequestScan() { queue_.RequestScan(); }
  void EnqueueLastActivation(bool clearAdapterSettings);
  // The link-down re-send of our last activation. It waits while another
  // program sends one, and stops once another program's activation is the
  // one in force: the card keeps that configuration, not ours.
  void ResendLastActivation();
  // Tells the user, once until an activation goes out again, that the
  // configuration in force could not be sent for its unrevealable secrets.
  void ReportActivation(profiles::ActivationResult result);
  // The tray state with the SSID the card reported (empty when its query
  // failed).
  void ShowTrayState(TrayState state, const std::optional<std::string>& ssid);
  void LinkDownTick(const driver::PollAnswers& answers);
  void LinkUp(int timerId, const driver::PollAnswers& answers);
  // The desktop notification for what this poll saw, if any is due.
  void NotifyLink(bool linkUp, dot1x::AuthenticationVerdict verdict);
  // Another program (tessalyctl) configured the card since our last
  // activation: its static WEP keys are watched as ours would be.
  void FollowForeignActivation();

  TrayView& view_;
  platform::TimerService& timers_;
  driver::OidChannel& channel_;
  driver::CardQueries queries_;
  driver::CardState& card_;
  platform::Registry& registry_;
  CommandQueue& queue_;
  WepErrorCheck& wepCheck_;
  profiles::ConfigurationActivation& activation_;
  SupplicantContexts& supplicant_;
  CardFinder& finder_;
  driver::SystemProbe& system_;
  driver::RightsProbe& rights_;
  resources::Language language_;
  std::filesystem::path activationLock_;
  ZeroConfigSwitch zeroConfig_;
  ApModeSwitch apMode_;

  bool cardPresent_ = false;
  bool busy_ = false;
  bool trayIconAdded_ = false;
  bool openSheetAfterStartup_ = true;
  std::int32_t tickCount_ = 0;
  // The last tick saw the link up (or had no answer): the next asks for the
  // signal together with the link.
  bool signalExpected_ = true;
  platform::TimerId pollTimerId_ = 0;
  // Timer 2 fired while busy: its scan result is fetched by the next poll.
  bool scanFetchMissed_ = false;
  bool secretsMessageShown_ = false;
  // The other program's activation already followed.
  std::string followedActivationToken_;
  LinkNoticeRule linkNotices_;
  // The queue's activation count as last seen, ours included: a higher one
  // is a new activation made through the sheet.
  std::uint64_t knownActivations_ = 0;
  std::string shownSsid_;  // of the latest tooltip
  // What the tray was last given with success; none when unknown.
  struct ShownLook {
    TrayState state;
    std::string ssid;
  };
  std::optional<ShownLook> lookOnTray_;
  std::string linkedSsid_;  // of the latest poll with the link up
  bool destroyed_ = false;
};

}  // namespace tessaly::shell
