// The Site Survey page window over its logic (manual clock, fake card,
// recording queue) and the hidden SSID dialog, answered through a scripted
// dialog runner.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <cstdlib>
#include <utility>

#include "editor/security_form.h"
#include "editor/ui/auth_secu_dlg.h"
#include "platform/manual_clock.h"
#include "platform/registry.h"
#include "platform/ui/window_title.h"
#include "resources/dialog_texts.h"
#include "scanlist/bss_list_builder.h"
#include "sitesurvey/ui/hidden_ssid_dlg.h"
#include "sitesurvey/ui/site_surv_page_widget.h"
#include "support/fake_card_transport.h"
#include "support/survey_page_fakes.h"
#include "support/test_root.h"
#include "ui/list_look.h"
#include "ui/ui_fakes.h"
#include "ui/window_picture.h"

namespace tessaly::ui {
namespace {

using namespace std::chrono_literals;
using testing::Control;
using testing::RecordingPrompts;
using testing::ScriptedRunner;
namespace ids = sitesurvey::survey_ids;

// Runs the Site Survey page on a made-up scan list and checks its rows, buttons, dialogs and the
// commands it sends. A test prepares the card state, scan buffer and transport answers first, then
// builds the page and advances the manual clock by two seconds, after which the rows are there to
// select. Connect and double click may open a dialog, which the fixture's script works before the
// click returns; what the page sends ends up in the recorded commands. The hidden SSID dialog is
// also tested alone, without the fixture.
constexpr const char* kAdapterKey = "System\\CurrentControlSet\\Control\\Class\\{4D36E972}\\0007";

// A profile page stand-in that is its own adder, as the real one is.
class AddingPage final : public QWidget, public editor::ProfileAdder {
 public:
  // Answering true stands for an editor that accepted the profile, the case in which the survey
  // page has to bring up the Profile tab.
  bool AddProfile(const editor::AddProfileStart& start) override {
    added.push_back(start.ssid);
    return true;
  }
  std::vector<std::string> added;
};

class SiteSurveyWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The registry pointer is tested before it is used, and a failure here stops the test before
    // MakePage dereferences it.
    ASSERT_TRUE(registry && registry->CreateKey(platform::RegRoot::LocalMachine, kAdapterKey));
    channel.SetDevicePath("card");
    // The card points at the key just created, so a value a test writes under kAdapterKey is the
    // one the page finds for this adapter.
    card.adapterKeyPath = kAdapterKey;
    card.radioOn = true;
    card.isAdministrator = true;
    card.osVersionCode = driver::kOsWinXp;
    tessaly::testing::TestBssEntry hidden;
    hidden.ssid = "";
    hidden.mac = {0x02, 0x00, 0x41, 0x00, 0x00, 0x08};
    tessaly::testing::TestBssEntry lobby;
    lobby.ssid = "Lobby";
    lobby.mac = {0x02, 0x00, 0x4C, 0x00, 0x00, 0x01};
    // The tests count on this order: Lobby is row 0 and the network without a name is row 1.
    card.bssListBuffer = tessaly::testing::BuildBssList({lobby, hidden});
    transport.AnswerU32(driver::OID_GEN_MEDIA_CONNECT_STATUS, driver::kMediaConnected);
    // The same address as Lobby's entry, which makes row 0 the connected one with the icon and the
    // "Connected" status.
    transport.Answer(driver::OID_802_11_BSSID, {0x02, 0x00, 0x4C, 0x00, 0x00, 0x01});
    const auto ssid = driver::EncodeSsid(driver::SsidFromText("Lobby"));
    transport.Answer(driver::OID_802_11_SSID, {ssid.begin(), ssid.end()});
  }

  // Tests that need another scan list, card state or transport answer set it before calling this.
  // Hooks left empty give the page its own behaviour, such as opening its own security dialog.
  std::unique_ptr<SiteSurvPageWidget> MakePage(SiteSurveyPageHooks hooks = {},
                                               resources::Language language = resources::Language::English) {
    return std::make_unique<SiteSurvPageWidget>(
        SiteSurveyPageParts{channel, card, *registry, clock, commands, prompts, runner, language}, std::move(hooks));
  }

