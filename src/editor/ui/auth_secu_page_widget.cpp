#include "editor/ui/auth_secu_page_widget.h"

#include <QShowEvent>
#include <QVBoxLayout>

#include "editor/ui/security_form_widget.h"
#include "resources/ui/ui_texts.h"

namespace tessaly::ui {

AuthSecuPageWidget::AuthSecuPageWidget(editor::SecurityEnvironment environment, DialogRunner& runner,
                                       PromptService& prompts, resources::Language language, QWidget* parent)
    : SheetPage(parent), form_(editor::SecurityVariant::Page, environment), language_(language) {
  widget_ = new SecurityFormWidget(form_, runner, prompts, language, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(widget_);
}

void AuthSecuPageWidget::StartAdd(std::uint32_t authenticationMode, std::uint32_t networkType, int encryptionPosition) {
  form_.StartAdd(authenticationMode, networkType, encryptionPosition);
}

void AuthSecuPageWidget::LoadProfile(const profiles::StationProfile& profile, bool ccx, bool cckm) {
  form_.LoadProfile(profile, {ccx, cckm});
}

void AuthSecuPageWidget::SetNetworkType(std::uint32_t networkType) {
  form_.SetNetworkType(networkType);
}

void AuthSecuPageWidget::StoreInto(profiles::StationProfile& profile) {
  if (filled_) widget_->TakeControls();
  form_.StoreInto(profile);
}

QString AuthSecuPageWidget::Caption() const {
  return Str(resources::str::kAuthSecurityCaption, language_);
}

void AuthSecuPageWidget::OnActivate() {
  // Typed values survive a visit to the other page.
  if (filled_) widget_->TakeControls();
  filled_ = true;
  form_.Fill();
  widget_->ShowForm();
}

profiles::CheckResult AuthSecuPageWidget::Check() {
  if (filled_) widget_->TakeControls();
  return form_.CheckPage();
}

editor::SecurityPageFactory AuthSecuPageFactory(std::function<editor::SecurityEnvironment()> environment,
                                                DialogRunner& runner, PromptService& prompts,
                                                resources::Language language) {
  return
      [environment = std::move(environment), &runner, &prompts, language]() -> std::unique_ptr<editor::SecurityPage> {
        return std::make_unique<AuthSecuPageWidget>(environment ? environment() : editor::SecurityEnvironment{}, runner,
                                                    prompts, language);
      };
}

void AuthSecuPageWidget::showEvent(QShowEvent* event) {
  SheetPage::showEvent(event);
  if (!event->spontaneous()) OnActivate();
}

}  // namespace tessaly::ui
