// The Site Survey page as the utility wires it (its hooks into the core and
// the sheet's Profile page), in the utility's object graph against
// tessaly-simcard: Connect on OfficeWPA2 with the security dialog filled by
// control id reaches the link, and Add to Profile of a scanned row opens the
// profile editor on the row's values, after which the Profile page holds the
// row and is the active page. The Advanced page's radio switch has the list
// refilled.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <chrono>

#include "advanced/ui/advance_page_widget.h"
#include "driver/card_queries.h"
#include "editor/security_form.h"
#include "editor/sys_config.h"
#include "editor/ui/auth_secu_dlg.h"
#include "editor/ui/profile_page_widget.h"
#include "shell/survey_queue.h"
#include "shell/ui/sheet_links.h"
#include "ui/simcard_sheet.h"

namespace tessaly::ui {
namespace {

using namespace std::chrono_literals;
using testing::Control;
namespace ids = sitesurvey::survey_ids;
namespace secu = editor::secu_ids;
namespace sys = editor::sys_config_ids;

class SiteSurveySimcardTest : public testing::SimcardSheetTest {
 protected:
  void SetUp() override {
    SimcardSheetTest::SetUp();
    if (HasFatalFailure()) return;
    commands_ = std::make_unique<shell::QueueSurveyCommands>(core_->queue());
    PageFactories pages;
    pages.profile = [this] { return MakeProfilePage({}); };
    pages.siteSurvey = [this](CZvPropSheet& sheet) -> std::unique_ptr<SheetPage> {
      return std::make_unique<SiteSurveyPageWidget>(
          SiteSurveyPageParts{core_->channel(), core_->card(), core_->registry(), timers_, *commands_, prompts_,
                              runner_, resources::Language::English},
          SiteSurveyHooks(*core_, sheet));
    };
    pages.advanced = [this](CZvPropSheet& sheet) -> std::unique_ptr<SheetPage> {
      return std::make_unique<AdvancePageWidget>(
          AdvancePageWidget::Services{{core_->registry(), core_->channel(), core_->card()},
                                      prompts_,
                                      resources::Language::English,
                                      [this] { core_->activation().ApplyAdapterConfiguration(true); },
                                      RadioSwitchScan(*core_, sheet)});
    };
    MakeSheet(std::move(pages));
    survey_ = dynamic_cast<SiteSurveyPageWidget*>(sheet_->SiteSurveyPage());
    ASSERT_NE(survey_, nullptr);
    ASSERT_EQ(sheet_->ActivePage(), survey_) << "the sheet opens on the Site Survey page";
  }

  // Rescans and selects the row of `ssid` once the list shows it.
  void SelectScanned(const QString& ssid) {
    // Rescan is offered once the page has filled its list after opening.
    auto* rescan = Control<QPushButton>(*survey_, ids::kRescan);
    ASSERT_TRUE(RunUntil([&] { return rescan->isEnabled(); }, 10s));
    rescan->click();
    QTreeWidget& list = survey_->List();
    QTreeWidgetItem* row = nullptr;
    ASSERT_TRUE(RunUntil(
        [&] {
          const auto found = list.findItems(ssid, Qt::MatchExactly, 0);
          row = found.isEmpty() ? nullptr : found.first();
          return row != nullptr && Control<QPushButton>(*survey_, ids::kConnect)->isEnabled();
        },
        30s))
        << ssid.toStdString() << " is not in the list";
    list.setCurrentItem(row);
  }

