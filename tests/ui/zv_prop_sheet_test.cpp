// The main property sheet over a fake card: its pages and controls by id,
// page activation driving the page timers, the Profile page following the
// management of the card, OK and Help.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>

#include "driver/oid_catalog.h"
#include "driver/oid_channel.h"
#include "platform/manual_clock.h"
#include "shell/ui/zv_prop_sheet.h"
#include "status/status_fakes.h"
#include "status/ui/link_status_page_widget.h"
#include "status/ui/statistic_page_widget.h"
#include "ui/ui_fakes.h"

namespace tessaly::ui {
namespace {

using namespace std::chrono_literals;
using testing::Control;

// A page that arrives with another subsystem, counting what the sheet tells it.
class FakePage final : public SheetPage {
 public:
  // The counters start at zero and only go up, so a test can tell one call from a repeated one.
  explicit FakePage(QString caption) : caption_(std::move(caption)) {}
  QString Caption() const override { return caption_; }
  void OnActivate() override { ++activations; }
  void OnDeactivate() override { ++deactivations; }
  void ForgetTracking() override { ++trackingResets; }
  void CancelEditors() override { ++editorCancels; }
  int activations = 0;
  int editorCancels = 0;
  int deactivations = 0;
  int trackingResets = 0;

 private:
  QString caption_;
};

// Tests change `card` after the sheet is built and then call PeriodicUpdate to have it noticed.
// The sheet is a local of each test body, so it is destroyed before the fixture's card, clock and
// fakes that it works with.
class SheetTest : public ::testing::Test {
 protected:
  // An administrator with no zero-config service is the state in which the Profile page is shown;
  // tests of the other cases change one of these two values.
  SheetTest() {
    channel.SetDevicePath("/dev/fake-card");
    card.isAdministrator = true;
    card.zeroConfigState = driver::kZeroConfigAbsent;
  }

  // With `withLaterPages` false both factories stay empty, the sheet has its three own pages, and
  // `profile` and `survey` stay null. With true, each factory notes the raw pointer before it
  // hands ownership over, so the pointers are good only while the sheet keeps the pages.
  std::unique_ptr<CZvPropSheet> MakeSheet(bool withLaterPages) {
    PageFactories pages;
    if (withLaterPages) {
      pages.profile = [this] {
        auto page = std::make_unique<FakePage>("Profile");
        profile = page.get();
        return page;
      };
      pages.siteSurvey = [this](CZvPropSheet&) {
        auto page = std::make_unique<FakePage>("Site Survey");
        survey = page.get();
        return page;
      };
    }
    auto sheet = std::make_unique<CZvPropSheet>(SheetServices{channel, card, clock, interfaces, help, prompts,
                                                              "/opt/tessaly/TessalyENG.html",
                                                              resources::Language::English, pages});
    sheet->show();
    return sheet;
  }

  static QStringList TabTexts(const CZvPropSheet& sheet) {
    QStringList texts;
    for (int i = 0; i < sheet.Tabs().count(); ++i) texts << sheet.Tabs().tabText(i);
    return texts;
  }

