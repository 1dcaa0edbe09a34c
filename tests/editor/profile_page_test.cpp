// The Profile page's logic over a recording list, a scripted editor, a fake
// card and a real store: filling with the channel correction, the icon
// timer, Add/Edit/Delete/Activate, and activation that changes nothing
// unless the copy succeeded.
#include "editor/profile_page.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "driver/oid_catalog.h"
#include "platform/manual_clock.h"
#include "platform/system_root.h"
#include "status/status_fakes.h"
#include "support/test_root.h"

namespace tessaly::editor {
namespace {

using namespace std::chrono_literals;
using platform::RegRoot;
using profiles::StationProfile;

// Store, card state, activation and the tests' own registry reads share this path, so what one of
// them writes the others see.
constexpr const char* kAdapter = "System\\CurrentControlSet\\Control\\Class\\{4D36E972}\\0004";

// Keeps the rows as the page last wrote them and logs marks, messages and questions. The fields
// are public because the tests play the user: they set focused and answer before calling the page.
class RecordingList final : public ProfileListView {
 public:
  void ClearRows() override { rows.clear(); }
  void AppendRow(const ProfileRow& row) override { rows.push_back(row); }
  // Replaces the texts but keeps the name already shown. The edit test relies on this when the
  // editor returns "LOBBY" for the row "Lobby".
  void SetRowTexts(std::size_t row, const ProfileRow& texts) override {
    const std::string name = rows[row].name;
    rows[row] = texts;
    rows[row].name = name;
  }
  // Leaves focused as it was, so a selection that differs after a removal was set by the page
  // through SelectRow.
  void RemoveRow(std::size_t row) override { rows.erase(rows.begin() + static_cast<long>(row)); }
  std::size_t RowCount() const override { return rows.size(); }
  // Knows two columns: whatever is not Name answers with the SSID.
  std::string RowText(std::size_t row, ProfileColumn column) const override {
    return column == ProfileColumn::Name ? rows[row].name : rows[row].ssid;
  }
  std::optional<std::size_t> FocusedRow() const override { return focused; }
  void SelectRow(std::size_t row) override { focused = row; }
  // Adds to the log instead of replacing, so the size of marks tells whether a timer tick set an
  // icon at all.
  void MarkRow(std::size_t row, RowIcon icon) override { marks.emplace_back(row, icon); }
  void SetRowButtonsEnabled(bool enabled) override { buttonsEnabled = enabled; }
  void ShowMessage(const std::string& text, MessageIcon) override { messages.push_back(text); }
  bool AskOkCancel(const std::string& text) override {
    questions.push_back(text);
    return answer;
  }

  std::vector<ProfileRow> rows;
  std::optional<std::size_t> focused;
  std::vector<std::pair<std::size_t, RowIcon>> marks;
  bool buttonsEnabled = true;
  std::vector<std::string> messages;
  std::vector<std::string> questions;
  bool answer = true;
};

// The editor as the user drives it: ends with the profile given, or Cancel.
class ScriptedEditor final : public ProfileEditorRunner {
 public:
  // Hands back a copy of next and writes nothing to the store, so a row that appears afterwards
  // was built from the returned profile. next stays set, and a second run returns it again.
  std::optional<StationProfile> RunAdd(const std::string& name, const AddProfileStart& start) override {
    addNames.push_back(name);
    starts.push_back(start);
    return next;
  }
  std::optional<StationProfile> RunEdit(const std::string& name) override {
    editNames.push_back(name);
    return next;
  }
  // Empty stands for Cancel, which is also the state a test starts in.
  std::optional<StationProfile> next;
  std::vector<std::string> addNames;
  std::vector<std::string> editNames;
  std::vector<AddProfileStart> starts;
};

class CountingSink final : public profiles::ActivationSink {
 public:
  // Takes over the request and keeps it unprocessed, so the number of requests is the number of
  // times a profile was sent to the card.
  void EnqueueActivation(std::unique_ptr<profiles::ConnectRequest> request) override {
    requests.push_back(std::move(request));
  }
  std::vector<std::unique_ptr<profiles::ConnectRequest>> requests;
};

class ProfileListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(registry_);
    ASSERT_TRUE(registry_->CreateKey(RegRoot::LocalMachine, kAdapter));
    card_.adapterKeyPath = kAdapter;
    card_.regionCode = 0;  // channels 1-11
    channel_.SetDevicePath("card");
  }

