/*
 * Puts a SecurityFormWidget on a sheet page and ties it to page_, which owns the form that the
 * widget shows. Calls from the editor go straight to page_, while page_ reaches the controls
 * through the private view methods ReadControls and ShowForm, which pass to widget_. The factory
 * at the end builds such pages on demand.
 */
#include "editor/ui/auth_secu_page_widget.h"

#include <QShowEvent>
#include <QVBoxLayout>

#include "editor/ui/security_form_widget.h"
#include "resources/ui/ui_texts.h"

namespace tessaly::ui {

AuthSecuPageWidget::AuthSecuPageWidget(editor::SecurityEnvironment environment, DialogRunner& runner,
                                       PromptService& prompts, resources::Language language, QWidget* parent)
    : SheetPage(parent), page_(environment, *this), language_(language) {
  // page_ received *this as its view in the initializer list, when widget_ was still null, so its
  // constructor must not call ReadControls or ShowForm.
  widget_ = new SecurityFormWidget(page_.Form(), runner, prompts, language, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(widget_);
}

void AuthSecuPageWidget::StartAdd(std::uint32_t authenticationMode, std::uint32_t networkType, int encryptionPosition) {
  page_.StartAdd(authenticationMode, networkType, encryptionPosition);
}

void AuthSecuPageWidget::LoadProfile(const profiles::StationProfile& profile, bool ccx, bool cckm) {
  page_.LoadProfile(profile, {ccx, cckm});
}

void AuthSecuPageWidget::SetNetworkType(std::uint32_t networkType) {
  page_.SetNetworkType(networkType);
}

void AuthSecuPageWidget::StoreInto(profiles::StationProfile& profile) {
  page_.StoreInto(profile);
}

QString AuthSecuPageWidget::Caption() const {
  return Str(resources::str::kAuthSecurityCaption, language_);
}

void AuthSecuPageWidget::OnActivate() {
  page_.OnActivate();
}

editor::SecurityControls AuthSecuPageWidget::ReadControls() const {
  return widget_->ReadControls();
}

void AuthSecuPageWidget::ShowForm() {
  widget_->ShowForm();
}

// The returned function asks `environment` anew for each page; an empty one gives a default
// SecurityEnvironment. Runner and prompts are held by reference and must outlive it.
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
  // Spontaneous show events come from the window system, as when a minimised window is restored;
  // they leave the form as it is.
  if (!event->spontaneous()) OnActivate();
}

}  // namespace tessaly::ui
