#pragma once
// The Profile page of the main sheet as plain logic (CProfilePage): the list
// of stored profiles with the active profile's icon, and Add, Edit, Delete
// and Activate. The window shows rows through ProfileListView and runs the
// editor through ProfileEditorRunner, so the rules run without a display.
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "driver/card_state.h"
#include "driver/oid_channel.h"
#include "editor/profile_adder.h"
#include "editor/profile_commit.h"
#include "editor/profile_rows.h"
#include "platform/data_protection.h"
#include "platform/registry.h"
#include "platform/timer_service.h"
#include "profiles/configuration_activation.h"
#include "profiles/profile_store.h"

namespace tessaly::editor {

namespace profile_page_ids {
inline constexpr int kGroup = 1199;
inline constexpr int kList = 1059;
inline constexpr int kAdd = 1032;
inline constexpr int kDelete = 1033;
inline constexpr int kEdit = 1034;
inline constexpr int kActivate = 1035;
}  // namespace profile_page_ids

class ProfileListView {
 public:
  virtual ~ProfileListView() = default;
  virtual void ClearRows() = 0;
  virtual void AppendRow(const ProfileRow& row) = 0;
  // Columns 1 to 5; the name column keeps its text.
  virtual void SetRowTexts(std::size_t row, const ProfileRow& texts) = 0;
  virtual void RemoveRow(std::size_t row) = 0;
  virtual std::size_t RowCount() const = 0;
  virtual std::string RowText(std::size_t row, ProfileColumn column) const = 0;
  virtual std::optional<std::size_t> FocusedRow() const = 0;
  // Selects and focuses the row.
  virtual void SelectRow(std::size_t row) = 0;
  // Removes the icon from every row and puts `icon` on `row`.
  virtual void MarkRow(std::size_t row, RowIcon icon) = 0;
  // Delete, Edit and Activate.
  virtual void SetRowButtonsEnabled(bool enabled) = 0;
  virtual void ShowMessage(const std::string& text, MessageIcon icon) = 0;
  // OK and Cancel with the question icon; true for OK.
  virtual bool AskOkCancel(const std::string& text) = 0;
};

// Runs the profile editor modally; the profile as stored when it ended
// with OK, nothing otherwise.
class ProfileEditorRunner {
 public:
  virtual ~ProfileEditorRunner() = default;
  virtual std::optional<profiles::StationProfile> RunAdd(const std::string& name, const AddProfileStart& start) = 0;
  virtual std::optional<profiles::StationProfile> RunEdit(const std::string& name) = 0;
};

struct ProfilePageServices {
  platform::Registry& registry;
  const platform::DataProtection& protection;
  driver::OidChannel& channel;
  const driver::CardState& card;
  platform::TimerService& timers;
  profiles::ConfigurationActivation& activation;
  std::function<bool()> supplicantAvailable;
  resources::Language language = resources::Language::English;
  // Tells the Site Survey page to stop following a network it joined
  // itself (the window's default finds it among the sheet's pages).
  std::function<void()> forgetSurveyTracking;
};

class CProfilePage final : public ProfileAdder {
 public:
  static constexpr int kIconPeriodMs = 2000;
  // Column widths: the list's width / 10 times these factors.
  static constexpr double kColumnFactors[kProfileColumnCount] = {1.7, 2.1, 1.2, 1.8, 1.5, 1.7};

  CProfilePage(ProfileListView& view, ProfileEditorRunner& editor, ProfilePageServices services);
  ~CProfilePage() override;
  CProfilePage(const CProfilePage&) = delete;
  CProfilePage& operator=(const CProfilePage&) = delete;

  // Fills the list and starts the icon timer.
  void OnInitPage();
  void FillList();
  // The tick: the list is filled again when the stored profiles changed
  // elsewhere (tessalyctl, another window), then the active row's icon.
  void OnTimer();

  void OnAdd();
  // Opens the editor on the focused row's profile, unless its stored
  // secrets cannot be revealed: then says which, and opens nothing.
  void OnEdit();
  void OnDelete();
  void OnActivate();

  bool AddProfile(const AddProfileStart& start) override;
  // Makes the row's profile the configuration in force and sends it. The
  // values are copied first; "CurProfile" and the active name change only
  // when the copy succeeded. False when nothing changed.
  bool ActivateProfile(std::size_t row);
  // Falls back to the Default configuration (the active profile is deleted).
  void RevertToDefault();
  std::string NextDefaultProfileName() const;

  const std::string& CurrentProfileName() const { return currentProfileName_; }

 private:
  profiles::ProfileStore Store() const;
  // The row of a stored profile as the list shows it; none when it cannot
  // be read. With `correctStore` a channel the region does not allow is
  // corrected in the store too.
  std::optional<ProfileRow> ReadStoredRow(const profiles::ProfileStore& store, const std::string& name,
                                          bool correctStore) const;
  // The rows of every stored profile that can be read, by name.
  using SeenRows = std::map<std::string, ProfileRow>;
  SeenRows ReadStoredRows() const;
  // The page's own change of one profile, so that only changes made
  // elsewhere fill the list again.
  void NoteStored(const std::string& name);
  void RefreshIfStoreChanged();
  void EditRow(std::size_t row);
  std::optional<std::size_t> ActiveRow() const;
  bool IsActiveRow(std::size_t row) const;
  std::string RowName(std::size_t row) const { return view_.RowText(row, ProfileColumn::Name); }
  std::optional<std::size_t> FocusedRowOrSay();
  void AppendStoredRow(const profiles::StationProfile& stored);

  ProfileListView& view_;
  ProfileEditorRunner& editor_;
  ProfilePageServices services_;
  std::string currentProfileName_;
  platform::TimerId timerId_ = 0;
  // The stored profiles as last read; a tick that reads others fills again.
  SeenRows seenRows_;
  // A handler is running (its editor or message box may be open): the rows
  // it holds by index stay where they are until it ends.
  bool inHandler_ = false;
};

}  // namespace tessaly::editor