  // Writes straight to the store, past the page. Before the first Page() it prepares the list;
  // after it, it plays a change made elsewhere. A failed ASSERT in here ends only this helper, not
  // the test that called it.
  void Save(const std::string& name, const std::string& ssid, std::uint32_t channel = 1,
            std::uint32_t networkType = 1) {
    StationProfile p;
    p.name = name;
    p.ssid = ssid;
    p.channel = channel;
    p.networkType = networkType;
    ASSERT_TRUE(store_.SaveProfile(p).ok());
  }
  // The marker keeps a missing value apart from one that is stored empty.
  std::string Adapter(const std::string& value) {
    return registry_->GetText(RegRoot::LocalMachine, kAdapter, value).value_or("<absent>");
  }
  // Opens the page on the first call, so a test can fill the store beforehand; later calls return
  // the same page. A bare Page() in a test is the moment the list is filled.
  CProfilePage& Page() {
    if (!page_) {
      page_ = std::make_unique<CProfilePage>(
          list_, editor_,
          ProfilePageServices{*registry_, protection_, channel_, card_, clock_, activation_,
                              [this] { return supplicant_; }, resources::Language::English,
                              [this] { ++surveyResets_; }});
      page_->OnInitPage();
    }
    return *page_;
  }

  testing::TestRoot root_;
  std::unique_ptr<platform::Registry> registry_ = platform::OpenSystemRegistry();
  platform::DataProtection protection_{root_ / "protect.key"};
  profiles::ProfileStore store_{*registry_, protection_, kAdapter};
  status::testing::FakeCard cardDevice_;
  // Time moves only through Advance, so the page's two-second timer fires exactly when a test asks
  // for it and nothing has to wait.
  platform::ManualClock clock_;
  driver::OidChannel channel_{cardDevice_, clock_};
  driver::CardState card_;
  CountingSink sink_;
  profiles::ConfigurationActivation activation_{*registry_, protection_, channel_, card_, sink_, [] { return false; }};
  RecordingList list_;
  ScriptedEditor editor_;
  bool supplicant_ = true;
  int surveyResets_ = 0;
  // Declared last and so destroyed first, while the list, the clock and the services it was given
  // still exist.
  std::unique_ptr<CProfilePage> page_;
};

TEST_F(ProfileListTest, FillCorrectsChannelsOutsideThePlanAndForgetsAMissingActiveProfile) {
  Save("Lobby", "Lobby");
  // Ad hoc on channel 13, while region code 0 allows 1 to 11: the fill must change it to 1, the
  // first channel of the plan.
  Save("Picnic", "Picnic", 13, 0);
  ASSERT_TRUE(store_.WriteCurrentProfile("Gone"));
  Page();
  ASSERT_EQ(list_.rows.size(), 2u);
  // Saved with channel 1 but shown as "Auto", because an infrastructure profile does not choose
  // its own channel. The blank after "Open" is part of the text.
  EXPECT_EQ(list_.rows[0], (ProfileRow{"Lobby", "Lobby", "Auto", "Open ", "None", "Infrastructure"}));
  EXPECT_EQ(list_.rows[1].channel, "1");
  // The correction is written back to the stored profile, not just shown in the row.
  EXPECT_EQ(registry_->GetText(RegRoot::LocalMachine, *store_.ProfileKeyPath("Picnic"), "Channel"), "1");
  // Only the page forgets the name. The failed-copy test below shows that CurProfile in the
  // registry stays as it was.
  EXPECT_TRUE(Page().CurrentProfileName().empty());
  EXPECT_TRUE(list_.buttonsEnabled);
}

TEST_F(ProfileListTest, WithoutProfilesTheRowButtonsAreOffAndEditSaysNoSelection) {
  Page();
  EXPECT_FALSE(list_.buttonsEnabled);
  // No row has the focus, so Edit stops at the message and never reaches the editor.
  Page().OnEdit();
  EXPECT_EQ(list_.messages, (std::vector<std::string>{"No selected item"}));
  EXPECT_TRUE(editor_.editNames.empty());
}