  tessaly::testing::TestRoot root;
  // Opened on a file below root, so root has to be declared first; it is then also destroyed after
  // the registry.
  std::unique_ptr<platform::Registry> registry = platform::OpenRegistry(root / "registry.db");
  tessaly::testing::FakeCardTransport transport;
  platform::ManualClock clock;
  // Built from transport and clock, which must therefore stay declared above it.
  driver::OidChannel channel{transport, clock};
  driver::CardState card;
  tessaly::testing::RecordingCommands commands;
  RecordingPrompts prompts;
  // The default turns down a dialog that a test did not expect, so the run ends instead of waiting
  // for input.
  std::function<void(QDialog&)> script = [](QDialog& dialog) { dialog.reject(); };
  // The lambda looks up script at the time a dialog runs, so a test can replace script after the
  // page has been built, and again between two clicks.
  ScriptedRunner runner{[this](QDialog& dialog) { script(dialog); }};
};

TEST_F(SiteSurveyWindowTest, ColumnsRowsIconAndButtons) {
  auto page = MakePage();
  EXPECT_EQ(page->Caption(), "Site Survey");
  QTreeWidget& list = page->List();
  EXPECT_EQ(list.objectName(), "1002");
  ASSERT_EQ(list.columnCount(), 7);
  EXPECT_EQ(list.headerItem()->text(0), "SSID");
  EXPECT_EQ(list.headerItem()->text(6), "Network Type");
  // The size is set before show() because the column widths are worked out from it when the page
  // first appears.
  list.resize(700, 200);
  page->show();
  // The widths follow the list's width when the page is first shown, each
  // at least as wide as its header, the excess over the list taken from
  // the columns with room to spare: no horizontal scroll bar.
  const auto widths = sitesurvey::ColumnWidths(list.width());
  int total = 0;
  for (int column = 0; column < 7; ++column) {
    SCOPED_TRACE(column);
    EXPECT_GE(list.columnWidth(column), list.header()->sectionSizeHint(column));
    // Where the header needs more than the planned width, the header wins and the plan is no upper
    // bound; that column is held only to the minimum above.
    if (widths[column] > list.header()->sectionSizeHint(column)) {
      EXPECT_LE(list.columnWidth(column), widths[column]);
    }
    total += list.columnWidth(column);
  }
  // The viewport is the list without its frame and scroll bars, so a total within it leaves
  // nothing to scroll sideways.
  EXPECT_LE(total, list.viewport()->width());

  // The page's timed work follows the manual clock, so two seconds pass here without any waiting.
  clock.Advance(2000ms);
  ASSERT_EQ(list.topLevelItemCount(), 2);
  EXPECT_EQ(list.topLevelItem(0)->text(0), "Lobby");
  EXPECT_EQ(list.topLevelItem(0)->text(1), "02-00-4C-00-00-01");
  EXPECT_FALSE(list.topLevelItem(0)->icon(0).isNull()) << "the connected row shows the card";
  EXPECT_TRUE(list.topLevelItem(1)->icon(0).isNull());
  EXPECT_EQ(Control<QLineEdit>(*page, ids::kStatus)->text(), "Connected <--> Lobby");
  EXPECT_EQ(Control<QPushButton>(*page, ids::kRescan)->text(), "Rescan");
  EXPECT_TRUE(Control<QPushButton>(*page, ids::kRescan)->isEnabled());
  EXPECT_TRUE(Control<QPushButton>(*page, ids::kConnect)->isEnabled());
  EXPECT_TRUE(Control<QPushButton>(*page, ids::kAddToProfile)->isEnabled());

  Control<QPushButton>(*page, ids::kRescan)->click();
  // The clock stands still after the click, which catches the page in the middle of the rescan.
  EXPECT_FALSE(Control<QPushButton>(*page, ids::kRescan)->isEnabled());
  EXPECT_EQ(Control<QLineEdit>(*page, ids::kStatus)->text(), "Rescanning");
}

