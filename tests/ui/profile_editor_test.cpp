// The profile editor's windows: the Configuration page's rules and threshold
// boxes, the sheet's OK routine with the message and the page shown after
// each failure, and a damaged stored profile that opens with defaults and
// stays as it was until OK.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>
#include <tuple>

#include "editor/sys_config.h"
#include "editor/ui/auth_secu_page_widget.h"
#include "editor/ui/profile_sheet.h"
#include "platform/system_root.h"
#include "profiles/profile_store.h"
#include "profiles/ui/threshold_controls.h"
#include "support/test_root.h"
#include "ui/ui_fakes.h"

namespace tessaly::ui {
namespace {

using platform::RegRoot;
using platform::RegValue;
using testing::Control;
namespace ids = editor::sys_config_ids;

// The constructor creates this key, card_ points at it and Store() opens it, so what a test saves
// through Store() is what a sheet finds, and the other way round.
constexpr const char* kAdapter = "System\\CurrentControlSet\\Control\\Class\\{4D36E972}\\0005";

class ProfileEditorTest : public ::testing::Test {
 protected:
  // Runs before each test on a fresh fixture, so no profile, message or question carries over from
  // one test to the next.
  ProfileEditorTest() {
    card_.adapterKeyPath = kAdapter;
    card_.driverVersion = 0x0501;
    registry_->CreateKey(RegRoot::LocalMachine, kAdapter);
  }

  // Each call builds a separate sheet over the same registry, protection, card and prompts. A test
  // can therefore open a second sheet on what the first one left, and prompts_ gathers the
  // messages of both.
  std::unique_ptr<CProfileSheet> Sheet(resources::StringId caption = resources::str::kAddProfileCaption) {
    return std::make_unique<CProfileSheet>(
        ProfileSheetServices{*registry_, protection_, card_, prompts_, resources::Language::English,
                             AuthSecuPageFactory({}, runner_, prompts_, resources::Language::English)},
        caption);
  }
  // Returns a new store each time, so a check made through it reads what is in the registry and
  // not what a sheet holds in its controls.
  profiles::ProfileStore Store() { return profiles::ProfileStore(*registry_, protection_, kAdapter); }
  // Every value of a key as (name, type, bytes).
  std::vector<std::tuple<std::string, platform::RegType, std::vector<std::uint8_t>>> Rows(const std::string& key) {
    std::vector<std::tuple<std::string, platform::RegType, std::vector<std::uint8_t>>> all;
    // A key whose values cannot be listed gives an empty result here, not a test failure.
    for (const RegValue& v : registry_->Values(RegRoot::LocalMachine, key).value_or(std::vector<RegValue>{}))
      all.emplace_back(v.name, v.type, v.data);
    return all;
  }

  // Tries both kinds of control, so one call fills a line edit such as kName or an editable list
  // such as kSsid. An id that is neither is passed over without a failure.
  void SetText(QWidget& root, int id, const QString& text) {
    if (auto* edit = Control<QLineEdit>(root, id)) edit->setText(text);
    if (auto* combo = Control<QComboBox>(root, id)) combo->setEditText(text);
  }
  void Choose(QWidget& root, int id, int index) {
    auto* list = Control<QComboBox>(root, id);
    list->setCurrentIndex(index);
    // Qt sends activated only when the user picks an entry, not on setCurrentIndex, so it is
    // emitted by hand to reach the handlers that a real choice would reach.
    emit list->activated(index);
  }
  // Hands the box a focus-out event directly, so the correction on leaving runs at once and the
  // window needs neither to be shown nor to have the focus. sendEvent does not take ownership,
  // which is why the event can live on the stack.
  void Leave(QWidget* box) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(box, &out);
  }