TEST_F(ProfileListTest, ActivateCopiesTheProfileThenNamesItAndSendsIt) {
  Save("Lobby", "Lobby");
  Page();
  list_.focused = 0;
  Page().OnActivate();
  EXPECT_EQ(Adapter("CurProfile"), "Lobby");
  // The profile's values are copied to the adapter key itself, which is where its SSID is read
  // here.
  EXPECT_EQ(Adapter("SSID"), "Lobby");
  EXPECT_EQ(Page().CurrentProfileName(), "Lobby");
  EXPECT_TRUE(activation_.ProfileActivated());
  EXPECT_EQ(sink_.requests.size(), 1u);
  EXPECT_EQ(surveyResets_, 1);
}

TEST_F(ProfileListTest, AFailedCopyLeavesEverythingAsItWas) {
  Save("Lobby", "Lobby");
  ASSERT_TRUE(store_.WriteCurrentProfile("Other"));
  // A value that no profile holds, so any write by the failed activation would show.
  ASSERT_TRUE(registry_->SetText(RegRoot::LocalMachine, kAdapter, "SSID", "InForce"));
  Page();
  // The profile went away behind the list's back: nothing to copy.
  ASSERT_TRUE(store_.DeleteProfile("Lobby"));
  list_.focused = 0;
  Page().OnActivate();
  EXPECT_EQ(Adapter("CurProfile"), "Other");
  EXPECT_EQ(Adapter("SSID"), "InForce");
  EXPECT_FALSE(activation_.ProfileActivated());
  EXPECT_TRUE(sink_.requests.empty());
}

TEST_F(ProfileListTest, IconFollowsTheLinkAndCountsAFailedQueryAsNotConnected) {
  Save("Lobby", "Lobby");
  Page();
  list_.focused = 0;
  Page().OnActivate();

  clock_.Advance(2000ms);  // the card answers nothing
  // Activating sets no icon by itself; the first mark comes with the tick. The fake card has no
  // answer prepared yet, so the query fails.
  ASSERT_EQ(list_.marks.size(), 1u);
  EXPECT_EQ(list_.marks.back(), std::make_pair(std::size_t{0}, RowIcon::NotConnected));

  cardDevice_.AnswerU32(driver::OID_GEN_MEDIA_CONNECT_STATUS, 0);  // connected
  // The SSID answer is a four-byte length followed by 32 bytes of text, 36 in all. The length is
  // little-endian, so a 5 in the first byte and zeros in the next three mean five characters,
  // copied in from offset 4.
  std::vector<std::uint8_t> ssid(36, 0);
  ssid[0] = 5;
  std::copy_n("Lobby", 5, ssid.begin() + 4);
  cardDevice_.Answer(driver::OID_802_11_SSID, ssid);
  clock_.Advance(2000ms);
  EXPECT_EQ(list_.marks.back(), std::make_pair(std::size_t{0}, RowIcon::Connected));

  // The card still reports a link to "Lobby"; only the activation flag changes, and that alone
  // takes the connected icon away.
  activation_.SetProfileActivated(false);  // the site survey joined a network itself
  clock_.Advance(2000ms);
  EXPECT_EQ(list_.marks.back(), std::make_pair(std::size_t{0}, RowIcon::NotConnected));
}

TEST_F(ProfileListTest, AddStartsFromTheNextDefaultNameAndAppendsTheStoredRow) {
  // The highest number in use is 3, so the editor must be offered "PROF4".
  Save("PROF3", "");
  Page();
  StationProfile added;
  added.name = "PROF4";
  added.ssid = "Cafe";
  added.authenType = 1;
  added.use8021x = 1;
  added.encryption = 0;
  editor_.next = added;
  EXPECT_TRUE(Page().AddProfile({"Cafe", 0, 1, 1, 6}));
  EXPECT_EQ(editor_.addNames, (std::vector<std::string>{"PROF4"}));
  EXPECT_EQ(editor_.starts[0].ssid, "Cafe");
  ASSERT_EQ(list_.rows.size(), 2u);
  // Each text comes from the returned profile: authentication 1 gives "Shared", use8021x adds the
  // mark, encryption 0 gives "WEP", and the default network type shows its channel as "Auto".
  EXPECT_EQ(list_.rows[1], (ProfileRow{"PROF4", "Cafe", "Auto", "Shared - Use 802.1X", "WEP", "Infrastructure"}));
  EXPECT_EQ(list_.focused, 1u);

  // Cancel: AddProfile returns false and the list keeps its two rows.
  editor_.next.reset();
  EXPECT_FALSE(Page().AddProfile({}));
  EXPECT_EQ(list_.rows.size(), 2u);
}

