#include "shell/ui/tray_dlg.h"

#include <QAction>
#include <QCursor>
#include <QTimer>
#include <cstdlib>
#include <iostream>

#include "resources/tray_menus.h"
#include "resources/ui/icons.h"
#include "resources/ui/ui_texts.h"
#include "shell/posted_commands.h"

namespace tessaly::ui {

namespace {
// How long a notification stays, where the desktop lets the sender choose.
constexpr int kNotificationMilliseconds = 5000;
}  // namespace

std::optional<shell::TrayMouseEvent> TrayMouseEventOfMessage(int mouseMessage) {
  switch (mouseMessage) {
    case kMouseLeftDoubleClick:
      return shell::TrayMouseEvent::kLeftDoubleClick;
    case kMouseRightButtonDown:
      return shell::TrayMouseEvent::kRightButtonDown;
    default:
      return std::nullopt;
  }
}

std::optional<shell::TrayMouseEvent> TrayMouseEventOf(QSystemTrayIcon::ActivationReason reason) {
  if (reason == QSystemTrayIcon::DoubleClick) return shell::TrayMouseEvent::kLeftDoubleClick;
  return std::nullopt;
}

CTrayDlg::CTrayDlg(SheetFactory sheetFactory, PromptService& prompts, const TrayHost& host,
                   resources::Language language)
    : sheetFactory_(std::move(sheetFactory)), prompts_(prompts), host_(host), language_(language) {
  // A 9 x 9 window that is never shown.
  setObjectName(QStringLiteral("149"));
  setWindowTitle(
      QString::fromUtf8(shell::kMainWindowTitle.data(), static_cast<qsizetype>(shell::kMainWindowTitle.size())));
  resize(9, 9);
  setAttribute(Qt::WA_DontShowOnScreen);
  connect(&icon_, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) { OnActivated(reason); });
  connect(&menu_, &QMenu::aboutToShow, this, [this] { OnMenuAboutToShow(); });
}

CTrayDlg::~CTrayDlg() {
  sheet_.reset();
  icon_.hide();
}

void CTrayDlg::Later(std::function<void()> command) {
  QTimer::singleShot(0, this, std::move(command));
}

bool CTrayDlg::AddTrayIcon(int iconId, const std::string& tooltip) {
  if (!host_.Available()) {
    noTrayHost_ = true;
    if (!noTrayHostReported_) {
      noTrayHostReported_ = true;
      std::cerr << "Tessaly: " << Text(UiText::kNoTrayHost, language_).toStdString() << '\n';
    }
    return false;
  }
  noTrayHost_ = false;
  ShowIcon(iconId, tooltip);
  // The menu's content is chosen each time it opens (OnMenuAboutToShow).
  icon_.setContextMenu(&menu_);
  icon_.show();
  return true;
}

bool CTrayDlg::ModifyTrayIcon(int iconId, const std::string& tooltip) {
  // For whole-process tests, which have no tray to look at.
  static const bool report = std::getenv("TESSALY_REPORT_TRAY_ICON") != nullptr;
  if (report && iconId != reportedIconId_) {
    reportedIconId_ = iconId;
    std::cout << "tray-icon " << iconId << std::endl;
  }
  if (!icon_.isVisible()) return false;
  ShowIcon(iconId, tooltip);
  return true;
}

void CTrayDlg::ShowIcon(int iconId, const std::string& tooltip) {
  const QString text = QString::fromStdString(tooltip);
  if (iconId != shownIconId_) {
    icon_.setIcon(IconById(iconId));
    shownIconId_ = iconId;
  }
  if (text != shownTooltip_) {
    icon_.setToolTip(text);
    shownTooltip_ = text;
  }
}

bool CTrayDlg::RemoveTrayIcon() {
  if (!icon_.isVisible()) return false;
  icon_.hide();
  return true;
}

void CTrayDlg::OnActivated(QSystemTrayIcon::ActivationReason reason) {
  if (!controller_) return;
  if (const auto event = TrayMouseEventOf(reason)) controller_->OnTrayCallback(*event);
}

