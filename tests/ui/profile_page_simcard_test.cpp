// The Profile page in the utility's own object graph against tessaly-simcard
// (a separate process) on the offscreen platform: a WPA2-PSK profile for
// OfficeWPA2 is added through the editor by filling its controls by id,
// activated from the page, and the card reports the connection; a second
// profile named like the first in other letter case is refused; a PEAP
// profile for CorpNet with a trusted root from the store, set up through the
// editor's 802.1X sheet, connects.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "dot1x/ui/dot1x_sheet_dlg.h"
#include "driver/card_queries.h"
#include "support/test_certs.h"
#include "ui/simcard_sheet.h"

namespace tessaly::ui {
namespace {

using namespace std::chrono_literals;
using testing::Control;

// The editor's Authentication and Security page.
constexpr int kAuthList = 1012;
constexpr int kEncryptionList = 1111;
constexpr int kPskBox = 1109;
constexpr int kDot1xSetting = 1128;

// Opens the editor as the user sees it, on its Authentication and Security
// page.
void ShowSecurityPage(QDialog& editor) {
  editor.show();
  editor.findChild<QTabWidget*>(QStringLiteral("tabs"))->setCurrentIndex(1);
}

// Picks the entry of list `id` that reads `text`.
void Choose(QWidget& root, int id, const QString& text) {
  auto* list = Control<QComboBox>(root, id);
  ASSERT_NE(list, nullptr) << id;
  const int index = list->findText(text);
  ASSERT_GE(index, 0) << text.toStdString() << " in list " << id;
  list->setCurrentIndex(index);
}

class ProfilePageSimcardTest : public testing::SimcardSheetTest {
 protected:
  void SetUp() override {
    SimcardSheetTest::SetUp();
    if (HasFatalFailure()) return;
    PageFactories pages;
    // No security page given: the page's own, AuthSecuPageWidget.
    pages.profile = [this] { return MakeProfilePage({}); };
    MakeSheet(std::move(pages));
  }