TEST_F(ProfileListTest, EditReplacesTheRowAndReappliesTheActiveProfileOrAppendsARename) {
  Save("Lobby", "Lobby");
  Page();
  list_.focused = 0;
  Page().OnActivate();
  ASSERT_EQ(sink_.requests.size(), 1u);

  StationProfile edited;
  // Letter case aside this is still the active profile, so its row is updated in place and it is
  // sent to the card again, making two requests.
  edited.name = "LOBBY";  // case only: the same profile
  edited.ssid = "Lobby2";
  editor_.next = edited;
  Page().OnEdit();
  EXPECT_EQ(editor_.editNames, (std::vector<std::string>{"Lobby"}));
  ASSERT_EQ(list_.rows.size(), 1u);
  EXPECT_EQ(list_.rows[0].name, "Lobby");
  EXPECT_EQ(list_.rows[0].ssid, "Lobby2");
  EXPECT_EQ(sink_.requests.size(), 2u) << "the active profile's changes reach the card";

  // A new name means another profile beside the old one. It gets its own row, and since it is not
  // the active one the request count stays at 2.
  edited.name = "Hall";
  editor_.next = edited;
  Page().OnEdit();
  ASSERT_EQ(list_.rows.size(), 2u);
  EXPECT_EQ(list_.rows[1].name, "Hall");
  EXPECT_EQ(sink_.requests.size(), 2u);
}

// The editor holds empty values for secrets it cannot reveal, and its OK
// would store them over the real ones: Edit does not open it, and says why.
TEST_F(ProfileListTest, EditDoesNotOpenTheEditorOnAProfileWhoseSecretsCannotBeRevealed) {
  StationProfile cafe;
  cafe.name = "Cafe";
  cafe.ssid = "Cafe";
  cafe.encryption = 0;
  cafe.wepKey[0] = "0123456789";
  ASSERT_TRUE(store_.SaveProfile(cafe).ok());
  const std::string path = *store_.ProfileKeyPath("Cafe");
  const auto rows = [&] {
    std::vector<std::tuple<std::string, platform::RegType, std::vector<std::uint8_t>>> all;
    const auto values = registry_->Values(RegRoot::LocalMachine, path);
    for (const auto& v : values.value_or(std::vector<platform::RegValue>{})) all.emplace_back(v.name, v.type, v.data);
    return all;
  };
  const auto before = rows();
  const std::filesystem::path keyFile = root_ / "protect.key";
  const std::filesystem::path rightKey = root_ / "right.key";
  // The stored values were protected with this key. It is moved aside rather than deleted, because
  // the end of the test puts it back.
  std::filesystem::rename(keyFile, rightKey);

  Page();
  list_.focused = 0;
  StationProfile emptied = cafe;
  emptied.wepKey[0].clear();
  editor_.next = emptied;  // what the editor's OK would store
  // The order matters: the first round needs the key file to be absent, while the second creates a
  // different one in its place.
  for (const char* keyKind : {"missing", "another one"}) {
    if (std::string(keyKind) == "another one") {
      ASSERT_TRUE(platform::DataProtection(keyFile).Protect("x"));
    }
    // Cleared in each round, so that exactly one message can be expected from each Edit.
    list_.messages.clear();
    Page().OnEdit();
    EXPECT_TRUE(editor_.editNames.empty()) << keyKind;
    ASSERT_EQ(list_.messages.size(), 1u) << keyKind;
    // Names eight values although just the first WEP key was filled in: secrets left empty are
    // stored protected too and cannot be revealed either.
    EXPECT_NE(list_.messages[0].find("The stored values LeapPassword, WPAPSK, WEPKey1, WEPKey2, WEPKey3, WEPKey4, "
                                     "Password, TunnelPassword of the profile \"Cafe\" cannot be revealed"),
              std::string::npos)
        << list_.messages[0];
    EXPECT_EQ(rows(), before) << keyKind;
  }

  // The wrong key has to go before the right one gets its name back. The same page then opens the
  // editor, so the earlier refusals left nothing behind.
  std::filesystem::remove(keyFile);
  std::filesystem::rename(rightKey, keyFile);
  list_.messages.clear();
  Page().OnEdit();
  EXPECT_EQ(editor_.editNames, std::vector<std::string>{"Cafe"});
  EXPECT_TRUE(list_.messages.empty());
}

