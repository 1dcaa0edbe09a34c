/*
 * Shows a modal form for a tunnel identity and a one-time password, and wraps it as the prompt a
 * session calls. Ask builds the dialog on the stack, runs it through the DialogRunner and then
 * copies the field texts out. The emptiness checks sit only on the OK path, so closing the dialog
 * another way can still hand back empty fields.
 */
#include "dot1x/ui/otp_dlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "platform/ui/widget_builders.h"
#include "resources/ui/ui_texts.h"

namespace tessaly::ui {

namespace ids = otp_ids;

namespace {
// The session keeps these texts in 128-byte buffers.
constexpr int kMaxCharacters = static_cast<int>(dot1x::kSessionTextCapacity);
}  // namespace

COtpDlg::COtpDlg(std::string_view tunnelIdentity, PromptService& prompts, resources::Language language, QWidget* parent)
    : QDialog(parent), prompts_(prompts), language_(language) {
  const TemplateTexts texts(resources::kOneTimePasswordDialog, language);
  setWindowTitle(texts.Caption());
  setModal(true);

  identity_ = Named(new QLineEdit(QString::fromStdString(std::string(tunnelIdentity))), ids::kIdentity);
  // Set after the prefilled text, the limit also cuts an identity that is already longer than it.
  identity_->setMaxLength(kMaxCharacters);
  password_ = Named(new QLineEdit, ids::kPassword);
  password_->setEchoMode(QLineEdit::Password);
  password_->setMaxLength(kMaxCharacters);

  auto* grid = new QGridLayout;
  grid->addWidget(MakeLabel(kNoControlId, texts.LabelBefore(ids::kIdentity)), 0, 0);
  grid->addWidget(identity_, 0, 1);
  grid->addWidget(MakeLabel(ids::kPasswordLabel, texts.Of(ids::kPasswordLabel)), 1, 0);
  grid->addWidget(password_, 1, 1);
  grid->setColumnStretch(1, 1);

  LayOutWithOkButton(this, grid, texts.Of(ids::kOk), [this] { OnOk(); });
  setMinimumWidth(340);
  // A known identity leaves only the password to type.
  (tunnelIdentity.empty() ? identity_ : password_)->setFocus();
}

dot1x::OneTimePasswordAnswer COtpDlg::Answer() const {
  return {identity_->text().toStdString(), password_->text().toStdString()};
}

// The identity is tested first, so with both fields empty only its message appears. Texts are not
// trimmed, so a single space counts as filled.
void COtpDlg::OnOk() {
  // One message for the first empty field; the dialog stays open.
  if (identity_->text().isEmpty()) {
    prompts_.ShowMessage(this, resources::FixedMessageText(resources::FixedMessage::MustInputIdentity, language_),
                         PromptIcon::kNone);
    identity_->setFocus();
    return;
  }
  if (password_->text().isEmpty()) {
    prompts_.ShowMessage(this, resources::FixedMessageText(resources::FixedMessage::MustInputPassword, language_),
                         PromptIcon::kNone);
    password_->setFocus();
    return;
  }
  accept();
}

dot1x::OneTimePasswordAnswer DialogOtpPrompt::Ask(std::string_view tunnelIdentity) {
  COtpDlg dialog(tunnelIdentity, prompts_, language_);
  // How the dialog ended is not looked at here; the caller has to judge the answer by its texts.
  runner_.Run(dialog);
  return dialog.Answer();
}

}  // namespace tessaly::ui
