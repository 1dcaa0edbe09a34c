#pragma once
// The controls of the Authentication and Security form, shared by the
// editor's page and the site survey's dialog. The widget passes the
// controls' values to the form before each handler and shows what the form
// holds afterwards; the 802.1X sheet runs through a dialog runner.
#include <QWidget>
#include <array>

#include "editor/security_form.h"
#include "platform/ui/prompt_service.h"
#include "resources/string_table.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tessaly::ui {

class SecurityFormWidget final : public QWidget {
 public:
  SecurityFormWidget(editor::SecurityForm& form, DialogRunner& runner, PromptService& prompts,
                     resources::Language language, QWidget* parent = nullptr);

  // The controls' values as the form reads them.
  editor::SecurityControls ReadControls() const;
  // Hands the controls' values to the form.
  void TakeControls() { form_.Take(ReadControls()); }
  // Lists, values, texts and control states from the form.
  void ShowForm();
  // The dialog opens: the keys are masked again and the key field (if the
  // choice has one) takes the focus.
  void PrepareToOpen();

 private:
  template <typename Handler>
  void Run(Handler handler);
  void OnDot1xSetting();
  void ShowCharacters(bool shown);
  QString AuthText(profiles::AuthChoice choice) const;
  QString EncryptionText(profiles::CipherChoice cipher) const;

  editor::SecurityForm& form_;
  DialogRunner& runner_;
  PromptService& prompts_;
  resources::Language language_;
  bool showing_ = false;

  QComboBox* auth_ = nullptr;
  QComboBox* encryption_ = nullptr;
  QLineEdit* psk_ = nullptr;
  QCheckBox* showCharacters_ = nullptr;  // the dialog's only
  QPushButton* toggle8021x_ = nullptr;
  std::array<QRadioButton*, 4> defaultKey_{};
  std::array<QComboBox*, 4> keyForm_{};
  std::array<QLineEdit*, 4> hexKey_{};
  std::array<QLineEdit*, 4> asciiKey_{};
  QLineEdit* leapUser_ = nullptr;
  QLineEdit* leapPassword_ = nullptr;
  QRadioButton* leapWep_ = nullptr;
  QRadioButton* leapTkip_ = nullptr;
};

}  // namespace tessaly::ui
