/*
 * Checks for a usable screen before opening anything: with one, a modal box or dialog runs and its
 * result is returned; without one, the text or dialog title goes to stderr and the caller gets the
 * cancelling answer. ShowMessage fills its box through FillMessageBox, while AskOkCancel sets up
 * its own.
 */
#include "platform/ui/prompt_service.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <iostream>

#include "platform/ui/window_title.h"

namespace tessaly::ui {

bool HeadlessPlatform() {
  const QString platform = QGuiApplication::platformName();
  return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

void FillMessageBox(QMessageBox& box, const QString& caption, const std::string& text, PromptIcon icon) {
  box.setText(QString::fromStdString(text));
  box.setStandardButtons(QMessageBox::Ok);
  switch (icon) {
    case PromptIcon::kError:
      box.setIcon(QMessageBox::Critical);
      break;
    case PromptIcon::kWarning:
      box.setIcon(QMessageBox::Warning);
      break;
    case PromptIcon::kNone:
      break;
  }
  // Last: the box lays itself out anew when its text or icon changes.
  SetWholeTitle(box, caption);
}

void MessageBoxPromptService::ShowMessage(QWidget* parent, const std::string& text, PromptIcon icon) {
  if (HeadlessPlatform()) {
    std::cerr << "Tessaly: " << text << '\n';
    return;
  }
  QMessageBox box(parent);
  FillMessageBox(box, caption_, text, icon);
  box.exec();
}

bool MessageBoxPromptService::AskOkCancel(QWidget* parent, const std::string& text) {
  if (HeadlessPlatform()) {
    std::cerr << "Tessaly: " << text << " (no screen: answered Cancel)\n";
    return false;
  }
  QMessageBox box(parent);
  box.setText(QString::fromStdString(text));
  box.setIcon(QMessageBox::Question);
  box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
  SetWholeTitle(box, caption_);
  // Closing the box with Escape or its title bar counts as Cancel, so that gives false too.
  return box.exec() == QMessageBox::Ok;
}

int ExecDialogRunner::Run(QDialog& dialog) {
  if (HeadlessPlatform()) {
    std::cerr << "Tessaly: no screen for the dialog \"" << dialog.windowTitle().toStdString()
              << "\"; taken as dismissed\n";
    // The same code a cancelled dialog gives, so callers need no case of their own for a missing
    // screen.
    return QDialog::Rejected;
  }
  return dialog.exec();
}

}  // namespace tessaly::ui
