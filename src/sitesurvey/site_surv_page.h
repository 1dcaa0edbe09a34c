#pragma once
// The logic of the "Site Survey" page: the networks of the last scan, Rescan,
// Connect and Add to Profile, the link line, and every 2 seconds the tick
// that refreshes the list after a scan and keeps the card on the network the
// user chose (by SSID or by BSSID). It reads the card through queries only;
// every change goes through the connection command queue.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dot1x/supplicant_session.h"
#include "driver/card_state.h"
#include "driver/oid_catalog.h"
#include "driver/oid_channel.h"
#include "editor/profile_adder.h"
#include "editor/security_dialog.h"
#include "platform/control_view.h"
#include "platform/registry.h"
#include "platform/timer_service.h"
#include "profiles/connect_request.h"
#include "resources/string_table.h"
#include "scanlist/survey_rows.h"
#include "sitesurvey/survey_connect.h"

namespace tessaly::sitesurvey {

namespace survey_ids {
inline constexpr int kList = 1002;
inline constexpr int kRescan = 1003;
inline constexpr int kConnect = 1004;
inline constexpr int kAddToProfile = 1005;
inline constexpr int kStatus = 1086;
}  // namespace survey_ids

inline constexpr int kSurveyColumnCount = 7;
// Each column's width is the list's width / 10 times its factor (in tenths).
inline constexpr std::array<int, kSurveyColumnCount> kColumnWidthTenths = {23, 22, 8, 7, 13, 13, 16};
inline constexpr std::array<resources::StringId, kSurveyColumnCount> kColumnHeaders = {
    resources::str::kColumnSsid,       resources::str::kColumnBssid,      resources::str::kColumnSignal,
    resources::str::kChannelText,      resources::str::kColumnEncryption, resources::str::kColumnAuthentication,
    resources::str::kColumnNetworkType};
std::array<int, kSurveyColumnCount> ColumnWidths(int listWidthPixels);

// The list control as the page logic sees it.
class SurveyListView {
 public:
  virtual ~SurveyListView() = default;
  // Deletes every row and inserts these, in order.
  virtual void SetRows(const std::vector<scanlist::BssRow>& rows) = 0;
  // The connected icon on `row` (none: on no row); every row is redrawn.
  virtual void SetConnectedRow(std::optional<std::size_t> row) = 0;
  virtual std::optional<std::size_t> FocusedRow() const = 0;
};

// The connection command queue as the page uses it: each call enqueues one
// command and runs the queue when it answers that it holds only that one.
class SurveyCommands {
 public:
  virtual ~SurveyCommands() = default;
  virtual void RequestScan() = 0;
  virtual void JoinSsid(const driver::SsidRecord& ssid) = 0;
  virtual void JoinBssid(const Bssid& bssid) = 0;
  virtual void Activate(std::unique_ptr<profiles::ConnectRequest> request) = 0;
};

// Message boxes and the hidden SSID dialog.
class SurveyPrompts {
 public:
  virtual ~SurveyPrompts() = default;
  // A message box with an OK button.
  virtual void ShowMessage(const std::string& text) = 0;
  // The same with a warning icon: something the user tried has failed.
  virtual void ShowWarning(const std::string& text) = 0;
  // The hidden SSID dialog: the SSID entered (1 to 32 bytes), none on Cancel.
  virtual std::optional<std::string> AskHiddenSsid() = 0;
};

// The sheet's Profile page as this page reaches it.
class ProfilePageLink {
 public:
  virtual ~ProfilePageLink() = default;
  // The page's Add, or nullptr while the sheet has no Profile page.
  virtual editor::ProfileAdder* Adder() = 0;
  // The page's current profile name (empty: none).
  virtual std::string CurrentProfileName() = 0;
  // Makes the Profile page the sheet's active page.
  virtual void ShowProfilePage() = 0;
};

struct SurveyPageServices {
  platform::ControlView& controls;  // status line and buttons by id
  SurveyListView& list;
  driver::OidChannel& channel;
  const driver::CardState& card;
  platform::Registry& registry;
  platform::TimerService& timers;
  SurveyCommands& commands;
  SurveyPrompts& prompts;
  editor::SecurityDialogRunner& securityDialog;
  ProfilePageLink& profilePage;
  // Whether the supplicant library has found the card.
  std::function<bool()> supplicantAvailable;
  // Clears the profile list's "a profile was activated" flag (Connect).
  std::function<void()> clearProfileActivated;
  resources::Language language = resources::Language::English;
  // The supplicant's latest word on the latest authentication (the tray's
  // poll asks it); empty: never heard, as without a supplicant.
  std::function<dot1x::AuthenticationReport()> authenticationReport;
};

class CSiteSurvPage {
 public:
  static constexpr std::chrono::milliseconds kTickPeriod{2000};
  static constexpr std::int32_t kScanEveryTicks = 30;
  static constexpr std::int32_t kRejoinEveryTicks = 5;
  static constexpr std::size_t kMaxStoredSsidBytes = 128;
  // After Connect the card needs a while to associate and authenticate: the
  // line says "Connecting" for up to this many ticks of no link (10 s, as
  // long as the command line waits), and the link is looked at this often so
  // the line changes as soon as the connect ends.
  static constexpr std::int32_t kConnectWaitTicks = 5;
  static constexpr std::chrono::milliseconds kConnectWatchPeriod{250};

