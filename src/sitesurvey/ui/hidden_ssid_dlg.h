#pragma once
// The hidden SSID dialog: the user names a network that does not announce
// its SSID before the Site Survey page joins it.
#include <QDialog>
#include <string>

#include "platform/ui/prompt_service.h"
#include "resources/string_table.h"

class QLineEdit;

namespace tessaly::ui {

namespace hidden_ssid_ids {
inline constexpr int kPrompt = 1211;
inline constexpr int kSsid = 1062;
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
}  // namespace hidden_ssid_ids

class CHiddenSsidDlg final : public QDialog {
 public:
  static constexpr int kTemplateId = 197;

  CHiddenSsidDlg(PromptService& prompts, resources::Language language, QWidget* parent = nullptr);

  // The SSID as typed (UTF-8, at most 32 bytes).
  std::string Ssid() const;

 private:
  void OnOk();
  void KeepWithinLimit();

  PromptService& prompts_;
  resources::Language language_;
  QLineEdit* ssid_ = nullptr;
};

}  // namespace tessaly::ui
