/*
 * Keeps the security values and the network type in a profile record of its own and shows them as
 * one line of text. StartAdd or LoadProfile fills the record, SetNetworkType changes it, and
 * StoreInto writes the security values into the caller's profile. These four end with ShowSummary,
 * so the label follows the record.
 */
#include "editor/ui/stored_security_page.h"

#include <QVBoxLayout>

#include "editor/profile_rows.h"
#include "editor/security_values.h"
#include "profiles/connect_request.h"
#include "profiles/profile_rules.h"

namespace tessaly::ui {

namespace {
constexpr std::uint32_t kWpa = 3;
constexpr std::uint32_t kWpa2 = 6;
}  // namespace

StoredSecurityPage::StoredSecurityPage(resources::Language language, QWidget* parent)
    : QWidget(parent), language_(language) {
  summary_ = new QLabel;
  summary_->setObjectName(QStringLiteral("summary"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(summary_);
  layout->addStretch(1);
  ShowSummary();
}

void StoredSecurityPage::StartAdd(std::uint32_t authenticationMode, std::uint32_t networkType, int encryptionPosition) {
  values_.authenType = authenticationMode;
  values_.networkType = networkType;
  // The position is read together with the mode, so the two arguments have to belong to the same
  // choice.
  values_.encryption = editor::EncryptionOfPosition(authenticationMode, encryptionPosition);
  // WPA and WPA2 always authenticate through 802.1X.
  values_.use8021x = (authenticationMode == kWpa || authenticationMode == kWpa2) ? 1 : 0;
  ShowSummary();
}

void StoredSecurityPage::LoadProfile(const profiles::StationProfile& profile, bool, bool) {
  editor::CopySecurityValues(profile, values_);
  values_.networkType = profile.networkType;
  ShowSummary();
}

void StoredSecurityPage::SetNetworkType(std::uint32_t networkType) {
  values_.networkType = networkType;
  ShowSummary();
}

void StoredSecurityPage::StoreInto(profiles::StationProfile& profile) {
  // The adjusted mode also stays in values_, so a later change of network type starts from it.
  values_.authenType = editor::AuthenticationForNetworkType(values_.authenType, values_.networkType);
  editor::CopySecurityValues(values_, profile);
  ShowSummary();
}

void StoredSecurityPage::ShowSummary() {
  const std::string authentication =
      editor::AuthenticationText(values_.authenType, values_.leapEnabled != 0, editor::Dot1xMark::None, language_);
  // Both texts go into one arg call, so a percent sign in the first is not taken for a place
  // marker.
  summary_->setText(
      QStringLiteral("%1 / %2").arg(QString::fromStdString(profiles::TrimBlanks(authentication)),
                                    QString::fromStdString(editor::EncryptionText(values_.encryption, language_))));
}

}  // namespace tessaly::ui