  explicit CSiteSurvPage(SurveyPageServices services);
  ~CSiteSurvPage();
  CSiteSurvPage(const CSiteSurvPage&) = delete;
  CSiteSurvPage& operator=(const CSiteSurvPage&) = delete;

  // Start-up: the target SSID from the adapter key, button texts, the timer.
  void OnInitPage();
  void OnRescan();
  // A scan asked for elsewhere (the radio switch): the list is refilled once
  // the card has finished it.
  void RefillAfterScan();
  // Connect, and a double click on the list.
  void OnConnect();
  void OnAddToProfile();
  // List item changed.
  void OnItemChanged() { UpdateButtons(); }
  // Timer 1: the tick, then the buttons.
  void OnTimer();
  // Neither SSID nor BSSID is kept any more.
  void ForgetTracking();

  // For tests and the window.
  Tracking tracking() const { return tracking_; }
  const driver::SsidRecord& targetSsid() const { return targetSsid_; }
  const Bssid& targetBssid() const { return targetBssid_; }
  std::int32_t disconnectedTicks() const { return disconnectedTicks_; }
  bool rescanPending() const { return rescanPending_; }
  bool Connecting() const { return connectTicksLeft_ > 0; }
  // The network refused the credentials of the last Connect, and the link
  // has not come up since.
  std::optional<dot1x::AuthenticationVerdict> rejection() const { return rejection_; }
  std::size_t RowCount() const { return rows_.size(); }
  const scanlist::BssRow& Row(std::size_t index) const { return rows_[index]; }

 private:
  std::string Str(resources::StringId id) const { return resources::LoadString(id, services_.language); }
  bool ZeroConfigManagesCard() const;
  bool SupplicantAvailable() const;
  void Tick();
  void TickConnected();
  void TickDisconnected();
  void RefillList();
  void UpdateButtons();
  bool FocusedRowNeedsMissingSupplicant() const;
  std::optional<std::size_t> FocusedEntry();
  void Track(Tracking tracking);
  void StartConnectWatch();
  void EndConnectWatch();
  // The connect watch: the status line and the connected row, no commands.
  void OnConnectWatch();
  std::string ConnectedText(const driver::SsidRecord& ssid) const;
  // "Disconnected", with the reason when the network refused the credentials.
  std::string DisconnectedText() const;
  // Whether the authentication of the last Connect has just been refused:
  // true once, when the supplicant says so.
  bool TakeRejection();
  // The connect is over: the reason on the status line and in a message.
  void ReportRejection();
  // The SSID the user joined a hidden network with, else the one the hidden
  // SSID dialog asks for now; none when the user cancels.
  std::optional<std::string> HiddenSsidToAdd(const Bssid& bssid);

  SurveyPageServices services_;
  std::vector<std::uint8_t> bssCopy_;
  std::vector<Bytes> entries_;  // into bssCopy_, one per row
  std::vector<scanlist::BssRow> rows_;
  std::vector<Bssid> rowBssids_;
  bool rescanPending_ = false;
  driver::SsidRecord targetSsid_;
  Bssid targetBssid_{};
  Tracking tracking_ = Tracking::None;
  // The SSIDs hidden networks were joined with, by access point.
  std::map<Bssid, std::string> namedHiddenSsids_;
  std::int32_t disconnectedTicks_ = 0;
  bool connectEnabled_ = false;
  platform::TimerId timerId_ = 0;
  std::int32_t connectTicksLeft_ = 0;
  platform::TimerId connectWatchId_ = 0;
  // The authentications counted before the last Connect: a verdict of a
  // later one answers it. None once it is answered or the link came up.
  std::optional<std::uint64_t> connectAuthentication_;
  std::string connectName_;  // the network of the last Connect, as the user knows it
  std::optional<dot1x::AuthenticationVerdict> rejection_;
};

}  // namespace tessaly::sitesurvey
