// The editor's OK routine after the pages handed over their values: the
// checks in order with the page each failure shows, the new-name rules,
// and a save that fails keeping everything as it was.
#include "editor/profile_commit.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/system_root.h"
#include "support/test_root.h"

namespace tessaly::editor {
namespace {

using platform::RegRoot;
using profiles::ProfileCheck;
using profiles::StationProfile;
namespace str = resources::str;

// The store keeps this fixture's profiles for this adapter key. SetUp creates the key so that each
// test begins with an adapter that has no profiles.
constexpr const char* kAdapter = "System\\CurrentControlSet\\Control\\Class\\{4D36E972}\\0003";

// Loads the expected text by its id, in the language committer_ is built with, so the table below
// follows the resources and holds no second copy of the wording.
std::string English(resources::StringId id) {
  return resources::LoadString(id, resources::Language::English);
}

// Members are initialised in the order they are declared, and that order matters: protection_
// takes a path inside root_, store_ takes the registry and protection_, and committer_ takes
// store_. Moving one above what it uses would hand it an object that does not exist yet.
class ProfileCommitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(registry_);
    ASSERT_TRUE(registry_->CreateKey(RegRoot::LocalMachine, kAdapter));
  }

  // Takes the profile by value, so a test can commit the same one again unchanged. The callback
  // stands for the user: it logs the question and returns answer_ as it is at that moment, so a
  // test can switch the answer between two commits.
  CommitOutcome Commit(StationProfile profile, CommitMode mode) {
    return committer_.Commit(profile, mode, [this](const std::string& question) {
      questions_.push_back(question);
      return answer_;
    });
  }
  // Reads through the same store the committer writes to, so an empty list means that no profile
  // was stored.
  std::vector<std::string> Names() const { return store_.ListProfiles(); }

  testing::TestRoot root_;
  std::unique_ptr<platform::Registry> registry_ = platform::OpenSystemRegistry();
  platform::DataProtection protection_{root_ / "protect.key"};
  profiles::ProfileStore store_{*registry_, protection_, kAdapter};
  ProfileCommitter committer_{store_, resources::Language::English};
  std::vector<std::string> questions_;
  bool answer_ = true;
};

// A profile that passes the checks with nothing but a name and an SSID. Tests break or change
// single fields of it, so a new check that refuses these defaults would fail many of them at once.
StationProfile Valid(const std::string& name = "Home") {
  StationProfile p;
  p.name = name;
  p.ssid = "HomeNet";
  return p;
}

