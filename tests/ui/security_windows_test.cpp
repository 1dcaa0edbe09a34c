// The Authentication and Security page and dialog, the 802.1X sheet and the
// certificate selection dialog as windows: controls found by id, modal
// dialogs answered through a scripted runner and recording prompts.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>

#include "dot1x/ui/dot1x_sheet_dlg.h"
#include "dot1x/ui/select_cert_dlg.h"
#include "editor/ui/auth_secu_dlg.h"
#include "editor/ui/auth_secu_page_widget.h"
#include "support/test_certs.h"
#include "support/test_root.h"
#include "ui/ui_fakes.h"

namespace tessaly::ui {
namespace {

using testing::Control;
using testing::RecordingPrompts;
using testing::ScriptedRunner;
// Drives the security windows through numbered controls and checks what they enable, hide, refuse
// and hand back. A page test loads a profile, activates the page, changes a list or presses a
// button, then reads the controls or the page's form. When a press opens a dialog, the script
// given to ScriptedRunner works that dialog before click() or Run() returns, so results are read
// directly after the call. RecordingPrompts collects the messages shown on the way. The
// certificate tests write real files below a TestRoot and let the store listing and the dialogs
// find them there.
constexpr auto kEnglish = resources::Language::English;
// Under this environment the Authentication list has seven entries for an infrastructure profile,
// so row 6, used throughout, is the last one, WPA2-PSK.
constexpr editor::SecurityEnvironment kWithSupplicant{true, 8};

QComboBox* List(const QWidget& root, int id) {
  return Control<QComboBox>(root, id);
}
QLineEdit* Edit(const QWidget& root, int id) {
  return Control<QLineEdit>(root, id);
}
// Enabled and hidden state belong to QWidget itself, so those checks need no concrete control
// type.
QWidget* Widget(const QWidget& root, int id) {
  return Control<QWidget>(root, id);
}

// Only the name and SSID are set; the page's starting choices therefore come from the defaults of
// StationProfile. A fresh copy also serves as a clean target for StoreInto.
profiles::StationProfile Profile() {
  profiles::StationProfile p;
  p.name = "Office";
  p.ssid = "OfficeWPA2";
  return p;
}

// One page is walked through several states, and a block starts from what the block before it
// left, so the order of the blocks matters.
TEST(AuthSecuPageTest, EnableRulesFollowTheChosenAuthentication) {
  ScriptedRunner runner([](QDialog& dialog) { dialog.reject(); });
  RecordingPrompts prompts;
  AuthSecuPageWidget page(kWithSupplicant, runner, prompts, kEnglish);
  page.LoadProfile(Profile(), false, false);
  page.OnActivate();
  // Storing and changing the network type go through the SecurityPage interface, and its Widget()
  // has to be the page object itself.
  editor::SecurityPage& seam = page;
  EXPECT_EQ(seam.Widget(), &page);
  EXPECT_EQ(page.Caption(), "Authentication and Security");

  QComboBox* auth = List(page, 1012);
  ASSERT_NE(auth, nullptr);
  ASSERT_EQ(auth->count(), 7);
  EXPECT_EQ(auth->itemText(6), "WPA2-PSK");
  EXPECT_FALSE(Widget(page, 1109)->isEnabled());
  EXPECT_FALSE(Widget(page, 1115)->isEnabled());
  // The page is never shown, so isVisible() would be false for its controls in any case.
  // isHidden() tells whether the control itself was hidden.
  EXPECT_FALSE(Widget(page, 1172)->isHidden());
  EXPECT_EQ(Control<QPushButton>(page, 1172)->text(), "Use 802.1x");

  List(page, 1111)->setCurrentIndex(1);  // WEP
  EXPECT_TRUE(Widget(page, 1115)->isEnabled());
  EXPECT_TRUE(Widget(page, 1120)->isEnabled());

  auth->setCurrentIndex(6);  // WPA2-PSK
  EXPECT_TRUE(Widget(page, 1109)->isEnabled());
  EXPECT_FALSE(Widget(page, 1115)->isEnabled());
  EXPECT_TRUE(Widget(page, 1172)->isHidden());
  // The encryption list was refilled by the change of authentication: row 1 was WEP a moment ago
  // and is AES now, so a row number means something only together with the chosen authentication.
  EXPECT_EQ(List(page, 1111)->itemText(1), "AES");
  Edit(page, 1109)->setText("correct horse");
  List(page, 1111)->setCurrentIndex(1);

  profiles::StationProfile stored = Profile();
  seam.StoreInto(stored);
  // The record holds codes, not list positions: authentication row 6 is stored as 7 and encryption
  // row 1 as 6.
  EXPECT_EQ(stored.authenType, 7u);
  EXPECT_EQ(stored.encryption, 6u);
  EXPECT_EQ(stored.wpaPsk, "correct horse");

  auth->setCurrentIndex(2);  // LEAP
  EXPECT_TRUE(Widget(page, 1111)->isHidden());
  EXPECT_TRUE(Widget(page, 1115)->isHidden());
  EXPECT_FALSE(Widget(page, 1130)->isHidden());
  EXPECT_TRUE(Widget(page, 1067)->isHidden());  // no CCX
  EXPECT_EQ(page.Check().messageId, 309);

  // Ad hoc after the System Configuration page changed it: three entries.
  seam.SetNetworkType(0);
  page.OnActivate();
  // The pointer taken at the start still serves: the combo box gets new entries but is not
  // replaced.
  EXPECT_EQ(auth->count(), 3);
  EXPECT_EQ(auth->itemText(2), "WPA-NONE");
}

TEST(AuthSecuPageTest, KeyFieldsTakeTheirCharactersAndLimitsCountBytes) {
  ScriptedRunner runner([](QDialog& dialog) { dialog.reject(); });
  RecordingPrompts prompts;
  AuthSecuPageWidget page(kWithSupplicant, runner, prompts, kEnglish);
  page.OnActivate();
  // The text comes in by value because validate() takes a reference and may rewrite it. Only
  // Acceptable counts, so an Intermediate answer is a refusal here too.
  const auto accepts = [&](int id, QString text) {
    int position = 0;
    return Edit(page, id)->validator()->validate(text, position) == QValidator::Acceptable;
  };
  // Validated directly, since accepts() would change its own copy and hide the rewriting.
  QString hex = "0A1bF";
  int position = 0;
  EXPECT_EQ(Edit(page, 1120)->validator()->validate(hex, position), QValidator::Acceptable);
  EXPECT_EQ(hex, "0a1bf");  // typed letters become lower case
  EXPECT_FALSE(accepts(1120, "0g"));
  EXPECT_FALSE(accepts(1120, "01234567x9")) << "hex is 0-9, a-f and A-F only";
  EXPECT_FALSE(accepts(1120, "0X"));
  // A 13-byte WEP key is 26 hex digits or 13 ASCII characters, so 27 digits here and 14 letters
  // below are one too many.
  EXPECT_FALSE(accepts(1120, QString(27, '0')));
  // Space and tilde are the two ends of printable ASCII. The accented letter and the tab that
  // follow lie outside that range.
  EXPECT_TRUE(accepts(1121, "Ab ~1"));
  EXPECT_FALSE(accepts(1121, QString::fromUtf8("caf\xc3\xa9")));
  EXPECT_FALSE(accepts(1121, "a\tb"));
  EXPECT_FALSE(accepts(1121, QString(14, 'a')));
  // 85 three-byte characters fill 255 of the 256 bytes; one more does not fit.
  EXPECT_TRUE(accepts(1130, QString(85, QChar(0x5bc6))));
  EXPECT_FALSE(accepts(1130, QString(86, QChar(0x5bc6))));
  EXPECT_TRUE(accepts(1131, QString(256, 'p')));
  // These 22 characters make 66 bytes; a limit counted in characters would let them through.
  EXPECT_FALSE(accepts(1109, QString(22, QChar(0x5bc6))));
}

TEST(AuthSecuPageTest, Dot1xSettingRunsTheSheetAndTakesItsRecordOnOk) {
  const tessaly::testing::TestRoot root;  // the sheet reads the certificate stores
  RecordingPrompts prompts;
  // The script runs inside the click on 1128 further down. A failing ASSERT_NE leaves only this
  // lambda, not the test body.
  ScriptedRunner runner([&](QDialog& dialog) {
    auto* sheet = dynamic_cast<C8021xSheet*>(&dialog);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowTitle(), "802.1x Setting");
    QWidget& auth = sheet->AuthPage();
    EXPECT_EQ(List(auth, 1144)->count(), 4);   // MD5-Challenge offered with Open
    Control<QPushButton>(*sheet, 1)->click();  // no identity yet
    Edit(auth, 1130)->setText("outer");
    Edit(auth, 1135)->setText("alice");
    Edit(auth, 1136)->setText("pw");
    sheet->Tabs().setCurrentIndex(1);
    QWidget& ca = sheet->CaServerPage();
    Control<QCheckBox>(ca, 1141)->click();
    EXPECT_TRUE(Widget(ca, 1139)->isEnabled());
    EXPECT_EQ(List(ca, 1140)->itemText(0), "- Any Trusted CA -");
    Edit(ca, 1139)->setText("corp");
    Control<QRadioButton>(ca, 1138)->setChecked(true);
    // Going back to the first tab gives the next check its meaning: only the refused OK can have
    // moved the sheet to tab 1.
    sheet->Tabs().setCurrentIndex(0);
    Control<QPushButton>(*sheet, 1)->click();  // the domain rule refuses "corp"
    EXPECT_EQ(sheet->Tabs().currentIndex(), 1);
    // The blanks around the name are deliberate; the stored serverName is expected without them.
    Edit(ca, 1139)->setText("  radius.corp.com ");
    Control<QPushButton>(*sheet, 1)->click();
  });
  AuthSecuPageWidget page(kWithSupplicant, runner, prompts, kEnglish);
  page.LoadProfile(Profile(), false, false);
  page.OnActivate();
  // 802.1X has to be switched on first; the setting button 1128 is then expected to be enabled.
  Control<QPushButton>(page, 1172)->click();
  EXPECT_EQ(Control<QPushButton>(page, 1172)->text(), "Disable 802.1x");
  ASSERT_TRUE(Widget(page, 1128)->isEnabled());
  Control<QPushButton>(page, 1128)->click();
  // OK was pressed three times within a single run, as the two refusals left the sheet open.
  EXPECT_EQ(runner.runs, 1);
  EXPECT_EQ(prompts.messages,
            (std::vector<std::string>{"Identity required in authentication setting!", "Invalid domain name"}));
  const dot1x::Dot1xSettings& settings = page.Form().Dot1x();
  EXPECT_EQ(settings.id, "outer");
  EXPECT_EQ(settings.serverName, "radius.corp.com");
  EXPECT_EQ(settings.nameRule, 1u);
  EXPECT_EQ(settings.useServerCert, 1u);
}

TEST(AuthSecuDlgTest, OkChecksThenHandsOverTheValues) {
  RecordingPrompts prompts;
  int opened = 0;
  ScriptedRunner runner([&](QDialog& dialog) {
    ++opened;
    EXPECT_EQ(dialog.windowTitle(), "Authentication and Security");
    EXPECT_EQ(List(dialog, 1012)->currentIndex(), 6);
    EXPECT_EQ(List(dialog, 1012)->itemText(6), "WPA2-PSK");
    // Five characters fall short of the eight that a WPA passphrase needs.
    Edit(dialog, 1109)->setText("12345");
    Control<QPushButton>(dialog, 1)->click();
    EXPECT_EQ(dialog.result(), -1);  // still open
    Edit(dialog, 1109)->setText("correct horse");
    Control<QPushButton>(dialog, 1)->click();
  });
  // The second hook answers 3, which comes back as both ccx and cckm. The WEP runner below leaves
  // that hook empty and gets ccx false.
  DialogSecurityRunner securityRunner(runner, prompts, kEnglish,
                                      {[] { return kWithSupplicant; }, [] { return std::optional<std::uint32_t>(3); }});
  // The 6 is the authentication row the dialog opens on, as the script checks.
  const auto result = securityRunner.Run({1, 6, 0});
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(result->values.wpaPsk, "correct horse");
  EXPECT_EQ(result->authPosition, 6);
  EXPECT_TRUE(result->ccx);
  EXPECT_TRUE(result->cckm);

  // WEP keys leave as bytes; Cancel gives nothing.
  ScriptedRunner wep([](QDialog& dialog) {
    Edit(dialog, 1120)->setText("0a1b2c3d4e");
    // Only the second key slot changes to ASCII entry; the first stays in hex, so both ways of
    // reading a key are covered in one run.
    List(dialog, 1117)->setCurrentIndex(1);
    // The slot shows its ASCII edit at once.
    EXPECT_TRUE(Edit(dialog, 1122)->isHidden());
    EXPECT_FALSE(Edit(dialog, 1123)->isHidden());
    Edit(dialog, 1123)->setText("abcde");
    Control<QPushButton>(dialog, 1)->click();
  });
  DialogSecurityRunner wepRunner(wep, prompts, kEnglish, {[] { return kWithSupplicant; }, {}});
  const auto keys = wepRunner.Run({1, 0, 1});
  ASSERT_TRUE(keys.has_value());
  // Ten hex digits pair up into five bytes, while the ASCII key gives one byte for a character.
  EXPECT_EQ(keys->keyBytes[0], (std::vector<std::uint8_t>{0x0a, 0x1b, 0x2c, 0x3d, 0x4e}));
  EXPECT_EQ(keys->keyBytes[1], (std::vector<std::uint8_t>{'a', 'b', 'c', 'd', 'e'}));
  EXPECT_FALSE(keys->ccx);

  ScriptedRunner cancel([](QDialog& dialog) { Control<QPushButton>(dialog, 2)->click(); });
  // Both hooks are empty here, and Run still has to open the dialog and return nothing on Cancel.
  DialogSecurityRunner cancelRunner(cancel, prompts, kEnglish, {});
  EXPECT_FALSE(cancelRunner.Run({1, 0, 0}).has_value());
}

class CertWindowsTest : public ::testing::Test {
 protected:
  // Members are built in the order they are declared, so caKey_ must stay ahead of ca_, which is
  // made from it.
  CertWindowsTest() : caKey_(tessaly::testing::NewKey()), ca_(tessaly::testing::MakeCert(caKey_.get(), "Test CA")) {}

