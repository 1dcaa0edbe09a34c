/*
 * Keeps the profile list on screen in step with the profiles stored in the registry, and carries
 * out Add, Edit, Delete and Activate on its rows. A fill reads the store into the view and into
 * seenRows_, a snapshot that each timer tick compares with a fresh read; a difference fills the
 * list again. The user's handlers raise inHandler_ so that no tick moves the rows whose indexes
 * they hold, and report their own changes through NoteStored. Activating copies a profile's values
 * to the adapter key and then applies them; rows are tied to the active profile by name, not by
 * index.
 */
#include "editor/profile_page.h"

#include <chrono>

#include "driver/card_queries.h"
#include "driver/channel_plan.h"
#include "platform/scoped_flag.h"
#include "platform/stored_number.h"
#include "profiles/profile_rules.h"
#include "resources/dialog_texts.h"

namespace tessaly::editor {

namespace {

using platform::RegRoot;
namespace str = resources::str;

constexpr std::string_view kCurProfileValue = "CurProfile";

// The default profile a new profile's Add starts from.
const AddProfileStart kAddButtonStart{};

// Replaces the first "%s" and no other; a format without one comes back unchanged. The argument
// goes in literally, so a percent sign inside a key path is not interpreted.
std::string Formatted(const std::string& format, const std::string& argument) {
  std::string text = format;
  if (const std::size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, argument);
  return text;
}

}  // namespace

// The view, the editor and the references inside `services` are kept, not owned, and must outlive
// the page; the destructor still uses the timer service.
CProfilePage::CProfilePage(ProfileListView& view, ProfileEditorRunner& editor, ProfilePageServices services)
    : view_(view), editor_(editor), services_(std::move(services)) {}

// The timer's callback captures `this`, so the timer must be stopped before the page's members are
// gone.
CProfilePage::~CProfilePage() {
  services_.timers.Stop(timerId_);
}

profiles::ProfileStore CProfilePage::Store() const {
  return profiles::ProfileStore(services_.registry, services_.protection, services_.card.adapterKeyPath);
}

void CProfilePage::OnInitPage() {
  FillList();
  // The fill comes first so that the first tick finds a snapshot to compare with. Stopping the old
  // timer lets a second call replace it instead of leaving two running.
  services_.timers.Stop(timerId_);
  timerId_ = services_.timers.Start(std::chrono::milliseconds(kIconPeriodMs), [this](platform::TimerId) { OnTimer(); });
}

// Gives nothing when the name yields no key path or the key's values cannot be read. The channel
// is read apart from the other values because it may have to be corrected before the row is built.
std::optional<ProfileRow> CProfilePage::ReadStoredRow(const profiles::ProfileStore& store, const std::string& name,
                                                      bool correctStore) const {
  const auto path = store.ProfileKeyPath(name);
  const auto values = path ? services_.registry.Values(RegRoot::LocalMachine, *path) : std::nullopt;
  if (!values) return std::nullopt;

  // An unset callback counts as no supplicant, and the row then carries no 802.1X mark.
  const bool supplicant = services_.supplicantAvailable && services_.supplicantAvailable();
  const std::vector<std::uint32_t> allowed =
      driver::AllowedChannels(static_cast<std::uint32_t>(services_.card.regionCode),
                              static_cast<std::uint32_t>(services_.card.currentWirelessMode));
  std::optional<std::string> channelText;
  const std::string_view channelName = profiles::ValueName(profiles::ProfileValue::Channel);
  const auto stored = services_.registry.GetText(RegRoot::LocalMachine, *path, channelName);
  // Overlong or non-numeric channel text leaves channelText unset, and the store is not corrected
  // either.
  if (stored && stored->size() <= profiles::kMaxProfileTextBytes) {
    if (const auto number = platform::ReadNumberOrAbsent(*stored)) {
      std::uint32_t channel = *number;
      // With channels 1 to 11 allowed in that order, a stored 13 becomes 1. The row shows the
      // corrected channel even when the store is left alone, so the read made by a tick matches
      // the row noted by the fill and causes no refill.
      if (const auto corrected = CorrectedChannel(channel, allowed)) {
        channel = *corrected;
        if (correctStore) {
          services_.registry.SetText(RegRoot::LocalMachine, *path, channelName, std::to_string(channel));
        }
      }
      channelText = std::to_string(channel);
    }
  }
  return RowFromStoredValues(name, *values, channelText, supplicant, services_.language);
}

CProfilePage::SeenRows CProfilePage::ReadStoredRows() const {
  const profiles::ProfileStore store = Store();
  SeenRows rows;
  for (const std::string& name : store.ListProfiles()) {
    if (auto row = ReadStoredRow(store, name, false)) rows.emplace(name, std::move(*row));
  }
  return rows;
}

// Drops the noted row and reads it back from the store; after a delete nothing is found and the
// entry stays gone. The row must come from ReadStoredRow, not from the view: the editor's row can
// word the 802.1X mark differently, and the next tick would take that for a change made elsewhere.
void CProfilePage::NoteStored(const std::string& name) {
  std::erase_if(seenRows_, [&](const auto& seen) { return SameProfileName(seen.first, name); });
  // Under the name the store lists it by, which may differ in letter case.
  const profiles::ProfileStore store = Store();
  for (const std::string& stored : store.ListProfiles()) {
    if (!SameProfileName(stored, name)) continue;
    if (auto row = ReadStoredRow(store, stored, false)) seenRows_.emplace(stored, std::move(*row));
    return;
  }
}

void CProfilePage::RefreshIfStoreChanged() {
  // The flag is tested first, so a tick during a handler does not even read the store.
  if (inHandler_ || ReadStoredRows() == seenRows_) return;
  const auto focused = view_.FocusedRow();
  // The focus is remembered by name because a refill can shift the indexes. If that profile is
  // gone, no row is selected again.
  const std::string focusedName = focused && *focused < view_.RowCount() ? RowName(*focused) : std::string();
  FillList();
  for (std::size_t row = 0; row < view_.RowCount() && !focusedName.empty(); ++row) {
    if (RowName(row) == focusedName) {
      view_.SelectRow(row);
      break;
    }
  }
}

void CProfilePage::FillList() {
  view_.ClearRows();
  seenRows_.clear();
  const profiles::ProfileStore store = Store();
  // Without a readable "CurProfile" the name held so far is kept.
  if (auto current = services_.registry.GetText(RegRoot::LocalMachine, store.AdapterKeyPath(), kCurProfileValue))
    currentProfileName_ = *current;

  const std::vector<std::string> names = store.ListProfiles();
  bool activeListed = false;
  for (const std::string& name : names) {
    // Checked before the row is read, so an active profile whose values cannot be read still
    // counts as listed.
    if (SameProfileName(name, currentProfileName_)) activeListed = true;
    // A channel the region does not allow is corrected in the store too.
    auto row = ReadStoredRow(store, name, true);
    if (!row) continue;
    view_.AppendRow(*row);
    // The row is moved from here, so it has to reach the view first.
    seenRows_.insert_or_assign(name, std::move(*row));
  }
  if (names.empty()) {
    view_.SetRowButtonsEnabled(false);
  } else {
    view_.SetRowButtonsEnabled(true);
    // Forgets a name that no stored profile has; "CurProfile" in the registry is not touched.
    if (!activeListed) currentProfileName_.clear();
  }
}

std::optional<std::size_t> CProfilePage::ActiveRow() const {
  if (currentProfileName_.empty()) return std::nullopt;
  for (std::size_t row = 0; row < view_.RowCount(); ++row) {
    if (SameProfileName(RowName(row), currentProfileName_)) return row;
  }
  return std::nullopt;
}

bool CProfilePage::IsActiveRow(std::size_t row) const {
  return !currentProfileName_.empty() && SameProfileName(RowName(row), currentProfileName_);
}

// The refresh comes before ActiveRow because a refill can change the index. Without an active row
// the card is not queried at all.
void CProfilePage::OnTimer() {
  RefreshIfStoreChanged();
  const auto row = ActiveRow();
  if (!row) return;
  driver::CardQueries queries(services_.channel);
  const std::optional<bool> connected = queries.Connected();
  const bool activated = services_.activation.ProfileActivated();
  // The network the card is on matters only when it is connected through
  // the configuration in force.
  std::optional<std::string> ssid;
  if (connected.value_or(false) && activated) ssid = queries.Ssid();
  view_.MarkRow(*row, ActiveRowIcon(connected, activated, view_.RowText(*row, ProfileColumn::Ssid), ssid));
}

std::optional<std::size_t> CProfilePage::FocusedRowOrSay() {
  const auto row = view_.FocusedRow();
  // An index past the end is treated like no focus, so callers get a row that exists or have
  // nothing more to do than return.
  if (!row || *row >= view_.RowCount()) {
    view_.ShowMessage(resources::LoadString(str::kNoSelectedItem, services_.language), MessageIcon::Plain);
    return std::nullopt;
  }
  return row;
}

std::string CProfilePage::NextDefaultProfileName() const {
  std::vector<std::string> names;
  for (std::size_t row = 0; row < view_.RowCount(); ++row) names.push_back(RowName(row));
  // The qualification is needed: the member of the same name hides the free function.
  return editor::NextDefaultProfileName(names, services_.language);
}

void CProfilePage::AppendStoredRow(const profiles::StationProfile& stored) {
  view_.AppendRow(RowAfterEditor(StoredRowValuesOf(stored), services_.language));
}

void CProfilePage::OnAdd() {
  AddProfile(kAddButtonStart);
}

// The flag stays up while the editor runs, so ticks leave the list alone until the new row is both
// shown and noted. False means that the editor ended without storing.
bool CProfilePage::AddProfile(const AddProfileStart& start) {
  const platform::ScopedFlag handler(inHandler_);
  const auto stored = editor_.RunAdd(NextDefaultProfileName(), start);
  if (!stored) return false;
  AppendStoredRow(*stored);
  NoteStored(stored->name);
  view_.SelectRow(view_.RowCount() - 1);
  // The buttons are off if the list was empty until now.
  view_.SetRowButtonsEnabled(true);
  return true;
}

void CProfilePage::OnEdit() {
  const auto row = FocusedRowOrSay();
  if (!row) return;
  // EditRow lowers inHandler_ when it returns; a refresh made inside it would do nothing.
  EditRow(*row);
  // Whatever changed elsewhere while the editor was open shows now.
  RefreshIfStoreChanged();
}

void CProfilePage::EditRow(std::size_t row) {
  const platform::ScopedFlag handler(inHandler_);
  const std::string rowName = RowName(row);
  const std::string name = profiles::TrimBlanks(rowName);
  // A row whose profile was deleted elsewhere opens no editor: its OK would
  // store a new profile with nothing of the old one.
  if (Store().ProfileExists(name) == profiles::ProfilePresence::Absent) {
    view_.ShowMessage(ProfileGoneText(name, services_.language), MessageIcon::Error);
    return;
  }
  // The editor would hold empty values in place of secrets it cannot
  // reveal, and OK would store them over the real ones: it is not opened.
  profiles::StationProfile scratch;
  // Loaded just to learn which secrets cannot be revealed; `scratch` is thrown away, and the
  // editor is given the name alone.
  profiles::LoadedProfile loaded;
  if (Store().LoadProfile(name, scratch, &loaded) && !loaded.unrevealableSecrets.empty()) {
    view_.ShowMessage(UnreadableSecretsText(name, loaded.unrevealableSecrets, services_.language), MessageIcon::Error);
    return;
  }
  const auto stored = editor_.RunEdit(name);
  if (!stored) return;
  NoteStored(stored->name);
  if (!SameProfileName(stored->name, rowName)) {
    // Stored as a copy under the new name; the old profile stays.
    AppendStoredRow(*stored);
    return;
  }
  view_.SetRowTexts(row, RowAfterEditor(StoredRowValuesOf(*stored), services_.language));
  // The adapter key holds a copy of the profile made when it was activated, so an edit of the
  // active profile takes effect only when it is copied and applied again.
  if (IsActiveRow(row)) ActivateProfile(row);
}

void CProfilePage::OnDelete() {
  const platform::ScopedFlag handler(inHandler_);
  const auto row = FocusedRowOrSay();
  if (!row) return;
  if (IsActiveRow(*row)) {
    // Cancel returns before anything has changed. On OK the default takes over before the profile
    // is deleted.
    if (!view_.AskOkCancel(resources::LoadString(str::kProfileInUse, services_.language))) return;
    RevertToDefault();
  }
  // The name comes from the view, so it must be read before the row is removed.
  const std::string name = RowName(*row);
  view_.RemoveRow(*row);
  const profiles::ProfileStore store = Store();
  if (!services_.registry.KeyExists(RegRoot::LocalMachine, store.StationKeyPath())) {
    view_.ShowMessage(
        Formatted(resources::FixedMessageText(resources::FixedMessage::RegOpenKeyFailed, services_.language),
                  store.StationKeyPath()),
        MessageIcon::Error);
  } else {
    store.DeleteProfile(name);
    NoteStored(name);
  }
  // RowCount is already one lower here, as SelectionAfterDelete expects.
  const auto next = SelectionAfterDelete(view_.RowCount(), *row);
  if (next) {
    view_.SelectRow(*next);
  } else {
    view_.SetRowButtonsEnabled(false);
  }
}

void CProfilePage::OnActivate() {
  const platform::ScopedFlag handler(inHandler_);
  if (const auto row = FocusedRowOrSay()) ActivateProfile(*row);
}

// A row out of range, a name without a key path or a missing adapter key ends in false before
// anything is written.
bool CProfilePage::ActivateProfile(std::size_t row) {
  if (row >= view_.RowCount()) return false;
  const std::string name = RowName(row);
  const profiles::ProfileStore store = Store();
  const auto path = store.ProfileKeyPath(name);
  if (!path || !services_.registry.KeyExists(RegRoot::LocalMachine, store.AdapterKeyPath())) return false;
  // One transaction: a failed copy leaves the configuration in force, the
  // active name and "CurProfile" as they were.
  if (!store.CopyValues(*path, store.AdapterKeyPath())) return false;
  store.WriteCurrentProfile(name);
  currentProfileName_ = name;
  if (services_.forgetSurveyTracking) services_.forgetSurveyTracking();
  services_.activation.SetProfileActivated(true);
  // Secrets that cannot be revealed bring up a message, but the result is still true: the values
  // are copied and the profile is the current one.
  if (services_.activation.ApplyAdapterConfiguration(false) == profiles::ActivationResult::kSecretsUnrevealable) {
    view_.ShowMessage(resources::FixedMessageText(resources::FixedMessage::SecretsUnrevealable, services_.language),
                      MessageIcon::Error);
  }
  return true;
}

void CProfilePage::RevertToDefault() {
  // The activated flag and the name go first, so no row counts as active even if a key is missing
  // or the copy fails below.
  services_.activation.SetProfileActivated(false);
  currentProfileName_.clear();
  const profiles::ProfileStore store = Store();
  if (!services_.registry.KeyExists(RegRoot::LocalMachine, store.AdapterKeyPath()) ||
      !services_.registry.KeyExists(RegRoot::LocalMachine, store.DefaultKeyPath())) {
    return;
  }
  if (!store.CopyValues(store.DefaultKeyPath(), store.AdapterKeyPath())) return;
  services_.activation.ApplyAdapterConfiguration(true);
}

}  // namespace tessaly::editor
