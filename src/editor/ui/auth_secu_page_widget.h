#pragma once
// The profile editor's Authentication and Security page window: the
// security form's controls over CAuthSecuPage, as a page of the sheet.
#include <functional>

#include "editor/auth_secu_page.h"
#include "editor/security_form.h"
#include "editor/ui/security_page.h"
#include "platform/ui/prompt_service.h"
#include "platform/ui/sheet_page.h"
#include "resources/string_table.h"

namespace tessaly::ui {

class SecurityFormWidget;

class AuthSecuPageWidget final : public SheetPage, public editor::SecurityPage, private editor::SecurityControlsView {
 public:
  // `runner` runs the 802.1X sheet (and its certificate dialog); `prompts`
  // shows the sheet's messages.
  AuthSecuPageWidget(editor::SecurityEnvironment environment, DialogRunner& runner, PromptService& prompts,
                     resources::Language language, QWidget* parent = nullptr);

  // editor::SecurityPage
  QWidget* Widget() override { return this; }
  void StartAdd(std::uint32_t authenticationMode, std::uint32_t networkType, int encryptionPosition) override;
  void LoadProfile(const profiles::StationProfile& profile, bool ccx, bool cckm) override;
  void SetNetworkType(std::uint32_t networkType) override;
  void StoreInto(profiles::StationProfile& profile) override;

  // SheetPage
  QString Caption() const override;
  // Fills the form; the page also fills itself whenever it is shown.
  void OnActivate() override;

  // The page's own checks on the controls' values (the editor runs the same
  // rules on the stored result).
  profiles::CheckResult Check() { return page_.Check(); }
  const editor::SecurityForm& Form() const { return page_.Form(); }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // editor::SecurityControlsView
  editor::SecurityControls ReadControls() const override;
  void ShowForm() override;

  editor::CAuthSecuPage page_;
  resources::Language language_;
  SecurityFormWidget* widget_ = nullptr;
};

// The profile editor's security pages: each one asks `environment` for the
// supplicant's availability and the system when the editor opens.
editor::SecurityPageFactory AuthSecuPageFactory(std::function<editor::SecurityEnvironment()> environment,
                                                DialogRunner& runner, PromptService& prompts,
                                                resources::Language language);

}  // namespace tessaly::ui