TEST_F(ProfileCommitTest, ChecksRunInOrderAndNameThePageToShow) {
  struct Case {
    const char* what;
    std::function<void(StationProfile&)> make;
    ProfileCheck check;
    EditorPage page;
    std::string message;
    MessageIcon icon;
  };
  // Each profile also fails a later check, which must not be the one reported.
  const Case cases[] = {
      {"blank name before the ad hoc SSID",
       [](StationProfile& p) {
         // Spaces rather than an empty string: a name counts as blank by what is left after
         // trimming, the same trimming that stores "  Cabin  " as "Cabin" further down.
         p.name = "   ";
         p.networkType = 0;
         p.ssid.clear();
       },
       ProfileCheck::Name, EditorPage::SystemConfiguration, English(str::kEnterProfileName), MessageIcon::Error},
      {"ad hoc SSID before 802.1X",
       [](StationProfile& p) {
         p.networkType = 0;
         p.ssid.clear();
         p.use8021x = 1;
       },
       ProfileCheck::Ssid, EditorPage::SystemConfiguration, English(str::kEnterSsid), MessageIcon::Error},
      {"802.1X before the WEP keys",
       [](StationProfile& p) {
         p.authenType = 1;
         p.encryption = 0;
         p.use8021x = 1;
         // MD5 with an identity but no password is the failure to report. The two-character WEP
         // key is the later one, and would give ProfileCheck::WepKeys if the order were turned
         // round.
         p.authenProtocol = 3;  // MD5: the keys are typed and checked too
         p.identity = "alice";
         p.wepKey[0] = "12";
       },
       ProfileCheck::Dot1x, EditorPage::Security, English(str::kMd5PasswordRequired), MessageIcon::Error},
      {"pre-shared key before LEAP",
       [](StationProfile& p) {
         p.authenType = 7;
         p.encryption = 6;
         // Five characters, below the eight a WPA passphrase needs. LEAP is switched on without a
         // user name or password, so the LEAP check would fail as well.
         p.wpaPsk = "short";
         p.leapEnabled = 1;
       },
       ProfileCheck::PreSharedKey, EditorPage::Security, English(str::kInvalidPreSharedKey), MessageIcon::Plain},
      {"WEP keys before LEAP",
       [](StationProfile& p) {
         p.authenType = 1;
         p.encryption = 0;
         // Three hex digits, where a WEP key has 10 or 26.
         p.wepKey[0] = "123";
         p.leapEnabled = 1;
       },
       ProfileCheck::WepKeys, EditorPage::Security, English(str::kWepKeyHexLength), MessageIcon::Plain},
      {"LEAP without a password",
       [](StationProfile& p) {
         p.leapEnabled = 1;
         // WEP is chosen but no key is filled in. The WEP check runs before LEAP and must let that
         // pass, or this case would report WepKeys.
         p.encryption = 0;
         p.leapUserName = "bob";
       },
       ProfileCheck::Leap, EditorPage::Unchanged, English(str::kLeapIdAndPasswordRequired), MessageIcon::Error},
  };
  for (const Case& c : cases) {
    // A new profile for each case, so what one case breaks does not reach the next.
    StationProfile p = Valid();
    c.make(p);
    const CommitOutcome outcome = Commit(p, {"", true});
    EXPECT_EQ(outcome.result, CommitResult::kCheckFailed) << c.what;
    EXPECT_EQ(outcome.check, c.check) << c.what;
    EXPECT_EQ(outcome.page, c.page) << c.what;
    EXPECT_EQ(outcome.message, c.message) << c.what;
    EXPECT_EQ(outcome.icon, c.icon) << c.what;
  }
  // Looked at once after the loop: a profile written by any of the cases would still be listed
  // here.
  EXPECT_TRUE(Names().empty()) << "nothing stored";
}

TEST_F(ProfileCommitTest, NamesAndSsidsOverTheirLimitsAreRefused) {
  StationProfile longSsid = Valid();
  // Its 19 characters are well under 32, so a limit that counted characters would let this SSID
  // through; only the count of 35 bytes refuses it.
  longSsid.ssid = std::string(11, 'x') + std::string(
                                             "\xe4\xb8\xad\xe6\x96\x87\xe4\xb8\xad\xe6\x96\x87\xe4\xb8\xad\xe6\x96\x87"
                                             "\xe4\xb8\xad\xe6\x96\x87");  // 11 + 24 = 35 bytes, 19 characters
  CommitOutcome outcome = Commit(longSsid, {"", true});
  EXPECT_EQ(outcome.result, CommitResult::kTooLong);
  // The SSID counts bytes, and its message says so.
  EXPECT_EQ(outcome.message, "Please enter no more than 32 bytes (an accented letter takes 2, a Chinese character 3).");
  EXPECT_EQ(outcome.page, EditorPage::SystemConfiguration);

  // 32 characters of three bytes each are a name, not an overrun.
  StationProfile wideName = Valid();
  wideName.name.clear();
  for (int i = 0; i < 32; ++i) wideName.name += "\xe4\xb8\xad";
  EXPECT_TRUE(Commit(wideName, {"", true}).stored());
  // The 33rd character. The name before it already took 96 bytes and was stored, so it is the
  // number of characters that tips this one over.
  wideName.name += "x";
  outcome = Commit(wideName, {"", true});
  EXPECT_EQ(outcome.result, CommitResult::kTooLong);
  EXPECT_EQ(outcome.message, "Please enter no more than 32 characters.");
}

// Needs no store or registry, so it is a plain TEST without the fixture.
TEST(LimitTexts, TheSsidLimitSaysBytesInBothLanguages) {
  EXPECT_EQ(TooManyBytesText(32, resources::Language::TraditionalChinese),
            "請輸入不超過 32 個位元組（重音字母佔 2 個位元組，中文字佔 3 個）。");
  EXPECT_EQ(TooManyCharactersText(32, resources::Language::TraditionalChinese), "請輸入不超過 32 個字元。");
}

