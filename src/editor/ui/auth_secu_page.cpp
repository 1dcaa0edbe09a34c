/*
 * Hosts the security form as a page of the profile editor. StartAdd or LoadProfile puts values
 * into the form, and the widget's controls are filled from it when the page is shown. The flag
 * filled_ records that this has happened; from then on the controls are read back into the form
 * before it is checked, stored or shown again.
 */
#include "editor/ui/auth_secu_page.h"

#include <QShowEvent>
#include <QVBoxLayout>

#include "editor/ui/security_form_widget.h"
#include "resources/ui/ui_texts.h"

namespace tessaly::ui {

CAuthSecuPage::CAuthSecuPage(editor::SecurityEnvironment environment, DialogRunner& runner, PromptService& prompts,
                             resources::Language language, QWidget* parent)
    : SheetPage(parent), form_(editor::SecurityVariant::Page, environment), language_(language) {
  widget_ = new SecurityFormWidget(form_, runner, prompts, language, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(widget_);
}

void CAuthSecuPage::StartAdd(std::uint32_t authenticationMode, std::uint32_t networkType, int encryptionPosition) {
  form_.StartAdd(authenticationMode, networkType, encryptionPosition);
}

void CAuthSecuPage::LoadProfile(const profiles::StationProfile& profile, bool ccx, bool cckm) {
  form_.LoadProfile(profile, {ccx, cckm});
}

void CAuthSecuPage::SetNetworkType(std::uint32_t networkType) {
  form_.SetNetworkType(networkType);
}

void CAuthSecuPage::StoreInto(profiles::StationProfile& profile) {
  // A page that was not opened has controls without the form's values; reading them could
  // overwrite what LoadProfile or StartAdd set. The form is then stored as it is.
  if (filled_) widget_->TakeControls();
  form_.StoreInto(profile);
}

QString CAuthSecuPage::Caption() const {
  return Str(resources::str::kAuthSecurityCaption, language_);
}

void CAuthSecuPage::OnActivate() {
  // Typed values survive a visit to the other page.
  if (filled_) widget_->TakeControls();
  // Set after the test above, so that the first visit does not read controls that are still
  // unfilled.
  filled_ = true;
  form_.Fill();
  widget_->ShowForm();
}

// Also works on a page that was not opened: the check then judges the values the form was started
// with.
profiles::CheckResult CAuthSecuPage::Check() {
  if (filled_) widget_->TakeControls();
  return form_.CheckPage();
}

editor::SecurityPageFactory AuthSecuPageFactory(std::function<editor::SecurityEnvironment()> environment,
                                                DialogRunner& runner, PromptService& prompts,
                                                resources::Language language) {
  // The environment is asked for each page made, not once for the factory. The runner and prompts
  // are captured by reference and must outlive the factory and its pages.
  return
      [environment = std::move(environment), &runner, &prompts, language]() -> std::unique_ptr<editor::SecurityPage> {
        return std::make_unique<CAuthSecuPage>(environment ? environment() : editor::SecurityEnvironment{}, runner,
                                               prompts, language);
      };
}

void CAuthSecuPage::showEvent(QShowEvent* event) {
  SheetPage::showEvent(event);
  // Shows that come from the window system, such as restoring the window, are skipped, so the form
  // is refilled just when the program shows the page.
  if (!event->spontaneous()) OnActivate();
}

}  // namespace tessaly::ui
