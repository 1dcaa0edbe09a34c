#pragma once
// The program's hidden main window: the tray icon with its menus, the main
// sheet's owner, and the window side of the tray controller. It is never
// shown; the controller decides everything and calls back through TrayView.
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "platform/ui/prompt_service.h"
#include "resources/string_table.h"
#include "shell/tray_controller.h"
#include "shell/ui/zv_prop_sheet.h"

namespace tessaly::ui {

// The tray icon's callback message and the mouse messages it carries.
inline constexpr int kTrayCallbackMessage = 1124;  // first private message + 100
inline constexpr int kMouseLeftDoubleClick = 515;
inline constexpr int kMouseRightButtonDown = 516;

// What the controller hears of a mouse message on the icon; none for the
// messages it ignores.
std::optional<shell::TrayMouseEvent> TrayMouseEventOfMessage(int mouseMessage);
// What the controller hears of a Qt activation of the icon. Only a double
// click: the context menu's own opening stands for the right button.
std::optional<shell::TrayMouseEvent> TrayMouseEventOf(QSystemTrayIcon::ActivationReason reason);

// Whether a tray host exists; behind an interface so tests can present both.
class TrayHost {
 public:
  virtual ~TrayHost() = default;
  virtual bool Available() const = 0;
};

class SystemTrayHost final : public TrayHost {
 public:
  bool Available() const override { return QSystemTrayIcon::isSystemTrayAvailable(); }
};

class CTrayDlg final : public QWidget, public shell::TrayView {
 public:
  using SheetFactory = std::function<std::unique_ptr<CZvPropSheet>()>;

  CTrayDlg(SheetFactory sheetFactory, PromptService& prompts, const TrayHost& host, resources::Language language);
  ~CTrayDlg() override;

  // The controller that receives the icon's clicks and the menu commands.
  void SetController(shell::TrayController* controller) { controller_ = controller; }
  // After the controller's initialisation: without a tray host, say so once
  // and open the main sheet, whose closing then ends the program; with no
  // card to open it for, say that the card is not ready and end.
  void AfterInitialise();
  // Told when the dialog ends (EndDialog).
  void SetEndHandler(std::function<void()> handler) { endHandler_ = std::move(handler); }

  bool Ended() const { return ended_; }
  bool NoTrayHost() const { return noTrayHost_; }
  CZvPropSheet* Sheet() const { return sheet_.get(); }
  QSystemTrayIcon& TrayIcon() { return icon_; }
  QMenu& TrayMenu() { return menu_; }

  // shell::TrayView
  bool AddTrayIcon(int iconId, const std::string& tooltip) override;
  bool ModifyTrayIcon(int iconId, const std::string& tooltip) override;
  bool RemoveTrayIcon() override;
  void ShowTrayMenu(int menuId) override;
  void ShowMessage(const std::string& text, shell::MessageIcon icon) override;
  void ShowNotification(const std::string& title, const std::string& text, shell::NotificationIcon icon) override;
  bool MainSheetWindowExists() const override;
  void CreateMainSheet() override;
  void RaiseMainSheet() override;
  void CloseMainSheet() override;
  void UpdateMainSheet() override;
  void SetMainSheetIcon(int iconId) override;
  void EndDialog() override;

 private:
  void ShowIcon(int iconId, const std::string& tooltip);
  void OnActivated(QSystemTrayIcon::ActivationReason reason);
  void OnMenuAboutToShow();
  void OnSheetClosedByUser();
  void DisposeSheet();
  // Runs `command` once the current event is done, so a command that
  // destroys the sheet or the menu never runs inside their own handlers.
  void Later(std::function<void()> command);

  SheetFactory sheetFactory_;
  PromptService& prompts_;
  const TrayHost& host_;
  resources::Language language_;
  shell::TrayController* controller_ = nullptr;
  QSystemTrayIcon icon_;
  QMenu menu_;
  bool fillingMenu_ = false;   // the menu's opening asks the controller
  bool menuPrepared_ = false;  // ShowTrayMenu filled it and opens it
  bool noTrayHost_ = false;
  bool noTrayHostReported_ = false;
  // What the icon shows now: the poll sets the state every 2 s, and redrawing
  // an unchanged icon costs the tray host and us a repaint each time.
  int shownIconId_ = 0;
  int reportedIconId_ = 0;  // TESSALY_REPORT_TRAY_ICON
  QString shownTooltip_;
  bool ended_ = false;
  std::unique_ptr<CZvPropSheet> sheet_;
  std::function<void()> endHandler_;
};

}  // namespace tessaly::ui
