/*
 * Runs the survey page: it lists scanned networks, shows the link state and turns the focused row
 * into a connect request or a profile. On each timer call Tick refills the rows once a wanted scan
 * is done, checks the link and rejoins the tracked network if needed; UpdateButtons then follows.
 * OnConnect stores the target and hands over the request, and a second timer watches for the link
 * or a credential rejection. rows_, entries_ and rowBssids_ are filled together and share one
 * index, which holds only until the next refill.
 */
#include "sitesurvey/site_surv_page.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dot1x/rejection_texts.h"
#include "platform/byte_order.h"
#include "resources/dialog_texts.h"
#include "scanlist/bss_list.h"

namespace tessaly::sitesurvey {

namespace {

namespace str = resources::str;

constexpr const char* kSsidValue = "SSID";

// Two texts joined as the link line joins them.
std::string Joined(const std::string& first, const std::string& second) {
  return first + " <--> " + second;
}

// A record as the driver reports it, its length bounded by the field.
driver::SsidRecord BoundedSsid(Bytes record) {
  driver::SsidRecord ssid = driver::DecodeSsid(record);
  // The length is a raw number from the driver, so it is capped before the record is compared or
  // turned into text.
  ssid.length = std::min<std::uint32_t>(ssid.length, driver::kMaxSsidLength);
  return ssid;
}

bool SameSsidRecord(const driver::SsidRecord& a, const driver::SsidRecord& b) {
  return a.length == b.length && a.bytes == b.bytes;
}

// Secrets of the dialog's answer do not outlive the request built from them.
void Wipe(std::string& secret) {
  // Overwriting has to come first: after clear() the range is empty and the fill would touch
  // nothing.
  std::fill(secret.begin(), secret.end(), '\0');
  secret.clear();
}

void WipeSecrets(editor::SecurityDialogResult& result) {
  Wipe(result.values.wpaPsk);
  Wipe(result.values.leapPassword);
  Wipe(result.values.password);
  Wipe(result.values.tunnelPassword);
  for (auto& key : result.keyBytes) std::fill(key.begin(), key.end(), 0);
}

}  // namespace

std::array<int, kSurveyColumnCount> ColumnWidths(int listWidthPixels) {
  std::array<int, kSurveyColumnCount> widths{};
  // Both divisions round down, so the columns may add up to slightly less than the list. At 505
  // pixels a tenth is 50, and a weight of 15 gives 50 * 15 / 10 = 75 pixels.
  const int tenth = listWidthPixels / 10;
  for (std::size_t i = 0; i < widths.size(); ++i) widths[i] = tenth * kColumnWidthTenths[i] / 10;
  return widths;
}

CSiteSurvPage::CSiteSurvPage(SurveyPageServices services) : services_(std::move(services)) {}

CSiteSurvPage::~CSiteSurvPage() {
  // Both timer callbacks capture this page, so neither timer may outlive it.
  if (timerId_ != 0) services_.timers.Stop(timerId_);
  EndConnectWatch();
}

bool CSiteSurvPage::ZeroConfigManagesCard() const {
  return services_.card.zeroConfigState == driver::kZeroConfigManagesCard;
}

bool CSiteSurvPage::SupplicantAvailable() const {
  // The callback is optional; without it the supplicant counts as unavailable, which blocks the
  // rows that need one.
  return services_.supplicantAvailable && services_.supplicantAvailable();
}

void CSiteSurvPage::Track(Tracking tracking) {
  tracking_ = tracking;
}

void CSiteSurvPage::StartConnectWatch() {
  // A second connect during the wait restarts the count here and does not leave two watch timers
  // running.
  EndConnectWatch();
  connectTicksLeft_ = kConnectWaitTicks;
  connectWatchId_ = services_.timers.Start(kConnectWatchPeriod, [this](platform::TimerId) { OnConnectWatch(); });
}

void CSiteSurvPage::EndConnectWatch() {
  // Cleared even when no timer runs, because TickDisconnected uses this count by itself to choose
  // between the connecting and the disconnected text.
  connectTicksLeft_ = 0;
  if (connectWatchId_ == 0) return;
  services_.timers.Stop(connectWatchId_);
  connectWatchId_ = 0;
}

void CSiteSurvPage::OnConnectWatch() {
  if (TakeRejection()) {
    ReportRejection();
    return;
  }
  std::array<std::uint8_t, 4> status{};
  // No answer and no link both mean waiting for the next call. The wait has its limit in
  // TickDisconnected, which counts the page's own ticks down.
  if (!services_.channel.Query(driver::OID_GEN_MEDIA_CONNECT_STATUS, status) ||
      ReadU32Le(status, 0) != driver::kMediaConnected) {
    return;
  }
  EndConnectWatch();
  Bssid bssid{};
  services_.channel.Query(driver::OID_802_11_BSSID, bssid);
  std::array<std::uint8_t, driver::kSsidRecordSize> ssidRecord{};
  services_.channel.Query(driver::OID_802_11_SSID, ssidRecord);
  services_.controls.SetText(survey_ids::kStatus, ConnectedText(BoundedSsid(ssidRecord)));
  const auto found = std::find(rowBssids_.begin(), rowBssids_.end(), bssid);
  if (found != rowBssids_.end()) {
    // The rows follow the order of rowBssids_, so the distance from its start is the row number.
    services_.list.SetConnectedRow(static_cast<std::size_t>(found - rowBssids_.begin()));
  }
}

std::string CSiteSurvPage::ConnectedText(const driver::SsidRecord& ssid) const {
  std::string text = Joined(Str(str::kConnected), driver::SsidText(ssid));
  // A link can be up although the WEP key is wrong, so the warning is added to the connected text.
  // WepErrorCheck maintains this flag.
  if (services_.card.wepError) text += " -- " + Str(str::kWepError);
  return text;
}

std::string CSiteSurvPage::DisconnectedText() const {
  std::string text = Str(str::kDisconnected);
  // The rejection stays set after its message was shown, so the status line keeps the reason until
  // a link, a new connect or ForgetTracking clears it.
  if (rejection_) {
    if (const auto texts = dot1x::RejectionTextsOf(*rejection_)) text += " -- " + Str(texts->brief);
  }
  return text;
}

bool CSiteSurvPage::TakeRejection() {
  if (!connectAuthentication_ || !services_.authenticationReport) return false;
  const dot1x::AuthenticationReport report = services_.authenticationReport();
  // Only an attempt numbered above the one noted at connect time counts. With 4 noted, a report
  // still at 4 belongs to an earlier attempt and is ignored; 5 with a verdict is this connect's
  // answer, and 5 without one means keep waiting.
  if (report.authentication <= *connectAuthentication_ || report.verdict == dot1x::AuthenticationVerdict::kNone) {
    return false;
  }
  // Reset before the verdict is judged, so one connect takes one answer and the two timers cannot
  // both report it.
  connectAuthentication_.reset();  // this connect has its answer
  if (!dot1x::IsCredentialRejection(report.verdict)) return false;
  rejection_ = report.verdict;
  return true;
}

void CSiteSurvPage::ReportRejection() {
  // Requires that TakeRejection has just returned true, since rejection_ is dereferenced below
  // without a test.
  EndConnectWatch();
  services_.controls.SetText(survey_ids::kStatus, DisconnectedText());
  // Modal: everything above is settled first, as the ticks go on meanwhile.
  services_.prompts.ShowWarning(dot1x::RejectionMessage(*rejection_, connectName_, services_.language));
}

void CSiteSurvPage::ForgetTracking() {
  Track(Tracking::None);
  // Another page activated something else: its answer is not this page's.
  connectAuthentication_.reset();
  rejection_.reset();
}

void CSiteSurvPage::OnInitPage() {
  // A profile in force names its own network; otherwise the network stored
  // as the configuration in force is the one to keep.
  const bool profileInForce =
      services_.profilePage.Adder() != nullptr && !services_.profilePage.CurrentProfileName().empty();
  if (!profileInForce) {
    const std::optional<std::string> stored =
        services_.registry.GetText(platform::RegRoot::LocalMachine, services_.card.adapterKeyPath, kSsidValue);
    if (stored) {
      // Tracking by name lets TickConnected move the card back if it is found on another network.
      Track(Tracking::BySsid);
      targetSsid_ = driver::SsidFromText(stored->substr(0, std::min(stored->size(), kMaxStoredSsidBytes)));
    }
  }
  // Makes the first tick that finds no scan pending fill the list; until then the buttons stay
  // grey.
  rescanPending_ = true;
  UpdateButtons();
  timerId_ = services_.timers.Start(kTickPeriod, [this](platform::TimerId) { OnTimer(); });
  services_.controls.SetText(survey_ids::kRescan, Str(str::kRescan));
  services_.controls.SetText(survey_ids::kConnect, Str(str::kConnect));
  services_.controls.SetText(survey_ids::kAddToProfile, Str(str::kAddToProfile));
  // RefillList fills this buffer but never resizes it, so it needs its full size before the first
  // tick.
  bssCopy_.assign(scanlist::kBssListBufferSize, 0);
}

void CSiteSurvPage::OnRescan() {
  services_.controls.SetEnabled(survey_ids::kRescan, false);
  services_.controls.SetEnabled(survey_ids::kConnect, false);
  services_.controls.SetEnabled(survey_ids::kAddToProfile, false);
  connectEnabled_ = false;
  services_.controls.SetText(survey_ids::kStatus, Str(str::kRescanning));
  // Makes Tick hold off until the scan is done and then rebuild the rows; UpdateButtons keeps the
  // buttons grey for as long as this is set.
  rescanPending_ = true;
  services_.commands.RequestScan();
}

void CSiteSurvPage::RefillAfterScan() {
  // Only marks the rows as stale. They are replaced on the next tick that finds no scan pending.
  rescanPending_ = true;
  UpdateButtons();
}

void CSiteSurvPage::OnTimer() {
  // Tick comes first so that the buttons reflect its refill; they are updated even when it
  // returned early.
  Tick();
  UpdateButtons();
}

void CSiteSurvPage::Tick() {
  if (rescanPending_) {
    // The whole tick is skipped while a scan runs, so the status line and the connect countdown
    // stand still as well.
    if (services_.card.scanPending) return;
    RefillList();
    rescanPending_ = false;
  }
  // Without tracking the ticks send no joins, which would otherwise compete with the service for
  // the card.
  if (ZeroConfigManagesCard()) Track(Tracking::None);

  // A status that cannot be read counts as no link: a card that is gone is
  // not connected to anything.
  std::array<std::uint8_t, 4> status{};
  const bool read = services_.channel.Query(driver::OID_GEN_MEDIA_CONNECT_STATUS, status);
  const bool connected = read && ReadU32Le(status, 0) == driver::kMediaConnected;
  if (!services_.card.radioOn) {
    EndConnectWatch();
    services_.controls.SetText(survey_ids::kStatus, Str(str::kRfOff));
    services_.list.SetConnectedRow(std::nullopt);
    return;
  }
  // A card that does not answer is joining nothing.
  if (!read) EndConnectWatch();
  if (connected) {
    TickConnected();
  } else {
    TickDisconnected();
    services_.list.SetConnectedRow(std::nullopt);
  }
}

void CSiteSurvPage::TickConnected() {
  EndConnectWatch();
  connectAuthentication_.reset();
  rejection_.reset();
  // Marks that there was a link, so the first tick without one scans at once.
  disconnectedTicks_ = -1;
  // Assumes the list is out of date until the link's access point is found in it below.
  rescanPending_ = true;
  Bssid bssid{};
  services_.channel.Query(driver::OID_802_11_BSSID, bssid);
  std::array<std::uint8_t, driver::kSsidRecordSize> ssidRecord{};
  services_.channel.Query(driver::OID_802_11_SSID, ssidRecord);
  const driver::SsidRecord ssid = BoundedSsid(ssidRecord);

  if (tracking_ == Tracking::BySsid) {
    // An empty name on either side gives nothing to compare, so a join is sent only when two known
    // names differ.
    if (ssid.length != 0 && targetSsid_.length != 0 && !SameSsidRecord(ssid, targetSsid_)) {
      services_.commands.JoinSsid(targetSsid_);
    }
  } else if (tracking_ == Tracking::ByBssid && bssid != targetBssid_) {
    // Sent on each connected tick for as long as the card sits on another access point than the
    // chosen one.
    services_.commands.JoinBssid(targetBssid_);
  }

  const std::string text = ConnectedText(ssid);

  std::optional<std::size_t> connectedRow;
  const auto found = std::find(rowBssids_.begin(), rowBssids_.end(), bssid);
  if (found != rowBssids_.end()) {
    connectedRow = static_cast<std::size_t>(found - rowBssids_.begin());
    // The list already covers the current link, so no scan is requested and the next tick keeps
    // the rows.
    rescanPending_ = false;
  }
  // The access point of the link is not in the list: a fresh scan.
  if (rescanPending_) services_.commands.RequestScan();
  services_.controls.SetText(survey_ids::kStatus, text);
  services_.list.SetConnectedRow(connectedRow);
}

void CSiteSurvPage::TickDisconnected() {
  // Checked ahead of the countdown, so a rejection ends the connecting text at once instead of
  // after the full wait.
  if (TakeRejection()) {
    ReportRejection();
  } else if (connectTicksLeft_ > 0 && --connectTicksLeft_ > 0) {
    // A connect under way is not a fault yet.
    services_.controls.SetText(survey_ids::kStatus, Str(str::kConnecting));
  } else {
    // Reached when no connect is under way or its last tick is used up; ending the watch is
    // harmless if none runs.
    EndConnectWatch();
    services_.controls.SetText(survey_ids::kStatus, DisconnectedText());
  }
  if (disconnectedTicks_ == -1) {
    // The link has just been lost.
    rescanPending_ = true;
    services_.commands.RequestScan();
  } else if (disconnectedTicks_ != 0) {
    // After a lost link the count goes from -1 to 0, and 0 is skipped because it divides evenly by
    // every period and would scan again right away. Where both periods match, the scan wins over
    // the rejoin.
    if (disconnectedTicks_ % kScanEveryTicks == 0) {
      rescanPending_ = true;
      services_.commands.RequestScan();
    } else if (disconnectedTicks_ % kRejoinEveryTicks == 0 && tracking_ == Tracking::ByBssid) {
      // While there is no link only tracking by BSSID sends joins. After the switch to the name,
      // the page merely corrects the network once a link is back.
      services_.commands.JoinBssid(targetBssid_);
      // The access point had its chance; any of the network's will do now.
      if (disconnectedTicks_ >= kRejoinEveryTicks) Track(Tracking::BySsid);
    }
  }
  ++disconnectedTicks_;
}

void CSiteSurvPage::RefillList() {
  const std::vector<std::uint8_t>& shared = services_.card.bssListBuffer;
  // Clears what a longer earlier scan left behind, so the walk cannot meet old entries after a
  // shorter one.
  std::fill(bssCopy_.begin(), bssCopy_.end(), 0);
  std::copy_n(shared.begin(), std::min(shared.size(), bssCopy_.size()), bssCopy_.begin());
  // The entries come from the page's own copy, so a later scan that changes the shared buffer does
  // not alter the rows on show.
  entries_ = scanlist::WalkBssList(bssCopy_);
  rows_.clear();
  rowBssids_.clear();
  rows_.reserve(entries_.size());
  rowBssids_.reserve(entries_.size());
  for (Bytes entry : entries_) {
    const scanlist::BssEntry decoded = scanlist::DecodeEntry(entry);
    rows_.push_back(scanlist::DescribeEntry(decoded, services_.language));
    rowBssids_.push_back(decoded.bssid);
  }
  services_.list.SetRows(rows_);
}

bool CSiteSurvPage::FocusedRowNeedsMissingSupplicant() const {
  const std::optional<std::size_t> row = services_.list.FocusedRow();
  // No focused row counts as no obstacle, which leaves Connect enabled so that FocusedEntry can
  // tell the user to select one.
  if (!row || *row >= rows_.size() || SupplicantAvailable()) return false;
  return scanlist::ClassifyAuthentication(rows_[*row].authentication) != scanlist::BssSecurityClass::None;
}

void CSiteSurvPage::UpdateButtons() {
  const bool radioOn = services_.card.radioOn;
  services_.controls.SetEnabled(survey_ids::kRescan, radioOn && !rescanPending_);
  const bool blocked =
      ZeroConfigManagesCard() || rescanPending_ || !radioOn || rows_.empty() || FocusedRowNeedsMissingSupplicant();
  // Kept beside the control's state because OnConnect tests it itself and does not rely on the
  // button having been grey.
  connectEnabled_ = !blocked;
  services_.controls.SetEnabled(survey_ids::kConnect, !blocked);
  const bool administrator = services_.card.isAdministrator;
  services_.controls.SetEnabled(survey_ids::kAddToProfile, !blocked && administrator);
  // Without the rights the button stays grey whatever the row: say why.
  services_.controls.SetToolTip(
      survey_ids::kAddToProfile,
      administrator ? std::string()
                    : resources::FixedMessageText(resources::FixedMessage::NeedsAdministrator, services_.language));
}

std::optional<std::size_t> CSiteSurvPage::FocusedEntry() {
  const std::optional<std::size_t> row = services_.list.FocusedRow();
  if (!row) {
    services_.prompts.ShowMessage(Str(str::kNoSelectedItem));
    return std::nullopt;
  }
  // A focus beyond the current entries is dropped without a message, as the list may have shrunk
  // since.
  if (entries_.empty() || *row >= entries_.size()) return std::nullopt;
  return row;
}

void CSiteSurvPage::OnConnect() {
  if (ZeroConfigManagesCard()) return;
  const std::optional<std::size_t> row = FocusedEntry();
  if (!row) return;
  // The radio, the scan or the focus may have changed since the last tick, so the answer is worked
  // out again before it is used.
  UpdateButtons();
  if (!connectEnabled_) return;
  const SurveyNetwork network = NetworkOfEntry(entries_[*row], services_.language);
  const bool supplicant = SupplicantAvailable();
  if (!supplicant && NeedsSupplicant(network)) return;

  std::optional<driver::SsidRecord> entered;
  if (IsHiddenNetwork(network)) {
    const std::optional<std::string> typed = services_.prompts.AskHiddenSsid();
    // Cancelling this dialog or the next one returns before any page state is stored, so the
    // present tracking and connection go on unchanged.
    if (!typed) return;
    entered = driver::SsidFromText(*typed);
  }
  std::optional<editor::SecurityDialogResult> security;
  if (NeedsSecurityDialog(network)) {
    editor::SecurityDialogStart start = SecurityDialogStartFor(network, services_.card.osVersionCode);
    if (entered) start.networkName = driver::SsidText(*entered);
    security = services_.securityDialog.Run(start);
    if (!security) return;
  }
  SurveyConnection connection = BuildSurveyConnection(network, entered, security ? &*security : nullptr, supplicant);
  // Wiped only after the connection has been built, as that step reads the dialog's answer through
  // a pointer.
  if (security) WipeSecrets(*security);

  services_.controls.SetText(survey_ids::kStatus, Str(str::kConnecting));
  rejection_.reset();
  connectName_ = entered ? driver::SsidText(*entered) : network.ssidText;
  // Read before the request is handed over, so that this connect's own attempt gets a higher
  // number and TakeRejection can tell it from earlier ones.
  connectAuthentication_ = services_.authenticationReport ? services_.authenticationReport().authentication : 0;
  // Remembered by access point, so adding the same hidden network to a profile later needs no
  // second question.
  if (entered) namedHiddenSsids_[network.bssid] = driver::SsidText(*entered);
  targetSsid_ = connection.targetSsid;
  targetBssid_ = connection.targetBssid;
  Track(connection.tracking);
  services_.commands.Activate(std::make_unique<profiles::ConnectRequest>(std::move(connection.request)));
  if (services_.clearProfileActivated) services_.clearProfileActivated();
  StartConnectWatch();
}

void CSiteSurvPage::OnAddToProfile() {
  if (ZeroConfigManagesCard() || !services_.card.isAdministrator) return;
  const std::optional<std::size_t> row = FocusedEntry();
  if (!row) return;
  const SurveyNetwork network = NetworkOfEntry(entries_[*row], services_.language);
  // Without an adder there is nowhere to put a profile, so this ends before the user is asked for
  // a name.
  editor::ProfileAdder* adder = services_.profilePage.Adder();
  if (!adder) return;
  editor::AddProfileStart start = ProfileStartFor(network, services_.card.osVersionCode);
  if (IsHiddenNetwork(network)) {
    // An empty SSID would mean "any network": the profile takes the name the
    // user joined this network with, or the one asked for now.
    const std::optional<std::string> ssid = HiddenSsidToAdd(network.bssid);
    if (!ssid) return;
    start.ssid = *ssid;
  }
  if (adder->AddProfile(start)) {
    // The page changes only when the profile was added; otherwise the user stays on the survey.
    services_.profilePage.ShowProfilePage();
  }
}

std::optional<std::string> CSiteSurvPage::HiddenSsidToAdd(const Bssid& bssid) {
  if (const auto named = namedHiddenSsids_.find(bssid); named != namedHiddenSsids_.end()) return named->second;
  std::optional<std::string> typed = services_.prompts.AskHiddenSsid();
  // An empty answer is treated like Cancel, because the profile must not be stored without a name.
  if (!typed || typed->empty()) return std::nullopt;
  return typed;
}

}  // namespace tessaly::sitesurvey
