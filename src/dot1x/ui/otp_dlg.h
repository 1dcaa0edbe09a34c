#pragma once
// The one-time password dialog of a soft-token PEAP profile: asks for the
// tunnel identity and a one-time password at every activation of it.
#include <QDialog>
#include <string>
#include <string_view>

#include "dot1x/supplicant_session.h"
#include "platform/ui/prompt_service.h"
#include "resources/string_table.h"

class QLineEdit;

namespace tessaly::ui {

namespace otp_ids {
inline constexpr int kIdentity = 1135;
inline constexpr int kPassword = 1136;  // masked
inline constexpr int kPasswordLabel = 1153;
inline constexpr int kOk = 1;
}  // namespace otp_ids

class COtpDlg final : public QDialog {
 public:
  COtpDlg(std::string_view tunnelIdentity, PromptService& prompts, resources::Language language,
          QWidget* parent = nullptr);

  // What the fields hold, however the dialog was closed.
  dot1x::OneTimePasswordAnswer Answer() const;

 private:
  void OnOk();

  PromptService& prompts_;
  resources::Language language_;
  QLineEdit* identity_ = nullptr;
  QLineEdit* password_ = nullptr;
};

// The session's prompt over the dialog, run through a DialogRunner.
class DialogOtpPrompt final : public dot1x::OneTimePasswordPrompt {
 public:
  DialogOtpPrompt(DialogRunner& runner, PromptService& prompts, resources::Language language)
      : runner_(runner), prompts_(prompts), language_(language) {}
  dot1x::OneTimePasswordAnswer Ask(std::string_view tunnelIdentity) override;

 private:
  DialogRunner& runner_;
  PromptService& prompts_;
  resources::Language language_;
};

}  // namespace tessaly::ui