TEST_F(ProfileListTest, DeletingTheActiveProfileAsksRevertsToDefaultAndSelectsTheNextRow) {
  Save("A", "a");
  Save("B", "b");
  Save("C", "c");
  const std::string defaults = store_.DefaultKeyPath();
  ASSERT_TRUE(registry_->CreateKey(RegRoot::LocalMachine, defaults));
  // The values that must take over when the active profile is deleted; the text differs from the
  // SSIDs of the three profiles.
  ASSERT_TRUE(registry_->SetText(RegRoot::LocalMachine, defaults, "SSID", "fallback"));
  Page();
  // Makes B, the middle row, both selected and active, so that deleting it has to ask first.
  list_.focused = 1;
  Page().OnActivate();

  list_.answer = false;
  Page().OnDelete();
  EXPECT_EQ(list_.questions, (std::vector<std::string>{"The profile to delete is currently in use."}));
  EXPECT_EQ(list_.rows.size(), 3u) << "Cancel keeps it";

  list_.answer = true;
  Page().OnDelete();
  EXPECT_EQ(store_.ListProfiles(), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(Adapter("SSID"), "fallback");
  EXPECT_TRUE(Page().CurrentProfileName().empty());
  EXPECT_EQ(list_.focused, 1u) << "the row that moved up";
  // Counted before the tick: with no active profile left, the timer must add no mark.
  const std::size_t marks = list_.marks.size();
  clock_.Advance(2000ms);
  EXPECT_EQ(list_.marks.size(), marks) << "no active row, no icon";

  // Now C is the last of two rows. Once it is gone index 1 no longer exists, so the page has to
  // move the selection to 0.
  list_.focused = 1;
  Page().OnDelete();
  EXPECT_EQ(list_.focused, 0u) << "the last row went: the new last";
  // Deletes A, the only row left, after which there is nothing for the row buttons to act on.
  Page().OnDelete();
  EXPECT_TRUE(list_.rows.empty());
  EXPECT_FALSE(list_.buttonsEnabled);
}

std::vector<std::string> RowNames(const std::vector<ProfileRow>& rows) {
  std::vector<std::string> names;
  for (const ProfileRow& row : rows) names.push_back(row.name);
  return names;
}

// tessalyctl (or another window) changes the store under an open page.
TEST_F(ProfileListTest, TheTickShowsProfilesChangedElsewhereAndKeepsTheSelection) {
  Save("A", "a");
  Save("B", "b");
  Save("C", "c");
  Page();
  // Focus on the third row. The selection must follow the name, since after the changes below
  // index 2 belongs to D.
  list_.focused = 2;  // C
  clock_.Advance(2000ms);
  EXPECT_EQ(RowNames(list_.rows), (std::vector<std::string>{"A", "B", "C"})) << "nothing changed: nothing refilled";

  // One profile deleted, one changed and one added before a single tick, which has to pick up the
  // three changes together.
  ASSERT_TRUE(store_.DeleteProfile("B"));
  Save("C", "c2");
  Save("D", "d");
  clock_.Advance(2000ms);
  EXPECT_EQ(RowNames(list_.rows), (std::vector<std::string>{"A", "C", "D"}));
  EXPECT_EQ(list_.rows[1].ssid, "c2");
  EXPECT_EQ(list_.focused, 1u) << "C stays selected";
}

TEST_F(ProfileListTest, EditOfAProfileDeletedElsewhereSaysSoOpensNoEditorAndStoresNothing) {
  Save("X", "x");
  Page();
  list_.focused = 0;
  // The row is still in the list, because no tick has run since. Edit therefore has to look in the
  // store and cannot rely on what the list shows.
  ASSERT_TRUE(store_.DeleteProfile("X"));  // before the page's tick
  StationProfile blank;
  blank.name = "X";
  // If the editor were opened it would return this profile, and a mistaken run would show up in
  // the checks below.
  editor_.next = blank;
  Page().OnEdit();
  EXPECT_TRUE(editor_.editNames.empty());
  EXPECT_EQ(
      list_.messages,
      (std::vector<std::string>{"The profile 'X' no longer exists (it was deleted elsewhere); nothing was stored."}));
  // The clock has not moved, so it is Edit itself that refilled the list.
  EXPECT_TRUE(list_.rows.empty()) << "the list shows the store again";
  EXPECT_TRUE(store_.ListProfiles().empty());
}

}  // namespace
}  // namespace tessaly::editor