TEST_F(ProfileCommitTest, AddingANameThatExistsInOtherCaseIsRefused) {
  ASSERT_TRUE(Commit(Valid("PROF1"), {"PROF1", true}).stored());
  // The add flag decides here. The same difference in letter case on an edit, with false as the
  // second value, overwrites the profile instead.
  const CommitOutcome outcome = Commit(Valid("prof1"), {"prof1", true});
  EXPECT_EQ(outcome.result, CommitResult::kDuplicateName);
  EXPECT_EQ(outcome.message, "Duplicate profile name");
  EXPECT_EQ(outcome.page, EditorPage::SystemConfiguration);
  EXPECT_TRUE(questions_.empty()) << "adding asks nothing";
  EXPECT_EQ(Names(), (std::vector<std::string>{"PROF1"}));
}

TEST_F(ProfileCommitTest, EditingUnderANewNameAsksAndKeepsTheOldProfile) {
  ASSERT_TRUE(Commit(Valid("Home"), {"Home", true}).stored());
  // The spaces around the name must be gone before it is stored: the list below expects "Cabin".
  StationProfile renamed = Valid("  Cabin  ");
  renamed.ssid = "CabinNet";

  answer_ = false;
  CommitOutcome outcome = Commit(renamed, {"Home", false});
  EXPECT_EQ(outcome.result, CommitResult::kCancelled);
  EXPECT_EQ(outcome.page, EditorPage::SystemConfiguration);
  // The user has just answered the question, so a cancel brings no message of its own.
  EXPECT_TRUE(outcome.message.empty());
  EXPECT_EQ(questions_, (std::vector<std::string>{"Create another profile?"}));
  EXPECT_EQ(Names(), (std::vector<std::string>{"Home"}));

  answer_ = true;
  // The same profile and mode as the cancelled try, with only the answer changed: a cancel leaves
  // nothing behind that blocks a second OK.
  ASSERT_TRUE(Commit(renamed, {"Home", false}).stored());
  EXPECT_EQ(Names(), (std::vector<std::string>{"Cabin", "Home"})) << "stored trimmed, the old one stays";
  StationProfile home;
  // Loads the old profile as well, because its name in the list would not show whether the new
  // SSID had been written over it.
  ASSERT_TRUE(store_.LoadProfile("Home", home));
  EXPECT_EQ(home.ssid, "HomeNet");
}

// Names are compared without regard to case, so "HOME" is still the profile being edited: no
// question, no second profile, and the values go into the existing key.
TEST_F(ProfileCommitTest, ChangingOnlyTheLetterCaseOverwritesWithoutAsking) {
  ASSERT_TRUE(Commit(Valid("Home"), {"Home", true}).stored());
  StationProfile same = Valid("HOME");
  same.ssid = "Changed";
  ASSERT_TRUE(Commit(same, {"Home", false}).stored());
  EXPECT_TRUE(questions_.empty());
  EXPECT_EQ(Names(), (std::vector<std::string>{"Home"})) << "the key keeps its letter case";
  StationProfile stored;
  ASSERT_TRUE(store_.LoadProfile("Home", stored));
  EXPECT_EQ(stored.ssid, "Changed");
}

TEST_F(ProfileCommitTest, AProfileTheStoreRefusesIsReportedAndNothingIsWritten) {
  // A backslash separates keys in a registry path, so this name would mean a key "slash" below a
  // key "Back". The last check makes sure that not even the outer key was created.
  const CommitOutcome outcome = Commit(Valid("Back\\slash"), {"Back\\slash", true});
  // The refusal comes from the store after the editor's own checks have passed, hence kNotStored
  // instead of kCheckFailed and no page to turn to.
  EXPECT_EQ(outcome.result, CommitResult::kNotStored);
  EXPECT_FALSE(outcome.stored());
  EXPECT_EQ(outcome.page, EditorPage::Unchanged);
  EXPECT_NE(outcome.message.find("could not be stored"), std::string::npos) << outcome.message;
  EXPECT_TRUE(Names().empty());
  EXPECT_FALSE(registry_->KeyExists(RegRoot::LocalMachine, store_.StationKeyPath() + "\\Back"));
}