TEST_F(SiteSurveyWindowTest, AGreyedAddToProfileTellsANonAdministratorWhyInTheirLanguage) {
  card.isAdministrator = false;
  auto page = MakePage({}, resources::Language::TraditionalChinese);
  clock.Advance(2000ms);
  const QPushButton* add = Control<QPushButton>(*page, ids::kAddToProfile);
  EXPECT_FALSE(add->isEnabled());
  EXPECT_EQ(add->toolTip().toStdString(), resources::FixedMessageText(resources::FixedMessage::NeedsAdministrator,
                                                                      resources::Language::TraditionalChinese));
  // The group name has to appear untranslated in the Chinese text, since the user needs it exactly
  // as the system spells it. indexOf gives -1 when it is absent.
  EXPECT_NE(add->toolTip().indexOf("netdev"), -1);
}

TEST_F(SiteSurveyWindowTest, DoubleClickConnectsAndAHiddenNetworkAsksForItsName) {
  auto page = MakePage();
  clock.Advance(2000ms);
  QTreeWidget& list = page->List();
  // Connect without a focused row.
  Control<QPushButton>(*page, ids::kConnect)->click();
  EXPECT_EQ(prompts.messages, std::vector<std::string>{"No selected item"});

  // The hidden row: OK with an empty box keeps the dialog open, then "Attic".
  std::vector<std::string> seen;
  // Works the dialog in one run: the first OK meets an empty box and must leave the result at -1,
  // the second carries the typed name and closes it.
  script = [&](QDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(), " ");
    EXPECT_EQ(Control<QLabel>(dialog, hidden_ssid_ids::kPrompt)->text(), "Please enter SSID");
    Control<QPushButton>(dialog, hidden_ssid_ids::kOk)->click();
    seen.push_back(dialog.result() == -1 ? "open" : "closed");
    Control<QLineEdit>(dialog, hidden_ssid_ids::kSsid)->setText("Attic");
    Control<QPushButton>(dialog, hidden_ssid_ids::kOk)->click();
  };
  // The signal is emitted by hand and does not move the selection as a real double click would, so
  // the row is made current first.
  list.setCurrentItem(list.topLevelItem(1));
  emit list.itemDoubleClicked(list.topLevelItem(1), 0);
  EXPECT_EQ(seen, std::vector<std::string>{"open"});
  // The list still holds "No selected item" from the first click, so only the last message belongs
  // to the dialog.
  EXPECT_EQ(prompts.messages.back(), "Please enter SSID");
  EXPECT_EQ(commands.log, std::vector<std::string>{"activate"});
  ASSERT_TRUE(commands.activated);
  // The scan entry had an empty SSID; the name typed in the dialog has to take its place in the
  // request.
  EXPECT_EQ(driver::SsidText(commands.activated->ssid), "Attic");
  EXPECT_EQ(Control<QLineEdit>(*page, ids::kStatus)->text(), "Connecting");
}

// Without a dialog of its own the page opens CAuthSecuDlg, offered as the
// supplicant, the system and the adapter's "CCX2Control" allow at that time;
// Cancel sends nothing.
TEST_F(SiteSurveyWindowTest, ASecuredRowOpensTheSecurityDialogAndCancelSendsNothing) {
  // Privacy without a WPA or RSN element marks a WEP network.
  tessaly::testing::TestBssEntry wep;
  wep.ssid = "Wep64";
  wep.privacy = 1;
  card.bssListBuffer = tessaly::testing::BuildBssList({wep});
  // Replaces the connected answer from SetUp, so the page starts without a current network.
  transport.AnswerU32(driver::OID_GEN_MEDIA_CONNECT_STATUS, driver::kMediaDisconnected);
  ASSERT_TRUE(registry->SetDword(platform::RegRoot::LocalMachine, kAdapterKey, "CCX2Control", 0x3));
  bool supplicant = false;
  SiteSurveyPageHooks hooks;
  // The reference lets the loop change the answer under a page that already exists. The hook must
  // be asked again at each Connect; an answer kept from construction would fail the second round.
  hooks.supplicantAvailable = [&supplicant] { return supplicant; };
  auto page = MakePage(std::move(hooks));
  clock.Advance(2000ms);
  page->List().setCurrentItem(page->List().topLevelItem(0));

  for (bool available : {false, true}) {
    SCOPED_TRACE(available);
    supplicant = available;
    // Stays empty unless the script reaches the dialog, and the ASSERT_TRUE after the click then
    // ends the test instead of reading a missing result.
    std::optional<editor::SecurityDialogResult> seen;
    std::size_t authEntries = 0;
    script = [&](QDialog& dialog) {
      auto* secu = dynamic_cast<CAuthSecuDlg*>(&dialog);
      ASSERT_NE(secu, nullptr) << "the security dialog opens";
      authEntries = secu->Form().Authentications().size();
      seen = secu->Result();
      dialog.reject();
    };
    Control<QPushButton>(*page, ids::kConnect)->click();
    ASSERT_TRUE(seen);
    // The expected number comes from the same rule the form is built on, asked for this round's
    // supplicant state, so it follows changes to the list of choices.
    EXPECT_EQ(authEntries, editor::AuthenticationChoices(true, {available, driver::kOsWinXp}).size());
    EXPECT_TRUE(seen->ccx);
    // Both flags come from the 0x3 written to "CCX2Control" above.
    EXPECT_TRUE(seen->cckm);
  }
  EXPECT_EQ(runner.runs, 2);
  EXPECT_TRUE(prompts.messages.empty());
  EXPECT_TRUE(commands.log.empty());
}

