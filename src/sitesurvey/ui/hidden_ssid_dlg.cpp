/*
 * Asks for the name of a hidden network in a modal dialog. Each edit is cut to the byte limit at
 * once, and OK closes the dialog only when HiddenSsidProblem has no objection, so a caller should
 * read Ssid only after acceptance.
 */
#include "sitesurvey/ui/hidden_ssid_dlg.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include "platform/ui/widget_builders.h"
#include "sitesurvey/hidden_ssid.h"

namespace tessaly::ui {

namespace ids = hidden_ssid_ids;

namespace {
constexpr int kMinimumWidth = 300;
}

CHiddenSsidDlg::CHiddenSsidDlg(PromptService& prompts, resources::Language language, QWidget* parent)
    : QDialog(parent), prompts_(prompts), language_(language) {
  const sitesurvey::HiddenSsidTexts texts = sitesurvey::HiddenSsidDialogTexts(language);
  setWindowTitle(QString::fromStdString(texts.title));
  setModal(true);

  ssid_ = Named(new QLineEdit, ids::kSsid);
  ssid_->setMaxLength(static_cast<int>(sitesurvey::kMaxHiddenSsidBytes));
  // textEdited fires for the user's edits only, so the setText in KeepWithinLimit does not call it
  // again.
  connect(ssid_, &QLineEdit::textEdited, this, [this] { KeepWithinLimit(); });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(MakeLabel(ids::kPrompt, QString::fromStdString(texts.prompt)));
  layout->addWidget(ssid_);
  layout->addLayout(MakeOkCancelRow(this, {ids::kOk, QString::fromStdString(texts.ok)},
                                    {ids::kCancel, QString::fromStdString(texts.cancel)}, [this] { OnOk(); }));
  setMinimumWidth(kMinimumWidth);
  ssid_->setFocus();
}

std::string CHiddenSsidDlg::Ssid() const {
  return ssid_->text().toStdString();
}

void CHiddenSsidDlg::KeepWithinLimit() {
  // The field's limit counts characters; the SSID field counts bytes.
  const std::string typed = Ssid();
  const std::string fitted = sitesurvey::FitHiddenSsid(typed);
  // Written back only when something was cut, because setText moves the cursor to the end.
  if (fitted.size() != typed.size()) ssid_->setText(QString::fromStdString(fitted));
}

void CHiddenSsidDlg::OnOk() {
  if (const auto problem = sitesurvey::HiddenSsidProblem(Ssid(), language_)) {
    // The dialog stays open with the text kept for correction.
    prompts_.ShowMessage(this, *problem, PromptIcon::kNone);
    ssid_->setFocus();
    return;
  }
  accept();
}

}  // namespace tessaly::ui
