/*
 * Shows the security form as a modal dialog and hands its values back to the caller. The form
 * object holds the values and the rules, while the widget shows them and copies the controls back
 * on request. DialogSecurityRunner gathers the environment and adapter flags, runs the dialog and
 * returns a result only if it was accepted.
 */
#include "editor/ui/auth_secu_dlg.h"

#include <QShowEvent>
#include <QVBoxLayout>

#include "editor/profile_commit.h"
#include "editor/ui/security_form_widget.h"
#include "platform/ui/display_text.h"
#include "platform/ui/widget_builders.h"
#include "platform/ui/window_title.h"
#include "resources/ui/ui_texts.h"

namespace tessaly::ui {

namespace {
namespace str = resources::str;
namespace ids = editor::secu_ids;
}  // namespace

CAuthSecuDlg::CAuthSecuDlg(const editor::SecurityDialogStart& start, editor::CcxFlags ccx,
                           editor::SecurityEnvironment environment, DialogRunner& runner, PromptService& prompts,
                           resources::Language language, QWidget* parent)
    : QDialog(parent), form_(editor::SecurityVariant::Dialog, environment), prompts_(prompts), language_(language) {
  setModal(true);
  // The form gets its start values before the widget is built on it; Fill and ShowForm follow once
  // the layout is in place.
  form_.StartDialog(start, ccx);
  widget_ = new SecurityFormWidget(form_, runner, prompts, language, this);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(widget_);
  layout->addLayout(MakeOkCancelRow(this, {ids::kOk, Str(str::kOkButton, language)},
                                    {ids::kCancel, Str(str::kCancelButton, language)}, [this] { OnOk(); }));

  form_.Fill();
  widget_->ShowForm();
  const QString caption = Str(str::kAuthSecurityCaption, language);
  const QString network = OneLineText(start.networkName);
  // Without a network name the title is the caption alone, with no leading dash.
  SetWholeTitle(*this, network.isEmpty() ? caption : network + QStringLiteral(" - ") + caption);
}

void CAuthSecuDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for example on restoring a minimized
  // window; preparing again then would disturb an entry in progress.
  if (!event->spontaneous()) widget_->PrepareToOpen();
}

void CAuthSecuDlg::OnOk() {
  // The check looks at the form, not the controls, so the typed values must be taken over first.
  widget_->TakeControls();
  const profiles::CheckResult check = form_.CheckDialog();
  if (!check.ok()) {
    // 802.1X and LEAP messages carry the error icon; key messages none.
    const bool error = editor::CheckMessageIcon(check.check) == editor::MessageIcon::Error;
    prompts_.ShowMessage(this, profiles::CheckMessageText(check, language_),
                         error ? PromptIcon::kError : PromptIcon::kNone);
    // Returning without accept() keeps the dialog open with its entries for correction.
    return;
  }
  accept();
}

// The sources are asked on each run, so every dialog opens with current data. A source that is not
// set gives a default environment or no control value. The result is returned by value, as the
// dialog ends with this call.
std::optional<editor::SecurityDialogResult> DialogSecurityRunner::Run(const editor::SecurityDialogStart& start) {
  const editor::SecurityEnvironment environment =
      sources_.environment ? sources_.environment() : editor::SecurityEnvironment{};
  const editor::CcxFlags ccx = editor::CcxFromControl(sources_.ccx2Control ? sources_.ccx2Control() : std::nullopt);
  CAuthSecuDlg dialog(start, ccx, environment, runner_, prompts_, language_);
  if (runner_.Run(dialog) != QDialog::Accepted) return std::nullopt;
  return dialog.Result();
}

}  // namespace tessaly::ui