  ProfilePageWidget* Page() { return dynamic_cast<ProfilePageWidget*>(sheet_->PageAt(0)); }
};

TEST_F(ProfilePageSimcardTest, AddedProfileActivatesAndConnectsAndALetterCaseTwinIsRefused) {
  ProfilePageWidget* page = Page();
  ASSERT_NE(page, nullptr) << "the Profile page is the first page";
  EXPECT_EQ(sheet_->Tabs().tabText(0), "Profile");
  EXPECT_FALSE(Control<QPushButton>(*page, 1035)->isEnabled()) << "no profiles yet";

  // The user turns OfficeWPA2 into a profile as the site survey would, then
  // types the key; the editor keeps its default name.
  script_ = [](QDialog& dialog) {
    EXPECT_EQ(Control<QLineEdit>(dialog, 1061)->text(), "PROF1");
    EXPECT_EQ(Control<QComboBox>(dialog, 1062)->currentText(), "OfficeWPA2");
    ShowSecurityPage(dialog);
    EXPECT_EQ(Control<QComboBox>(dialog, kAuthList)->currentText(), "WPA2-PSK") << "as the network offers it";
    EXPECT_EQ(Control<QComboBox>(dialog, kEncryptionList)->currentText(), "AES");
    Choose(dialog, kAuthList, "WPA2-PSK");
    Choose(dialog, kEncryptionList, "AES");
    Control<QLineEdit>(dialog, kPskBox)->setText("tessaly-office");
    Control<QPushButton>(dialog, 1)->click();
  };
  ASSERT_TRUE(page->Adder().AddProfile({"OfficeWPA2", 6, 7, 1, 1}));
  ASSERT_EQ(page->List().topLevelItemCount(), 1);
  EXPECT_EQ(page->List().topLevelItem(0)->text(3), "WPA2-PSK ");
  EXPECT_EQ(page->List().topLevelItem(0)->text(4), "AES");

  page->List().setCurrentItem(page->List().topLevelItem(0));
  Control<QPushButton>(*page, 1035)->click();
  driver::CardQueries queries(core_->channel());
  ASSERT_TRUE(RunUntil([&] { return queries.Connected().value_or(false) && queries.Ssid() == "OfficeWPA2"; }, 40s))
      << "the card did not connect to OfficeWPA2";
  ASSERT_TRUE(RunUntil([&] { return page->List().topLevelItem(0)->data(0, Qt::UserRole) == 0; }, 10s))
      << "the row shows the connected icon";
  EXPECT_EQ(core_->registry().GetText(platform::RegRoot::LocalMachine, core_->card().adapterKeyPath, "CurProfile"),
            "PROF1");

  // Add again, named like the first in small letters: refused, the sheet
  // stays open until the user cancels, and no row is added.
  int okResults = -1;
  script_ = [&](QDialog& dialog) {
    Control<QLineEdit>(dialog, 1061)->setText("prof1");
    Control<QComboBox>(dialog, 1062)->setEditText("Lobby");
    Control<QPushButton>(dialog, 1)->click();
    okResults = dialog.result();
    Control<QPushButton>(dialog, 2)->click();
  };
  Control<QPushButton>(*page, 1032)->click();
  EXPECT_EQ(okResults, -1) << "OK left the sheet open";
  EXPECT_EQ(prompts_.messages.back(), "Duplicate profile name");
  EXPECT_EQ(page->List().topLevelItemCount(), 1);
  profiles::StationProfile stored;
  ASSERT_TRUE(core_->Store().LoadProfile("PROF1", stored));
  EXPECT_EQ(stored.ssid, "OfficeWPA2");
}

TEST_F(ProfilePageSimcardTest, PeapProfileWithATrustedRootFromTheStoreConnects) {
  // The network's CA among the trusted roots of the system root.
  const auto caKey = tessaly::testing::NewKey();
  const auto ca = tessaly::testing::MakeCert(caKey.get(), "CorpNet Root CA");
  const std::vector<std::uint8_t> caDer = tessaly::testing::WritePem(root_ / "certs/root/corpnet-ca.pem", ca.get());
  ProfilePageWidget* page = Page();
  ASSERT_NE(page, nullptr);

  // Add from the page: SSID and WPA2 on the editor, PEAP with EAP-MSCHAP v2
  // and the CA on its 802.1X sheet.
  int dot1xSheets = 0;
  script_ = [&](QDialog& dialog) {
    if (auto* sheet = dynamic_cast<C8021xSheet*>(&dialog)) {
      ++dot1xSheets;
      QWidget& auth = sheet->AuthPage();
      Choose(auth, 1144, "PEAP");
      Control<QLineEdit>(auth, 1130)->setText("alice");
      Choose(auth, 1137, "EAP-MSCHAP v2");
      Control<QLineEdit>(auth, 1135)->setText("alice");
      Control<QLineEdit>(auth, 1136)->setText("wonderland");
      sheet->Tabs().setCurrentIndex(1);
      QWidget& ca = sheet->CaServerPage();
      Control<QCheckBox>(ca, 1141)->click();
      auto* issuers = Control<QComboBox>(ca, 1140);
      EXPECT_EQ(issuers->itemText(0), "- Any Trusted CA -");
      const int index = issuers->findText(QStringLiteral("CorpNet Root CA"), Qt::MatchContains);
      ASSERT_GE(index, 1) << "the store's root is offered";
      issuers->setCurrentIndex(index);
      Control<QLineEdit>(ca, 1139)->setText("radius.corpnet.com");  // the server to verify
      Control<QPushButton>(*sheet, 1)->click();
      EXPECT_EQ(sheet->result(), QDialog::Accepted);
      return;
    }
    Control<QComboBox>(dialog, 1062)->setEditText("CorpNet");
    ShowSecurityPage(dialog);
    Choose(dialog, kAuthList, "WPA2");
    Choose(dialog, kEncryptionList, "AES");
    ASSERT_TRUE(Control<QWidget>(dialog, kDot1xSetting)->isEnabled());
    Control<QPushButton>(dialog, kDot1xSetting)->click();
    Control<QPushButton>(dialog, 1)->click();
  };
  Control<QPushButton>(*page, 1032)->click();
  EXPECT_EQ(dot1xSheets, 1);
  ASSERT_EQ(page->List().topLevelItemCount(), 1) << (prompts_.messages.empty() ? "" : prompts_.messages.back());
  EXPECT_EQ(page->List().topLevelItem(0)->text(1), "CorpNet");
  profiles::StationProfile stored;
  ASSERT_TRUE(core_->Store().LoadProfile("PROF1", stored));
  EXPECT_EQ(stored.authenType, 6u);
  EXPECT_EQ(stored.encryption, 6u);
  EXPECT_EQ(stored.use8021x, 1u);
  EXPECT_EQ(stored.tunnelPassword, "wonderland");
  EXPECT_EQ(stored.useServerCert, 1u);
  ASSERT_LE(stored.serverCertLen, stored.serverCertData.size());
  stored.serverCertData.resize(stored.serverCertLen);
  EXPECT_EQ(stored.serverCertData, tessaly::testing::Sha1(caDer)) << "the root is kept by its thumbprint";

  page->List().setCurrentItem(page->List().topLevelItem(0));
  Control<QPushButton>(*page, 1035)->click();
  driver::CardQueries queries(core_->channel());
  ASSERT_TRUE(RunUntil([&] { return queries.Connected().value_or(false) && queries.Ssid() == "CorpNet"; }, 40s))
      << "the card did not connect to CorpNet";
}

}  // namespace
}  // namespace tessaly::ui