TEST_F(SiteSurveyWindowTest, AddToProfileShowsTheProfileTabWhenTheEditorSaysOk) {
  QTabWidget tabs;
  // addTab() makes the tab widget the parent, which then deletes the page; nothing else may delete
  // it.
  auto* profile = new AddingPage;
  tabs.addTab(profile, "Profile");
  SiteSurveyPageHooks hooks;
  hooks.profileAdder = [profile]() -> editor::ProfileAdder* { return profile; };
  hooks.showProfilePage = [&tabs, profile] { tabs.setCurrentWidget(profile); };
  auto page = MakePage(std::move(hooks));
  // Ownership passes to the tab widget, so the unique_ptr has to let go or the page would be
  // deleted twice. As a local, tabs is destroyed before the fixture members the page works on.
  SiteSurvPageWidget* survey = page.release();
  tabs.addTab(survey, survey->Caption());
  // The survey tab is made current first, so the last check can succeed only through
  // showProfilePage.
  tabs.setCurrentWidget(survey);
  clock.Advance(2000ms);
  survey->List().setCurrentItem(survey->List().topLevelItem(0));
  Control<QPushButton>(*survey, ids::kAddToProfile)->click();
  EXPECT_EQ(profile->added, std::vector<std::string>{"Lobby"});
  EXPECT_EQ(tabs.currentWidget(), profile);
}

