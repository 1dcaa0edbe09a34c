#pragma once
// The site survey's modal security dialog: the security form with OK and
// Cancel; its values go straight into a connection and are never stored.
// Its title names the network it is for.
#include <QDialog>
#include <functional>

#include "editor/security_dialog.h"
#include "editor/security_form.h"
#include "platform/ui/prompt_service.h"
#include "resources/string_table.h"

namespace tessaly::ui {

class SecurityFormWidget;

class CAuthSecuDlg final : public QDialog {
 public:
  CAuthSecuDlg(const editor::SecurityDialogStart& start, editor::CcxFlags ccx, editor::SecurityEnvironment environment,
               DialogRunner& runner, PromptService& prompts, resources::Language language, QWidget* parent = nullptr);

  // The values after OK.
  editor::SecurityDialogResult Result() const { return form_.DialogResult(); }
  const editor::SecurityForm& Form() const { return form_; }

 protected:
  // Each time it opens: the keys masked and the key field focused.
  void showEvent(QShowEvent* event) override;

 private:
  void OnOk();

  editor::SecurityForm form_;
  PromptService& prompts_;
  resources::Language language_;
  SecurityFormWidget* widget_ = nullptr;
};

// What the dialog needs to know when it opens.
struct SecurityDialogSources {
  std::function<editor::SecurityEnvironment()> environment;   // supplicant availability and system now
  std::function<std::optional<std::uint32_t>()> ccx2Control;  // the adapter's "CCX2Control", none if missing
};

// The site survey's runner: opens the dialog modally through `runner`.
class DialogSecurityRunner final : public editor::SecurityDialogRunner {
 public:
  DialogSecurityRunner(DialogRunner& runner, PromptService& prompts, resources::Language language,
                       SecurityDialogSources sources)
      : runner_(runner), prompts_(prompts), language_(language), sources_(std::move(sources)) {}

  std::optional<editor::SecurityDialogResult> Run(const editor::SecurityDialogStart& start) override;

 private:
  DialogRunner& runner_;
  PromptService& prompts_;
  resources::Language language_;
  SecurityDialogSources sources_;
};

}  // namespace tessaly::ui