  status::testing::FakeCard fakeCard;
  platform::ManualClock clock;
  // Members are built in the order of their declaration, so `fakeCard` and `clock` must stand
  // above the channel that is built from them.
  driver::OidChannel channel{fakeCard, clock};
  driver::CardState card;
  testing::NoInterfaces interfaces;
  testing::RecordingHelpViewer help;
  testing::RecordingPrompts prompts;
  FakePage* profile = nullptr;
  FakePage* survey = nullptr;
};

// The ids are the contract here: controls are looked up by number, so renumbering one breaks the
// lookup even when the page looks the same.
TEST_F(SheetTest, StatusPagesAndButtonsAreFoundById) {
  auto sheet = MakeSheet(false);
  EXPECT_EQ(sheet->windowTitle(), "Configuration Utility - KW4400");
  EXPECT_EQ(TabTexts(*sheet), (QStringList{"Link Status", "Statistics", "About"}));

  // One control of each kind per page, with its label from the string table.
  ASSERT_NE(Control<QLineEdit>(*sheet, 1041), nullptr);
  EXPECT_EQ(Control<QLabel>(*sheet, 1191)->text(), "Status :");
  ASSERT_NE(Control<QProgressBar>(*sheet, 1012), nullptr);
  EXPECT_EQ(Control<QCheckBox>(*sheet, 1106)->text(), "dBm");
  EXPECT_EQ(Control<QPushButton>(*sheet, 1084)->text(), "Reset Counter");
  // Trimmed so that spaces around the label's text do not matter.
  EXPECT_EQ(Control<QLabel>(*sheet, 1180)->text().trimmed(), "Frames Transmitted Successfully");
  EXPECT_EQ(Control<QLabel>(*sheet, 1178)->text(), "Phy_Address :");
  ASSERT_NE(Control<QLabel>(*sheet, 1059), nullptr);
  EXPECT_EQ(Control<QPushButton>(*sheet, kSheetOkButton)->text(), "OK");
  EXPECT_EQ(Control<QPushButton>(*sheet, kSheetHelpButton)->text(), "Help");
}

TEST_F(SheetTest, OnlyTheActivePageRefreshes) {
  fakeCard.AnswerU32(driver::OID_GEN_MEDIA_CONNECT_STATUS, 1);  // link down
  fakeCard.AnswerU32(driver::OID_GEN_RCV_OK, 77);
  // The link page must name the switched-off radio, not merely a missing link: the card reports
  // the link down as well, yet the status expected below is "RF OFF".
  card.radioOn = false;
  auto sheet = MakeSheet(false);
  auto* link = dynamic_cast<LinkStatusPageWidget*>(sheet->PageAt(0));
  auto* statistics = dynamic_cast<StatisticPageWidget*>(sheet->PageAt(1));
  ASSERT_TRUE(link && statistics);
  EXPECT_EQ(sheet->ActivePage(), link);
  EXPECT_TRUE(link->Logic().IsPolling());
  EXPECT_FALSE(statistics->Logic().IsPolling());

  // The manual clock moves only when told, so two seconds of polling pass at once and the same way
  // on each run.
  clock.Advance(2000ms);
  EXPECT_EQ(Control<QLineEdit>(*sheet, 1041)->text(), "RF OFF");
  // The card would answer 77 already, so an empty label shows that the hidden Statistics page has
  // not asked.
  EXPECT_EQ(Control<QLabel>(*sheet, 1080)->text(), "");

  // Changing the tab must both stop the old page's timer and start the new one's.
  sheet->Tabs().setCurrentIndex(1);
  EXPECT_FALSE(link->Logic().IsPolling());
  EXPECT_TRUE(statistics->Logic().IsPolling());
  clock.Advance(2000ms);
  EXPECT_EQ(Control<QLabel>(*sheet, 1080)->text(), "77");

  // The Reset button is wired to the page's reset.
  Control<QPushButton>(*sheet, 1084)->click();
  // No time passes between the click and this check, and the card still answers 77: the zero comes
  // from the reset itself and not from a later poll.
  EXPECT_EQ(Control<QLabel>(*sheet, 1080)->text(), "0");
  ASSERT_FALSE(fakeCard.sets.empty());
  // A set request carries the set flag in its OID, so the recorded value is the two combined.
  EXPECT_EQ(fakeCard.sets.back().oid, driver::OID_CARD_RESET_COUNTERS | driver::OID_SET_FLAG);
}

TEST_F(SheetTest, OpensOnSiteSurveyWithProfileFirstForAnAdministrator) {
  auto sheet = MakeSheet(true);
  EXPECT_EQ(TabTexts(*sheet), (QStringList{"Profile", "Link Status", "Site Survey", "Statistics", "About"}));
  // Site Survey is the third tab, yet it is the one that opens.
  EXPECT_EQ(sheet->ActivePage(), survey);
  EXPECT_EQ(survey->activations, 1);
  // QTabWidget makes the first tab added the current one; that must not count as an activation of
  // Profile while the sheet is being built.
  EXPECT_EQ(profile->activations, 0);
  EXPECT_EQ(sheet->SiteSurveyPage(), survey);
  sheet->ShowProfilePage();
  EXPECT_EQ(sheet->ActivePage(), profile);
  EXPECT_EQ(profile->activations, 1);
}

TEST_F(SheetTest, ProfilePageComesAndGoesWithTheManagementOfTheCard) {
  card.zeroConfigState = driver::kZeroConfigManagesCard;
  auto sheet = MakeSheet(true);
  EXPECT_FALSE(sheet->HasProfilePage());
  EXPECT_EQ(sheet->ProfilePage(), nullptr);
  sheet->ShowProfilePage();
  EXPECT_EQ(sheet->ActivePage(), survey) << "no Profile page to show";
  // Link Status, Site Survey, Statistics and About; the withheld Profile page is not counted.
  EXPECT_EQ(sheet->PageCount(), 4);

  // Taken back from the system service: Profile joins as the last tab and
  // the visible page stays.
  card.zeroConfigState = driver::kZeroConfigLeavesCard;
  sheet->PeriodicUpdate();
  EXPECT_EQ(TabTexts(*sheet).last(), "Profile");
  EXPECT_EQ(sheet->ActivePage(), survey);
  // Still the one activation from opening: a tab that joins must not activate the visible page
  // again.
  EXPECT_EQ(survey->activations, 1);
  // A second update in the same state must not add the page twice: four pages and Profile make
  // five.
  sheet->PeriodicUpdate();
  EXPECT_EQ(sheet->PageCount(), 5);
  EXPECT_EQ(sheet->ProfilePage(), profile);

  // Handed to the service: gone within one update, nothing else touched.
  card.zeroConfigState = driver::kZeroConfigManagesCard;
  sheet->PeriodicUpdate();
  EXPECT_FALSE(sheet->HasProfilePage());
  EXPECT_EQ(sheet->ProfilePage(), nullptr) << "the page is kept but out of reach";
  // Handing the card to the service leaves the survey page's tracking alone; the reset is expected
  // only in the last case below, where rights are missing.
  EXPECT_EQ(survey->trackingResets, 0);

  // Rights missing while this utility manages the card: the survey page
  // must stop keeping the card on a network by itself.
  card.zeroConfigState = driver::kZeroConfigAbsent;
  card.isAdministrator = false;
  sheet->PeriodicUpdate();
  EXPECT_FALSE(sheet->HasProfilePage());
  EXPECT_EQ(survey->trackingResets, 1);
}

TEST_F(SheetTest, RemovingTheActiveProfilePageActivatesTheNextOne) {
  auto sheet = MakeSheet(true);
  // Profile has to be the visible page first, since otherwise its removal would change no active
  // page.
  sheet->Tabs().setCurrentWidget(profile);
  ASSERT_EQ(profile->activations, 1);
  card.zeroConfigState = driver::kZeroConfigManagesCard;
  sheet->PeriodicUpdate();
  // Exactly one: taking out the current tab also makes the tab widget choose another, and the page
  // must not be told twice.
  EXPECT_EQ(profile->deactivations, 1);
  EXPECT_NE(sheet->ActivePage(), profile);
  EXPECT_NE(sheet->ActivePage(), nullptr);
}

TEST_F(SheetTest, OkClosesTheWindowAndStopsThePageTimers) {
  auto sheet = MakeSheet(false);
  auto* link = dynamic_cast<LinkStatusPageWidget*>(sheet->PageAt(0));
  ASSERT_TRUE(link->Logic().IsPolling());
  bool told = false;
  sheet->SetClosedHandler([&] { told = true; });

  Control<QPushButton>(*sheet, kSheetOkButton)->click();
  EXPECT_FALSE(sheet->WindowOpen());
  EXPECT_TRUE(told);
  EXPECT_FALSE(link->Logic().IsPolling());
  // Looks at the whole clock and not only at the link page, so a timer left by another part of the
  // sheet would show here.
  EXPECT_EQ(clock.ActiveCount(), 0u);
  EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(SheetTest, DismissCancelsEditorsOfEveryPageQuietly) {
  auto sheet = MakeSheet(true);
  card.zeroConfigState = driver::kZeroConfigManagesCard;
  // The update takes Profile out of the tabs, and Dismiss must still reach its editors. `profile`
  // may be read below because the sheet keeps the page.
  sheet->PeriodicUpdate();  // the Profile page is out of the tabs but alive
  ASSERT_FALSE(sheet->HasProfilePage());
  bool told = false;
  sheet->SetClosedHandler([&] { told = true; });

  sheet->Dismiss();
  EXPECT_EQ(profile->editorCancels, 1);
  EXPECT_EQ(survey->editorCancels, 1);
  // Survey was the active page, so it is deactivated as well as having its editors cancelled.
  EXPECT_EQ(survey->deactivations, 1);
  EXPECT_FALSE(sheet->WindowOpen());
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_FALSE(told) << "closing by the program is not the user's close";
}

TEST_F(SheetTest, HelpOpensTheDocumentOrSaysWhichIsMissing) {
  auto sheet = MakeSheet(false);
  Control<QPushButton>(*sheet, kSheetHelpButton)->click();
  ASSERT_EQ(help.opened.size(), 1u);
  EXPECT_EQ(help.opened[0], "/opt/tessaly/TessalyENG.html");
  EXPECT_TRUE(prompts.messages.empty());

  // The viewer now reports failure, and the sheet must answer with one message that names the
  // document's path. The click before it, which succeeded, must have left no message.
  help.answer = false;
  Control<QPushButton>(*sheet, kSheetHelpButton)->click();
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_NE(prompts.messages[0].find("/opt/tessaly/TessalyENG.html"), std::string::npos);
}

}  // namespace
}  // namespace tessaly::ui