// The security dialog as Connect opens it for OfficeWPA2 (WPA2-PSK with
// AES), in both languages: the row's choices are offered and every text
// fits. With TESSALY_SCREENSHOT_DIR set, the pictures for docs/screenshots
// are written there.
TEST_F(SiteSurveyWindowTest, TheSecurityDialogForAWpa2RowFitsInBothLanguages) {
  tessaly::testing::TestBssEntry office;
  office.ssid = "OfficeWPA2";
  office.mac = {0x02, 0x00, 0x4F, 0x00, 0x00, 0x05};
  office.privacy = 1;
  // In an RSN element cipher suite 4 is AES-CCMP and key management suite 2 is the pre-shared key,
  // which the dialog has to show as AES and WPA2-PSK.
  office.elements = tessaly::testing::RsnElement(4, {4}, {2});
  card.bssListBuffer = tessaly::testing::BuildBssList({office});
  transport.AnswerU32(driver::OID_GEN_MEDIA_CONNECT_STATUS, driver::kMediaDisconnected);
  for (const auto& [language, tag] :
       {std::pair{resources::Language::English, "en"}, std::pair{resources::Language::TraditionalChinese, "zh_TW"}}) {
    SCOPED_TRACE(tag);
    SiteSurveyPageHooks hooks;
    hooks.supplicantAvailable = [] { return true; };
    auto page = MakePage(std::move(hooks), language);
    clock.Advance(2000ms);
    page->List().setCurrentItem(page->List().topLevelItem(0));
    // The checks sit inside the script, so without this flag a dialog that never opened would let
    // the test pass unnoticed.
    bool opened = false;
    // References to the loop's variables are enough, as the script runs within the click of the
    // same round and is replaced in the next.
    script = [&, tag = std::string(tag)](QDialog& dialog) {
      opened = true;
      // Visibility, focus and control widths have their real values only once the dialog is shown
      // and the pending layout events are handled.
      dialog.show();
      QApplication::processEvents();
      const QString caption = language == resources::Language::English ? "Authentication and Security" : "驗證與安全性";
      EXPECT_EQ(dialog.windowTitle(), "OfficeWPA2 - " + caption);
      EXPECT_GE(dialog.width(), TitleBarWidth(dialog)) << "the whole title shows";
      EXPECT_EQ(Control<QComboBox>(dialog, editor::secu_ids::kAuth)->currentText(), "WPA2-PSK");
      EXPECT_EQ(Control<QComboBox>(dialog, editor::secu_ids::kEncryption)->currentText(), "AES");
      EXPECT_TRUE(Control<QLineEdit>(dialog, editor::secu_ids::kPsk)->isVisible());
      EXPECT_EQ(dialog.focusWidget(), Control<QLineEdit>(dialog, editor::secu_ids::kPsk)) << "the key is typed first";
      auto* show = Control<QCheckBox>(dialog, editor::secu_ids::kShowCharacters);
      ASSERT_NE(show, nullptr);
      EXPECT_EQ(show->text(), language == resources::Language::English ? "Show characters" : "顯示字元");
      EXPECT_TRUE(show->isVisible() && show->isEnabled());
      EXPECT_FALSE(show->isChecked());
      for (QWidget* control : dialog.findChildren<QWidget*>()) {
        // Only labels and buttons are measured, since their size hint follows their text. Hidden
        // controls are passed over because the layout gives them no room.
        if (!control->isVisible() || !(qobject_cast<QLabel*>(control) || qobject_cast<QAbstractButton*>(control)))
          continue;
        EXPECT_GE(control->width(), control->sizeHint().width()) << control->objectName().toStdString();
      }
      if (const char* folder = std::getenv("TESSALY_SCREENSHOT_DIR")) {
        // The key is filled in for the picture only, after the checks on focus and on the unticked
        // box.
        Control<QLineEdit>(dialog, editor::secu_ids::kPsk)->setText("tessaly-office");
        const QString file =
            QString::fromLocal8Bit(folder) + "/survey-security-" + QString::fromStdString(tag) + ".png";
        EXPECT_TRUE(testing::SaveWindowPicture(dialog, file)) << file.toStdString();
      }
      dialog.reject();
    };
    Control<QPushButton>(*page, ids::kConnect)->click();
    EXPECT_TRUE(opened);
  }
  EXPECT_TRUE(commands.log.empty());
}