// An edit of a profile whose secrets could not be revealed holds empty
// values in their place: it is refused before any check, naming them.
TEST_F(ProfileCommitTest, AnEditThatCouldNotReadSomeSecretsIsRefusedNamingThem) {
  StationProfile wep = Valid("Cafe");
  wep.encryption = 0;
  wep.wepKey[0] = "0123456789";
  ASSERT_TRUE(Commit(wep, {"Cafe", true}).stored());
  // Takes the raw name, type and bytes of each value, so even a rewrite that loads back the same
  // would show if its bytes differ. A key that cannot be read gives an empty list.
  const auto rows = [&] {
    std::vector<std::tuple<std::string, platform::RegType, std::vector<std::uint8_t>>> all;
    const auto values = registry_->Values(RegRoot::LocalMachine, *store_.ProfileKeyPath("Cafe"));
    for (const auto& v : values.value_or(std::vector<platform::RegValue>{})) all.emplace_back(v.name, v.type, v.data);
    return all;
  };
  const auto before = rows();

  // Has no WEP key, just as an edit looks when the key could not be revealed. Storing it would
  // wipe the real one.
  StationProfile edited = Valid("Cafe");
  edited.psMode = 1;
  edited.wpaPsk = "short";  // a later check would fail too
  CommitMode mode{"Cafe", false};
  // The committer goes by the list it is handed. The test fills it in directly, though the
  // protection key is still in place and the values could be read.
  mode.unreadableSecrets = {"WEPKey1", "TunnelPassword"};
  const CommitOutcome outcome = Commit(edited, mode);
  EXPECT_EQ(outcome.result, CommitResult::kSecretsUnreadable);
  EXPECT_EQ(outcome.page, EditorPage::Security);
  EXPECT_EQ(outcome.message,
            "The stored values WEPKey1, TunnelPassword of the profile \"Cafe\" cannot be revealed with the current "
            "protection key, so the profile cannot be edited: storing it would replace them with empty values. Put "
            "the right protection key back, or delete the profile and add it again with its keys and passwords.");
  EXPECT_EQ(rows(), before);
  EXPECT_NE(UnreadableSecretsText("Cafe", {"WEPKey1"}, resources::Language::TraditionalChinese).find("WEPKey1"),
            std::string::npos);
}

// An edit stores over the profile only as it loaded it: one stored
// meanwhile is not undone.
TEST_F(ProfileCommitTest, AnEditOfAProfileChangedMeanwhileStoresNothing) {
  ASSERT_TRUE(Commit(Valid("Home"), {"Home", true}).stored());
  StationProfile loaded = Valid("Home");
  profiles::LoadedProfile from;
  // The third argument receives the stored values as they were read. They are the baseline that
  // Commit later compares with the store.
  ASSERT_TRUE(store_.LoadProfile("Home", loaded, &from));
  StationProfile theirs = loaded;
  theirs.ssid = "Theirs";
  // Plays the other window. Its mode has no loadedValues, so it is stored without a comparison.
  ASSERT_TRUE(Commit(theirs, {"Home", false}).stored());

  StationProfile mine = loaded;
  // Changes another field than the other window did, yet is refused: the profile is compared as a
  // whole. Stored as it is, it would also put the old SSID back.
  mine.psMode = 1;
  CommitMode mode{"Home", false};
  mode.loadedValues = from.values;
  const CommitOutcome outcome = Commit(mine, mode);
  EXPECT_EQ(outcome.result, CommitResult::kChangedMeanwhile);
  EXPECT_NE(outcome.message.find("changed or deleted elsewhere"), std::string::npos) << outcome.message;
  StationProfile stored = Valid("Home");
  // Refreshes from along with the profile, which the second try needs.
  ASSERT_TRUE(store_.LoadProfile("Home", stored, &from));
  EXPECT_EQ(stored.ssid, "Theirs");
  EXPECT_EQ(stored.psMode, 0u);

  mine = stored;
  mine.psMode = 1;
  // Without the new baseline the mode would still hold the values from before "Theirs", and this
  // commit would be refused as well.
  mode.loadedValues = from.values;
  ASSERT_TRUE(Commit(mine, mode).stored());
  ASSERT_TRUE(store_.LoadProfile("Home", stored));
  EXPECT_EQ(stored.ssid, "Theirs");
  EXPECT_EQ(stored.psMode, 1u);
}

}  // namespace
}  // namespace tessaly::editor