void CTrayDlg::OnMenuAboutToShow() {
  // Opened by ShowTrayMenu itself: already filled.
  if (menuPrepared_) {
    menuPrepared_ = false;
    return;
  }
  // The controller picks the menu for the rights and the card's state now;
  // while it is busy it picks none and the menu stays empty.
  menu_.clear();
  if (!controller_) return;
  fillingMenu_ = true;
  controller_->OnTrayCallback(shell::TrayMouseEvent::kRightButtonDown);
  fillingMenu_ = false;
}

void CTrayDlg::ShowTrayMenu(int menuId) {
  menu_.clear();
  const auto addCommand = [this](const QString& text, int command) {
    QAction* action = menu_.addAction(text);
    action->setObjectName(QString::number(command));
    connect(action, &QAction::triggered, this, [this, command] {
      Later([this, command] {
        if (controller_) controller_->OnMenuCommand(command);
      });
    });
    return action;
  };
  for (const resources::MenuItem& item : resources::TrayMenu(menuId)) {
    // The notifications' switch, checked while they are on, sits before Exit.
    if (item.command == resources::kCommandExit && controller_) {
      QAction* notifications =
          addCommand(Str(resources::str::kShowNotifications, language_), resources::kCommandShowNotifications);
      notifications->setCheckable(true);
      notifications->setChecked(controller_->NotificationsShown());
      menu_.addSeparator();
    }
    addCommand(QString::fromStdString(item.Text(language_)), item.command);
  }
  // Called from the menu's own opening: it is being filled, not shown.
  if (!fillingMenu_) {
    activateWindow();
    menuPrepared_ = true;
    menu_.popup(QCursor::pos());
  }
}

void CTrayDlg::ShowMessage(const std::string& text, shell::MessageIcon icon) {
  prompts_.ShowMessage(nullptr, text, icon == shell::MessageIcon::kError ? PromptIcon::kError : PromptIcon::kNone);
}

void CTrayDlg::ShowNotification(const std::string& title, const std::string& text, shell::NotificationIcon icon) {
  // Without a tray host there is no icon to speak from.
  if (!icon_.isVisible()) return;
  icon_.showMessage(QString::fromStdString(title), QString::fromStdString(text),
                    icon == shell::NotificationIcon::kWarning ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information,
                    kNotificationMilliseconds);
}

bool CTrayDlg::MainSheetWindowExists() const {
  return sheet_ && sheet_->WindowOpen();
}

void CTrayDlg::DisposeSheet() {
  if (!sheet_) return;
  sheet_->Dismiss();
  // Deleted once the current event is done: a page's modal editor may still
  // have its own event loop on the stack below this call.
  sheet_.release()->deleteLater();
}

void CTrayDlg::CreateMainSheet() {
  DisposeSheet();
  sheet_ = sheetFactory_();
  if (!sheet_) return;
  sheet_->SetClosedHandler([this] { OnSheetClosedByUser(); });
  // As high as its content: the bottom edge lies just below the buttons.
  sheet_->adjustSize();
  sheet_->show();
}

void CTrayDlg::RaiseMainSheet() {
  if (!sheet_) return;
  sheet_->show();
  sheet_->raise();
  sheet_->activateWindow();
}

void CTrayDlg::CloseMainSheet() {
  DisposeSheet();
}

void CTrayDlg::UpdateMainSheet() {
  if (MainSheetWindowExists()) sheet_->PeriodicUpdate();
}

void CTrayDlg::SetMainSheetIcon(int iconId) {
  if (MainSheetWindowExists()) sheet_->SetSmallIcon(iconId);
}

void CTrayDlg::EndDialog() {
  if (ended_) return;
  ended_ = true;
  if (endHandler_) endHandler_();
}

void CTrayDlg::AfterInitialise() {
  if (!noTrayHost_ || !controller_) return;
  controller_->OnMenuCommand(resources::kCommandLaunch);
  if (MainSheetWindowExists()) return;
  // No card, so no window: without an icon either, the utility would run on
  // unseen and keep its single-instance lock. Say why and end.
  ShowMessage(resources::LoadString(resources::str::kCardNotReady, language_), shell::MessageIcon::kError);
  controller_->OnMenuCommand(resources::kCommandExit);
}

void CTrayDlg::OnSheetClosedByUser() {
  // Without a tray icon nothing would be left to reach the utility by:
  // closing its only window ends it.
  if (!noTrayHost_) return;
  Later([this] {
    if (controller_) controller_->OnMenuCommand(resources::kCommandExit);
  });
}

}  // namespace tessaly::ui