// "Show characters" shows the pre-shared key and the WEP keys as typed; it
// is off whenever the dialog opens. A WEP network's dialog opens on the
// default key.
TEST_F(SiteSurveyWindowTest, TheSecurityDialogShowsTheKeysOnlyWhenAsked) {
  tessaly::testing::TestBssEntry wep;
  wep.ssid = "Wep64";
  wep.privacy = 1;
  card.bssListBuffer = tessaly::testing::BuildBssList({wep});
  transport.AnswerU32(driver::OID_GEN_MEDIA_CONNECT_STATUS, driver::kMediaDisconnected);
  auto page = MakePage();
  clock.Advance(2000ms);
  page->List().setCurrentItem(page->List().topLevelItem(0));
  namespace secu = editor::secu_ids;
  // Gathers nine modes in a fixed order: the pre-shared key, then the hex and the ASCII field of
  // the four key slots, 1 + 4 * 2. The vectors compared with it must have the same length.
  const auto echoes = [](QDialog& dialog) {
    std::vector<QLineEdit::EchoMode> modes{Control<QLineEdit>(dialog, secu::kPsk)->echoMode()};
    for (std::size_t i = 0; i < 4; ++i) {
      modes.push_back(Control<QLineEdit>(dialog, secu::kHexKey[i])->echoMode());
      modes.push_back(Control<QLineEdit>(dialog, secu::kAsciiKey[i])->echoMode());
    }
    return modes;
  };
  const std::vector<QLineEdit::EchoMode> masked(9, QLineEdit::Password);
  const std::vector<QLineEdit::EchoMode> shown(9, QLineEdit::Normal);
  int opened = 0;
  script = [&](QDialog& dialog) {
    ++opened;
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(dialog.windowTitle(), "Wep64 - Authentication and Security");
    EXPECT_EQ(dialog.focusWidget(), Control<QLineEdit>(dialog, secu::kHexKey[0]));
    auto* show = Control<QCheckBox>(dialog, secu::kShowCharacters);
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->text(), "Show characters");
    EXPECT_FALSE(show->isChecked());
    EXPECT_EQ(echoes(dialog), masked);
    show->click();
    EXPECT_EQ(echoes(dialog), shown);
    // Opened again: masked again.
    dialog.hide();
    // The same dialog object is hidden with the box ticked, so showing it has to clear the tick
    // and mask the fields again.
    dialog.show();
    QApplication::processEvents();
    EXPECT_FALSE(show->isChecked());
    EXPECT_EQ(echoes(dialog), masked);
    // Closes with the characters showing, so that the second Connect proves the state is not
    // carried over to the next dialog.
    show->click();
    dialog.reject();
  };
  Control<QPushButton>(*page, ids::kConnect)->click();
  Control<QPushButton>(*page, ids::kConnect)->click();
  EXPECT_EQ(opened, 2);
  EXPECT_TRUE(commands.log.empty());
}

// The selected row keeps its text readable in each look, whether the list
// has the focus or not.
TEST_F(SiteSurveyWindowTest, ASelectedRowStaysReadable) {
  for (const testing::ListLook& look : testing::kListLooks) {
    SCOPED_TRACE(look.name);
    // Declared before the page, so the page is created under this palette and destroyed before the
    // palette scope ends.
    testing::PaletteScope palette(look.dark);
    auto page = MakePage({}, look.language);
    page->show();
    clock.Advance(2000ms);
    QTreeWidget& list = page->List();
    ASSERT_EQ(list.topLevelItemCount(), 2);
    list.setCurrentItem(list.topLevelItem(0));
    for (bool focused : {true, false}) {
      SCOPED_TRACE(focused ? "focused" : "not focused");
      if (focused) {
        list.setFocus();
      } else {
        // Focus goes to another control of the same page, which leaves the row selected but draws
        // it in its unfocused colours.
        Control<QPushButton>(*page, ids::kRescan)->setFocus();
      }
      // Lets the focus change and the repaint take effect before the colours are measured.
      QApplication::processEvents();
      EXPECT_GE(testing::SelectedRowContrast(list, 0), testing::kReadableContrast);
    }
  }
}

// At the page's own size every header and every row's text of the usual
// networks shows whole, without a horizontal scroll bar, in both languages.
TEST_F(SiteSurveyWindowTest, ColumnsShowTheirHeadersAndRowsWhole) {
  using tessaly::testing::RsnElement;
  using tessaly::testing::TestBssEntry;
  using tessaly::testing::WpaElement;
  // Makes entries that differ in name, last address byte, security and network type but share
  // signal and channel, so a column is tested with the texts of the usual kinds of network.
  const auto entry = [](const char* ssid, std::uint8_t last, std::uint32_t privacy, std::vector<std::uint8_t> elements,
                        std::uint32_t infrastructure = 1) {
    TestBssEntry e;
    e.ssid = ssid;
    e.mac = {0x02, 0x00, 0x4D, 0x00, 0x00, last};
    e.privacy = privacy;
    e.elements = std::move(elements);
    e.infrastructure = infrastructure;
    e.rssi = -20;
    e.dsConfig = 2484000;  // channel 14
    return e;
  };
  std::vector<std::uint8_t> mixed = WpaElement(2, {2}, {2});
  const std::vector<std::uint8_t> rsn = RsnElement(2, {2, 4}, {2});
  // The WPA and RSN elements stand one after the other in a single entry, as an access point
  // offering both sends them. Row 4 must then name both, "WPA-PSK;WPA2-PSK".
  mixed.insert(mixed.end(), rsn.begin(), rsn.end());
  card.bssListBuffer = tessaly::testing::BuildBssList({
      entry("Lobby", 1, 0, {}),
      entry("Wep128", 2, 1, {}),
      entry("HomeWPA", 3, 1, WpaElement(2, {2}, {2})),
      entry("OfficeWPA2", 4, 1, RsnElement(4, {4}, {2})),
      entry("Mixed", 5, 1, mixed),
      entry("CorpNet", 6, 1, RsnElement(4, {4}, {1})),
      entry("Picnic", 7, 0, {}, 0),
  });
  for (const testing::ListLook& look : testing::kListLooks) {
    // The palette does not change how wide a text is, so measuring the light looks is enough.
    if (look.dark) continue;
    SCOPED_TRACE(look.name);
    auto page = MakePage({}, look.language);
    page->show();
    clock.Advance(2000ms);
    QApplication::processEvents();
    QTreeWidget& list = page->List();
    ASSERT_EQ(list.topLevelItemCount(), 7);
    EXPECT_EQ(list.topLevelItem(4)->text(5), "WPA-PSK;WPA2-PSK");
    testing::ExpectColumnsShowWhole(list);
  }
}