  // Writes a certificate issued by the test CA into the personal store folder and returns the
  // bytes whose SHA-1 the tests expect as its thumbprint. With a friendly name it writes PKCS#12
  // including the key, otherwise a PEM file with the certificate alone.
  std::vector<std::uint8_t> Personal(const char* file, const char* commonName, long serial,
                                     const char* friendly = nullptr) {
    const auto key = tessaly::testing::NewKey();
    const auto cert = tessaly::testing::MakeCert(key.get(), commonName, ca_.get(), caKey_.get(), serial);
    if (friendly != nullptr) {
      return tessaly::testing::WritePkcs12(root_ / "certs/my" / file, cert.get(), key.get(), friendly, "");
    }
    return tessaly::testing::WritePem(root_ / "certs/my" / file, cert.get());
  }

  tessaly::testing::TestRoot root_;
  tessaly::testing::Key caKey_;
  tessaly::testing::Cert ca_;
};

// Both certificates carry the common name "Twin", so only the friendly name and the thumbprint
// tell them apart.
TEST_F(CertWindowsTest, SelectionListsThePersonalStoreAndOkNeedsARow) {
  Personal("a.pem", "Twin", 2);
  const auto twinB = tessaly::testing::Sha1(Personal("b.p12", "Twin", 3, "Laptop"));
  const auto certs = dot1x::ListCertStore(dot1x::CertStore::Personal);
  ASSERT_EQ(certs.size(), 2u);

  CSelectCertDlg none(certs, std::nullopt, kEnglish);
  auto* list = Control<QTreeWidget>(none, 1143);
  ASSERT_EQ(list->topLevelItemCount(), 2);
  EXPECT_EQ(list->headerItem()->text(3), "Friendly Name");
  EXPECT_EQ(list->topLevelItem(1)->text(3), "Laptop");
  EXPECT_EQ(list->topLevelItem(1)->text(1), "Test CA");
  // A dialog that was never run has result 0, the same as Rejected. With -1 set first, a close by
  // either route would show.
  none.setResult(-1);
  Control<QPushButton>(none, 1)->click();
  EXPECT_EQ(none.result(), -1);  // no row: stays open

  CSelectCertDlg current(certs, certs[1], kEnglish);
  list = Control<QTreeWidget>(current, 1143);
  // The certificate passed in as current is already selected, so OK works without choosing a row.
  EXPECT_EQ(list->indexOfTopLevelItem(list->currentItem()), 1);
  Control<QPushButton>(current, 1)->click();
  EXPECT_EQ(current.result(), QDialog::Accepted);
  ASSERT_TRUE(current.Chosen().has_value());
  EXPECT_EQ(current.Chosen()->thumbprint, twinB);
}

TEST_F(CertWindowsTest, AuthPageShowsTheChosenCertificateAndKeepsARemovedOne) {
  const auto print = tessaly::testing::Sha1(Personal("laptop.p12", "Laptop", 2, "My Laptop"));
  dot1x::Dot1xSettings settings;
  settings.authenProtocol = 1;
  settings.id = "me";
  settings.useClientCert = 1;
  dot1x::SetThumbprint(print, settings.clientCertLen, settings.clientCertData);

  RecordingPrompts prompts;
  ScriptedRunner runner([](QDialog& dialog) { dialog.reject(); });
  C8021xSheet sheet("802.1x Setting", dot1x::SheetMode::Wpa, settings, runner, prompts, kEnglish);
  QWidget& auth = sheet.AuthPage();
  // MD5-Challenge, the fourth method in the sheet opened under Open authentication, is not offered
  // in Wpa mode.
  EXPECT_EQ(List(auth, 1144)->count(), 3);
  EXPECT_EQ(Control<QLabel>(auth, 1146)->text(), "Issued To : Laptop");
  EXPECT_EQ(Control<QLabel>(auth, 1149)->text(), "Friendly Name : My Laptop");
  EXPECT_FALSE(Widget(auth, 1131)->isEnabled());  // TLS: no password
  // The identity holds 63 bytes: 21 three-byte characters, not 22.
  for (const auto& [count, fits] : {std::pair{21, true}, std::pair{22, false}}) {
    QString text(count, QChar(0x5bc6));
    int position = 0;
    EXPECT_EQ(Edit(auth, 1130)->validator()->validate(text, position) == QValidator::Acceptable, fits) << count;
  }

  std::filesystem::remove(root_ / "certs/my/laptop.p12");
  // The settings still name the deleted certificate by its thumbprint, but a sheet built now finds
  // nothing in the store to take a name from.
  C8021xSheet removed("802.1x Setting", dot1x::SheetMode::Wpa, settings, runner, prompts, kEnglish);
  EXPECT_EQ(Control<QLabel>(removed.AuthPage(), 1146)->text(), "Issued To : ");
  Control<QPushButton>(removed, 1)->click();
  EXPECT_EQ(removed.result(), QDialog::Accepted);
  // OK must hand the thumbprint back unchanged although no certificate matches it; otherwise
  // opening and confirming the sheet would lose the user's choice.
  EXPECT_EQ(removed.Settings().clientCertLen, dot1x::kSha1Bytes);
  EXPECT_EQ(removed.Settings().clientCertData, settings.clientCertData);
  EXPECT_TRUE(prompts.messages.empty());
}

}  // namespace
}  // namespace tessaly::ui