  std::unique_ptr<shell::QueueSurveyCommands> commands_;
  SiteSurveyPageWidget* survey_ = nullptr;
};

TEST_F(SiteSurveySimcardTest, ConnectOnOfficeWpa2WithTheKeyTypedInTheSecurityDialogReachesTheLink) {
  SelectScanned("OfficeWPA2");
  QString offered;
  script_ = [&](QDialog& dialog) {
    ASSERT_NE(dynamic_cast<CAuthSecuDlg*>(&dialog), nullptr) << "the security dialog opens";
    offered = Control<QComboBox>(dialog, secu::kAuth)->currentText() + "/" +
              Control<QComboBox>(dialog, secu::kEncryption)->currentText();
    Control<QLineEdit>(dialog, secu::kPsk)->setText("tessaly-office");
    Control<QPushButton>(dialog, secu::kOk)->click();
  };
  Control<QPushButton>(*survey_, ids::kConnect)->click();
  EXPECT_EQ(runner_.runs, 1);
  EXPECT_EQ(offered, "WPA2-PSK/AES") << "the row's security is offered";
  EXPECT_TRUE(prompts_.messages.empty()) << prompts_.messages.front();

  driver::CardQueries queries(core_->channel());
  ASSERT_TRUE(RunUntil([&] { return queries.Connected().value_or(false) && queries.Ssid() == "OfficeWPA2"; }, 40s))
      << "the card did not connect to OfficeWPA2";
  EXPECT_TRUE(
      RunUntil([&] { return Control<QLineEdit>(*survey_, ids::kStatus)->text() == "Connected <--> OfficeWPA2"; }, 10s));

  // The Advanced page's radio switch: the survey list follows the scan it
  // asks for.
  ASSERT_FALSE(survey_->Logic().rescanPending());
  AdvancePageWidget* advancedPage = nullptr;
  for (int i = 0; i < sheet_->PageCount() && !advancedPage; ++i)
    advancedPage = dynamic_cast<AdvancePageWidget*>(sheet_->PageAt(i));
  ASSERT_NE(advancedPage, nullptr);
  Control<QPushButton>(*advancedPage, advanced::advanced_ids::kRadioSwitch)->click();
  EXPECT_FALSE(core_->card().radioOn);
  EXPECT_TRUE(survey_->Logic().rescanPending());
  EXPECT_FALSE(Control<QPushButton>(*survey_, ids::kRescan)->isEnabled());
}

TEST_F(SiteSurveySimcardTest, AddToProfileOpensTheEditorOnTheRowAndShowsTheProfilePageAfterOk) {
  auto* profile = dynamic_cast<ProfilePageWidget*>(sheet_->ProfilePage());
  ASSERT_NE(profile, nullptr);
  ASSERT_EQ(profile->List().topLevelItemCount(), 0);
  SelectScanned("Picnic");

  // Cancel: nothing gained, the survey stays in front.
  script_ = [](QDialog& dialog) { Control<QPushButton>(dialog, 2)->click(); };
  Control<QPushButton>(*survey_, ids::kAddToProfile)->click();
  EXPECT_EQ(profile->List().topLevelItemCount(), 0);
  EXPECT_EQ(sheet_->ActivePage(), survey_);

  QStringList shown;
  script_ = [&](QDialog& dialog) {
    shown << Control<QLineEdit>(dialog, sys::kName)->text() << Control<QComboBox>(dialog, sys::kSsid)->currentText()
          << Control<QComboBox>(dialog, sys::kNetworkType)->currentText()
          << Control<QComboBox>(dialog, sys::kChannel)->currentText();
    Control<QPushButton>(dialog, 1)->click();
  };
  Control<QPushButton>(*survey_, ids::kAddToProfile)->click();
  EXPECT_EQ(shown.join('|').toStdString(), "PROF1|Picnic|Ad hoc|10");
  ASSERT_EQ(profile->List().topLevelItemCount(), 1);
  EXPECT_EQ(profile->List().topLevelItem(0)->text(0), "PROF1");
  EXPECT_EQ(profile->List().topLevelItem(0)->text(1), "Picnic");
  EXPECT_EQ(sheet_->ActivePage(), profile) << "the Profile page is in front after OK";
  profiles::StationProfile stored;
  ASSERT_TRUE(core_->Store().LoadProfile("PROF1", stored));
  EXPECT_EQ(stored.ssid, "Picnic");
  EXPECT_EQ(stored.networkType, 0u);
}

}  // namespace
}  // namespace tessaly::ui