TEST(HiddenSsidDialogWindow, TheFieldHoldsAt32BytesAndCancelCloses) {
  RecordingPrompts prompts;
  CHiddenSsidDlg dialog(prompts, resources::Language::TraditionalChinese);
  EXPECT_EQ(dialog.windowTitle(), " ");
  EXPECT_EQ(Control<QPushButton>(dialog, hidden_ssid_ids::kCancel)->text(), "取消");
  auto* edit = Control<QLineEdit>(dialog, hidden_ssid_ids::kSsid);
  edit->setFocus();
  QString typed;
  // Twelve characters of three bytes make 36 bytes. Ten make 30 and an eleventh would need 33, so
  // the field has to stop at a whole character below 32 rather than cut one in two.
  for (int i = 0; i < 12; ++i) typed += QString::fromUtf8("網");
  edit->setText(typed);
  // setText() does not emit textEdited, the signal that typing would send, so the test sends it
  // itself.
  emit edit->textEdited(typed);
  EXPECT_EQ(dialog.Ssid().size(), 30u) << "ten three-byte characters fit";
  Control<QPushButton>(dialog, hidden_ssid_ids::kCancel)->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  // Cancel must not ask for a name or complain about the shortened one.
  EXPECT_TRUE(prompts.messages.empty());
}

// Laid out in both languages: every text fits. With TESSALY_SCREENSHOT_DIR
// set, the pictures for docs/screenshots are written there.
TEST(HiddenSsidDialogWindow, ItsTextsFitInBothLanguages) {
  RecordingPrompts prompts;
  for (const auto& [language, tag] :
       {std::pair{resources::Language::English, "en"}, std::pair{resources::Language::TraditionalChinese, "zh_TW"}}) {
    SCOPED_TRACE(tag);
    CHiddenSsidDlg dialog(prompts, language);
    dialog.show();
    QApplication::processEvents();
    // These three carry fixed texts that change with the language; the entry field has none to
    // fit.
    for (int id : {hidden_ssid_ids::kPrompt, hidden_ssid_ids::kOk, hidden_ssid_ids::kCancel}) {
      // Controls carry their number as object name. The pointer is checked before its width is
      // read, and the message names the missing id.
      QWidget* control = dialog.findChild<QWidget*>(QString::number(id));
      ASSERT_NE(control, nullptr) << id;
      EXPECT_GE(control->width(), control->sizeHint().width()) << id;
    }
    if (const char* folder = std::getenv("TESSALY_SCREENSHOT_DIR")) {
      Control<QLineEdit>(dialog, hidden_ssid_ids::kSsid)->setText("Attic");
      const QString file = QString::fromLocal8Bit(folder) + "/hidden-ssid-" + tag + ".png";
      EXPECT_TRUE(dialog.grab().save(file, "PNG")) << file.toStdString();
    }
  }
}

}  // namespace
}  // namespace tessaly::ui
