#pragma once
// Message boxes and modal dialogs behind small interfaces, so that tests can
// answer them directly: a real QMessageBox::exec() or QDialog::exec() under
// the offscreen platform waits for a click that never comes.
#include <QDialog>
#include <string>

class QMessageBox;

namespace tessaly::ui {

enum class PromptIcon { kNone, kError, kWarning };

class PromptService {
 public:
  virtual ~PromptService() = default;
  // A message box with an OK button only; returns when it is dismissed.
  virtual void ShowMessage(QWidget* parent, const std::string& text, PromptIcon icon) = 0;
  // A question with OK and Cancel; true for OK.
  virtual bool AskOkCancel(QWidget* parent, const std::string& text) = 0;
};

// A message box with an OK button as ShowMessage opens it: `caption` as the
// whole title, `text`, and the icon.
void FillMessageBox(QMessageBox& box, const QString& caption, const std::string& text, PromptIcon icon);

// A real QMessageBox. On platforms without a screen a person could look at
// (offscreen, minimal) the text goes to stderr instead, so nothing waits
// for a click that cannot come.
class MessageBoxPromptService final : public PromptService {
 public:
  explicit MessageBoxPromptService(QString caption) : caption_(std::move(caption)) {}
  void ShowMessage(QWidget* parent, const std::string& text, PromptIcon icon) override;
  // Without a screen the question is answered Cancel: nothing changes.
  bool AskOkCancel(QWidget* parent, const std::string& text) override;

 private:
  QString caption_;
};

class DialogRunner {
 public:
  virtual ~DialogRunner() = default;
  // Runs `dialog` modally; its result code (QDialog::Accepted or Rejected).
  virtual int Run(QDialog& dialog) = 0;
};

// QDialog::exec(). Without a real screen the dialog is rejected at once,
// for the same reason as above.
class ExecDialogRunner final : public DialogRunner {
 public:
  int Run(QDialog& dialog) override;
};

// True when windows cannot be seen or clicked (offscreen or minimal platform).
bool HeadlessPlatform();

}  // namespace tessaly::ui
