// The Site Survey page as the utility wires it (its hooks into the core and
// the sheet's Profile page), in the utility's object graph against
// tessaly-simcard: Connect on OfficeWPA2 with the security dialog filled by
// control id reaches the link, and Add to Profile of a scanned row opens the
// profile editor on the row's values, after which the Profile page holds the
// row and is the active page. The Advanced page's radio switch has the list
// refilled.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <chrono>
#include <cstdlib>

#include "advanced/ui/advance_page_widget.h"
#include "driver/card_queries.h"
#include "editor/security_form.h"
#include "editor/sys_config.h"
#include "editor/ui/auth_secu_dlg.h"
#include "editor/ui/profile_page_widget.h"
#include "platform/ui/prompt_service.h"
#include "resources/ui/ui_texts.h"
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
    MakeSurveySheet();
  }

  // The sheet with the Profile, Site Survey and Advanced pages, in language_.
  void MakeSurveySheet() {
    survey_ = nullptr;
    sheet_.reset();
    PageFactories pages;
    pages.profile = [this] { return MakeProfilePage({}); };
    pages.siteSurvey = [this](CZvPropSheet& sheet) -> std::unique_ptr<SheetPage> {
      return std::make_unique<SiteSurvPageWidget>(
          SiteSurveyPageParts{core_->channel(), core_->card(), core_->registry(), timers_, *commands_, prompts_,
                              runner_, language_},
          SiteSurveyHooks(*core_, sheet));
    };
    pages.advanced = [this](CZvPropSheet& sheet) -> std::unique_ptr<SheetPage> {
      return std::make_unique<AdvancePageWidget>(
          AdvancePageWidget::Services{{core_->registry(), core_->channel(), core_->card()},
                                      prompts_,
                                      language_,
                                      [this] { core_->activation().ApplyAdapterConfiguration(true); },
                                      RadioSwitchScan(*core_, sheet)});
    };
    MakeSheet(std::move(pages));
    survey_ = dynamic_cast<SiteSurvPageWidget*>(sheet_->SiteSurveyPage());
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
  SiteSurvPageWidget* survey_ = nullptr;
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

// The sheet as the user sees it with the message box on top, centred, as
// the window manager would place it (the offscreen platform draws neither).
QPixmap SheetWithMessage(QWidget& sheet, const std::string& text, resources::Language language) {
  QPixmap picture = sheet.grab();
  QMessageBox box(&sheet);
  FillMessageBox(box, Str(CZvPropSheet::kCaptionString, language), text, PromptIcon::kWarning);
  // A message box sizes its text when it is shown.
  box.show();
  QApplication::processEvents();
  const QPixmap message = box.grab();
  box.hide();
  QPainter painter(&picture);
  const QPoint corner((picture.width() - message.width()) / 2, (picture.height() - message.height()) / 2);
  painter.setPen(QPen(Qt::darkGray, 1));
  painter.drawRect(QRect(corner, message.size()).adjusted(-1, -1, 0, 0));
  painter.drawPixmap(corner, message);
  return picture;
}

// A wrong pre-shared key typed for OfficeWPA2: the simulated network refuses
// it, and the page says so on its status line and in a warning, in both
// languages, instead of a bare "Disconnected". With TESSALY_SCREENSHOT_DIR
// set, the pictures for docs/screenshots are written there.
TEST_F(SiteSurveySimcardTest, AWrongKeyForOfficeWpa2IsToldOnTheStatusLineAndInAWarning) {
  struct Case {
    resources::Language language;
    const char* tag;
    const char* status;
    const char* warning;
  };
  const Case cases[] = {
      {resources::Language::English, "en", "Disconnected -- Password rejected",
       "Could not connect to OfficeWPA2.\nThe network rejected the password. Check what you entered and connect "
       "again."},
      {resources::Language::TraditionalChinese, "zh_TW", "已中斷連線 -- 密碼遭拒",
       "無法連線到 OfficeWPA2。\n網路拒絕了密碼。請檢查輸入的內容，然後再連線一次。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    language_ = c.language;
    MakeSurveySheet();
    ASSERT_NE(survey_, nullptr);
    prompts_.messages.clear();
    prompts_.icons.clear();
    SelectScanned("OfficeWPA2");
    script_ = [](QDialog& dialog) {
      Control<QLineEdit>(dialog, secu::kPsk)->setText("not-the-office-key");
      Control<QPushButton>(dialog, secu::kOk)->click();
    };
    Control<QPushButton>(*survey_, ids::kConnect)->click();
    auto* status = Control<QLineEdit>(*survey_, ids::kStatus);
    ASSERT_TRUE(RunUntil([&] { return !prompts_.messages.empty(); }, 20s)) << status->text().toStdString();
    EXPECT_EQ(prompts_.messages, std::vector<std::string>{c.warning});
    EXPECT_EQ(prompts_.icons, std::vector<PromptIcon>{PromptIcon::kWarning});
    EXPECT_EQ(status->text().toStdString(), c.status);
    EXPECT_FALSE(driver::CardQueries(core_->channel()).Connected().value_or(true));
    if (const char* folder = std::getenv("TESSALY_SCREENSHOT_DIR")) {
      const QString file = QString::fromLocal8Bit(folder) + "/rejected-password-" + c.tag + ".png";
      EXPECT_TRUE(SheetWithMessage(*sheet_, prompts_.messages.front(), c.language).save(file, "PNG"))
          << file.toStdString();
    }
  }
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