  // Must stay ahead of protection_, whose initializer builds its key path from root_. Members are
  // built in this order and destroyed in reverse, so the root also outlives the others.
  tessaly::testing::TestRoot root_;
  std::unique_ptr<platform::Registry> registry_ = platform::OpenSystemRegistry();
  platform::DataProtection protection_{root_ / "protect.key"};
  driver::CardState card_;
  testing::RecordingPrompts prompts_;
  // Cancels a dialog that is run through it, so a test does not wait for a user.
  testing::ScriptedRunner runner_{[](QDialog& dialog) { dialog.reject(); }};
};

TEST_F(ProfileEditorTest, NetworkTypeDecidesChannelPreambleAndPowerControls) {
  auto sheet = Sheet();
  sheet->StartAdd("PROF1", {"", 1, 0, 1, 1});
  SysConfigPageWidget& page = sheet->SystemConfiguration();
  // The sheet is never shown in this test, so isVisible would be false for any control on it.
  // isHidden tells whether the control itself was hidden.
  EXPECT_TRUE(Control<QWidget>(page, ids::kChannel)->isHidden());
  EXPECT_FALSE(Control<QWidget>(page, ids::kPreamble)->isEnabled());
  EXPECT_TRUE(Control<QWidget>(page, ids::kPsm)->isEnabled());
  EXPECT_EQ(Control<QComboBox>(page, ids::kTxPower)->count(), 7);

  Choose(page, ids::kPreamble, 1);
  Choose(page, ids::kNetworkType, 0);  // ad hoc
  EXPECT_FALSE(Control<QWidget>(page, ids::kChannel)->isHidden());
  EXPECT_TRUE(Control<QWidget>(page, ids::kPreamble)->isEnabled());
  EXPECT_FALSE(Control<QWidget>(page, ids::kPsm)->isEnabled());
  EXPECT_FALSE(Control<QWidget>(page, ids::kCamOnAcPower)->isEnabled());
  // Chosen again after the switch to ad hoc, so the last check starts from entry 1 whatever that
  // switch did to the earlier choice.
  Choose(page, ids::kPreamble, 1);
  Choose(page, ids::kNetworkType, 1);  // back: the preamble returns to Auto
  EXPECT_EQ(Control<QComboBox>(page, ids::kPreamble)->currentIndex(), 0);
}

TEST_F(ProfileEditorTest, ThresholdBoxesCorrectOnLeavingAndFollowTheirSwitches) {
  auto sheet = Sheet();
  profiles::StationProfile stored;
  stored.name = "Home";
  stored.useFrag = 1;
  stored.fragThreshold = 1024;
  // The sheet already exists at this point. The profile is read by StartEdit, so it has to be
  // stored before that call, not before the sheet is built.
  ASSERT_TRUE(Store().SaveProfile(stored).ok());
  sheet->StartEdit("Home");
  SysConfigPageWidget& page = sheet->SystemConfiguration();
  auto* frag = Control<NumericEditBox>(page, ids::kFragEdit);
  auto* fragSlider = Control<QSlider>(page, ids::kFragSlider);
  int beeps = 0;
  // Counts the beeps, which lets the test tell a corrected entry from an accepted one.
  frag->SetBeep([&] { ++beeps; });
  EXPECT_EQ(frag->text(), "1024");
  EXPECT_EQ(fragSlider->value(), 1024);
  EXPECT_TRUE(frag->isEnabled());
  EXPECT_FALSE(Control<QWidget>(page, ids::kRtsEdit)->isEnabled());
  // The two thresholds rest at different values when switched off: 2347 for RTS, 2346 for
  // fragmentation.
  EXPECT_EQ(Control<QLineEdit>(page, ids::kRtsEdit)->text(), "2347");

  // Setting the text corrects nothing by itself; the range 256 to 2346 is applied on leaving. 100
  // is raised to 256 and 3000 is lowered to 2346, with one beep each.
  frag->setText("100");
  Leave(frag);
  EXPECT_EQ(frag->text(), "256");
  EXPECT_EQ(fragSlider->value(), 256);
  EXPECT_EQ(beeps, 1);
  frag->setText("3000");
  Leave(frag);
  EXPECT_EQ(frag->text(), "2346");
  EXPECT_EQ(beeps, 2);
  // 700 lies within the range, so it stays, the slider follows and the count of beeps remains 2.
  frag->setText("700");
  Leave(frag);
  EXPECT_EQ(fragSlider->value(), 700);
  EXPECT_EQ(beeps, 2);

  // click() acts as the user would and also emits clicked, which setChecked would not.
  Control<QCheckBox>(page, ids::kUseFrag)->click();  // off: back to 2346
  EXPECT_EQ(frag->text(), "2346");
  EXPECT_EQ(fragSlider->value(), 2346);
  EXPECT_FALSE(frag->isEnabled());
  ASSERT_TRUE(sheet->RunOkRoutine());
  const auto key = *Store().ProfileKeyPath("Home");
  EXPECT_EQ(registry_->GetText(RegRoot::LocalMachine, key, "UseFrag"), "0");
  // The disabled box displays 2346, but a threshold that is switched off is stored as 0.
  EXPECT_EQ(registry_->GetText(RegRoot::LocalMachine, key, "FragThresh"), "0");
}

// The stored key is bad from the start, yet the blank name and then the empty SSID are reported
// before it. Each step repairs the failure just seen so that OK reaches the next check, which
// makes the order of the steps part of the test.
TEST_F(ProfileEditorTest, OkFailuresShowTheirMessageAndTheirPage) {
  // A stored profile whose key is too short: the security page keeps it, so
  // the check names the security page.
  profiles::StationProfile stored;
  stored.name = "Office";
  stored.ssid = "OfficeWPA2";
  stored.authenType = 7;
  stored.encryption = 6;
  stored.wpaPsk = "short";
  ASSERT_TRUE(Store().SaveProfile(stored).ok());
  auto sheet = Sheet(resources::str::kEditProfileCaption);
  sheet->StartEdit("Office");
  SysConfigPageWidget& page = sheet->SystemConfiguration();

  // A name made only of spaces counts as no name.
  SetText(page, ids::kName, "   ");
  EXPECT_FALSE(sheet->RunOkRoutine());
  EXPECT_EQ(prompts_.messages.back(), "Please enter profile name");
  EXPECT_EQ(prompts_.icons.back(), PromptIcon::kError);
  EXPECT_EQ(sheet->ShownPage(), CProfileSheet::Page::SystemConfiguration);

  // Differs from the stored "Office" in letter case alone, so it still means the same profile and
  // must not bring up the question asked on a rename.
  SetText(page, ids::kName, "OFFICE");
  SetText(page, ids::kSsid, "");
  Choose(page, ids::kNetworkType, 0);
  EXPECT_FALSE(sheet->RunOkRoutine());
  EXPECT_EQ(prompts_.messages.back(), "Please enter SSID");

  // The SSID is still empty here. Only the ad hoc type insists on one, so going back to
  // infrastructure lets OK get as far as the key.
  Choose(page, ids::kNetworkType, 1);
  EXPECT_FALSE(sheet->RunOkRoutine());
  EXPECT_EQ(prompts_.messages.back(),
            "Invalid WPA Pre-Shared key. WPA-PSK used field should use 8-63 ASCII characters or 64 Hex characters.");
  EXPECT_EQ(prompts_.icons.back(), PromptIcon::kNone);
  EXPECT_EQ(sheet->ShownPage(), CProfileSheet::Page::Security);
  EXPECT_EQ(prompts_.questions.size(), 0u) << "a change of letter case asks nothing";

  // Typed on the security page itself: LEAP without a user name. The page
  // hands its values over and the one check names it, once.
  sheet->show();
  QWidget& security = *sheet->Security().Widget();
  Choose(security, 1012, 2);  // LEAP
  // Taken before OK so that the size check proves exactly one new message, whatever number came
  // earlier.
  const std::size_t shown = prompts_.messages.size();
  EXPECT_FALSE(sheet->RunOkRoutine());
  ASSERT_EQ(prompts_.messages.size(), shown + 1);
  EXPECT_EQ(prompts_.messages.back(),
            resources::LoadString(resources::str::kLeapIdAndPasswordRequired, resources::Language::English));
  EXPECT_EQ(sheet->ShownPage(), CProfileSheet::Page::Security) << "left where it was";
  EXPECT_EQ(sheet->result(), 0) << "still open";
  profiles::StationProfile after;
  ASSERT_TRUE(Store().LoadProfile("Office", after));
  // The SSID box has been empty since the second step, so a store at any later OK would have
  // replaced this value.
  EXPECT_EQ(after.ssid, "OfficeWPA2") << "nothing stored";
}

TEST_F(ProfileEditorTest, RenameAsksAndADuplicateNameIsRefusedOnTheConfigurationPage) {
  for (const char* name : {"PROF1", "Home"}) {
    profiles::StationProfile p;
    p.name = name;
    ASSERT_TRUE(Store().SaveProfile(p).ok());
  }
  auto add = Sheet();
  // Names are compared without regard to letter case: "prof1" collides with the stored "PROF1".
  add->StartAdd("prof1", {});
  EXPECT_FALSE(add->RunOkRoutine());
  EXPECT_EQ(prompts_.messages.back(), "Duplicate profile name");
  EXPECT_EQ(add->ShownPage(), CProfileSheet::Page::SystemConfiguration);

  auto edit = Sheet(resources::str::kEditProfileCaption);
  edit->StartEdit("Home");
  SetText(edit->SystemConfiguration(), ids::kName, "CABIN");
  // Answering no makes OK fail but leaves the sheet usable, so the same sheet can be tried again
  // with yes below.
  prompts_.answer = false;
  EXPECT_FALSE(edit->RunOkRoutine());
  EXPECT_EQ(prompts_.questions, (std::vector<std::string>{"Create another profile?"}));
  prompts_.answer = true;
  ASSERT_TRUE(edit->RunOkRoutine());
  EXPECT_EQ(edit->result(), QDialog::Accepted);
  EXPECT_EQ(edit->Stored().name, "CABIN");
  // A changed name stores a further profile and keeps the old one: "Home" is still listed beside
  // "CABIN".
  EXPECT_EQ(Store().ListProfiles(), (std::vector<std::string>{"CABIN", "Home", "PROF1"}));
}

TEST_F(ProfileEditorTest, OkOnAProfileDeletedMeanwhileSaysSoClosesAndStoresNothing) {
  profiles::StationProfile stored;
  stored.name = "Home";
  stored.ssid = "HomeNet";
  ASSERT_TRUE(Store().SaveProfile(stored).ok());
  auto sheet = Sheet(resources::str::kEditProfileCaption);
  sheet->StartEdit("Home");
  // Shown first so that the isVisible check below means something; a sheet that was never shown
  // would pass it as well.
  sheet->show();
  ASSERT_TRUE(Store().DeleteProfile("Home"));  // tessalyctl profile delete Home

  // False means that nothing was stored, not that the sheet is still open: here it closes all the
  // same.
  EXPECT_FALSE(sheet->RunOkRoutine());
  ASSERT_FALSE(prompts_.messages.empty());
  EXPECT_EQ(prompts_.messages.back(),
            "The profile 'Home' no longer exists (it was deleted elsewhere); nothing was stored.");
  EXPECT_FALSE(sheet->isVisible()) << "closed";
  EXPECT_TRUE(Store().ListProfiles().empty());
}

TEST_F(ProfileEditorTest, ADamagedProfileOpensWithDefaultsAndIsRewrittenOnlyByOk) {
  // The path is available for a name that has no key yet. The key is then filled value by value,
  // since SaveProfile would write well-formed ones.
  const std::string key = *Store().ProfileKeyPath("Broken");
  ASSERT_TRUE(registry_->CreateKey(RegRoot::LocalMachine, key));
  const std::vector<RegValue> damaged = {
      RegValue::Dword("NetworkType", 0),                    // wrong type
      RegValue::Text("SSID", std::string(200, 'x')),        // too long to read
      RegValue::Binary("WPAPSK", {'T', 'P', 'S', '1', 9}),  // cannot be revealed
      RegValue::Text("Channel", "eleven"),
      RegValue::Text("ClientCertLen", "99"),
      RegValue::Text("ClientCertData", "0a"),  // one byte for a length of 99
      RegValue::Text("RtsThresh", "-5"),
  };
  for (const RegValue& value : damaged) ASSERT_TRUE(registry_->SetValue(RegRoot::LocalMachine, key, value));
  // The rows carry type and bytes, so even a rewrite of the same number under another type would
  // show as a difference.
  const auto before = Rows(key);

  {
    auto sheet = Sheet(resources::str::kEditProfileCaption);
    sheet->StartEdit("Broken");
    SysConfigPageWidget& page = sheet->SystemConfiguration();
    EXPECT_EQ(Control<QLineEdit>(page, ids::kName)->text(), "Broken");
    EXPECT_EQ(Control<QComboBox>(page, ids::kSsid)->currentText(), "");
    // Entry 0 would be ad hoc, the number held in the wrongly typed value. Entry 1 shows that the
    // value was dropped for the default, not converted.
    EXPECT_EQ(Control<QComboBox>(page, ids::kNetworkType)->currentIndex(), 1);
    EXPECT_EQ(Control<QLineEdit>(page, ids::kRtsEdit)->text(), "2347");
    sheet->reject();
  }
  // Compared after the block has destroyed the sheet, so a write made during its destruction would
  // be caught too.
  EXPECT_EQ(Rows(key), before) << "opening and cancelling writes nothing";

  auto sheet = Sheet(resources::str::kEditProfileCaption);
  sheet->StartEdit("Broken");
  ASSERT_TRUE(sheet->RunOkRoutine());
  EXPECT_EQ(registry_->GetText(RegRoot::LocalMachine, key, "NetworkType"), "1");
  EXPECT_EQ(registry_->GetText(RegRoot::LocalMachine, key, "SSID"), "");
  EXPECT_EQ(registry_->GetText(RegRoot::LocalMachine, key, "ClientCertLen"), "1") << "the bytes that were there";
  EXPECT_EQ(registry_->GetText(RegRoot::LocalMachine, key, "ClientCertData"), "0a");
}

// Secrets the protection key cannot reveal open as empty values: OK never
// stores them over the real ones, and says which they are.
TEST_F(ProfileEditorTest, OkRefusesToStoreAProfileWhoseSecretsCouldNotBeRevealed) {
  profiles::StationProfile stored;
  stored.name = "Corp";
  stored.ssid = "CorpNet";
  stored.authenType = 6;  // WPA2 with 802.1X, PEAP
  stored.encryption = 6;
  stored.use8021x = 1;
  stored.identity = "alice";
  stored.tunnelIdentity = "alice";
  stored.tunnelPassword = "wonderland";
  ASSERT_TRUE(Store().SaveProfile(stored).ok());
  const std::string key = *Store().ProfileKeyPath("Corp");
  // Taken while the right key is still in place, after the only save this test makes.
  const auto before = Rows(key);
  // Another machine's key in place of the right one.
  const std::filesystem::path keyFile = root_ / "protect.key";
  // The right key is moved away first, so the object built on this path next cannot pick it up.
  // protection_ was already used for the save above, so the refusal relies on it not holding on to
  // the first key.
  std::filesystem::rename(keyFile, root_ / "right.key");
  ASSERT_TRUE(platform::DataProtection(keyFile).Protect("x"));

  auto sheet = Sheet(resources::str::kEditProfileCaption);
  sheet->StartEdit("Corp");
  // The SSID is not a secret and opens as stored, even with the wrong key.
  EXPECT_EQ(Control<QComboBox>(sheet->SystemConfiguration(), ids::kSsid)->currentText(), "CorpNet");
  EXPECT_FALSE(sheet->RunOkRoutine());
  ASSERT_EQ(prompts_.messages.size(), 1u);
  // Only the tunnel password was given a value above, yet the message names all eight protected
  // values.
  EXPECT_EQ(prompts_.messages[0],
            "The stored values LeapPassword, WPAPSK, WEPKey1, WEPKey2, WEPKey3, WEPKey4, Password, TunnelPassword "
            "of the profile \"Corp\" cannot be revealed with the current protection key, so the profile cannot be "
            "edited: storing it would replace them with empty values. Put the right protection key back, or delete "
            "the profile and add it again with its keys and passwords.");
  EXPECT_EQ(prompts_.icons[0], PromptIcon::kError);
  EXPECT_EQ(sheet->ShownPage(), CProfileSheet::Page::Security);
  EXPECT_NE(sheet->result(), QDialog::Accepted);
  EXPECT_EQ(Rows(key), before) << "nothing stored";

  // With the right key back, the secrets are there as they were.
  std::filesystem::remove(keyFile);
  std::filesystem::rename(root_ / "right.key", keyFile);
  profiles::StationProfile after;
  // Loads from the registry again, which shows that the stored secret itself was never replaced.
  ASSERT_TRUE(Store().LoadProfile("Corp", after));
  EXPECT_EQ(after.tunnelPassword, "wonderland");
}

}  // namespace
}  // namespace tessaly::ui
