#pragma once
// The main property sheet: a modeless window of tabbed pages with an OK
// button that closes it and a Help button. It chooses the page set, opens
// on the Site Survey page, and adds or removes the Profile page as the
// management of the card changes hands.
#include <QTabWidget>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>

#include "driver/card_state.h"
#include "driver/oid_channel.h"
#include "platform/timer_service.h"
#include "platform/ui/prompt_service.h"
#include "platform/ui/sheet_page.h"
#include "resources/string_table.h"
#include "shell/ui/help_viewer.h"
#include "status/net_interfaces.h"

namespace tessaly::ui {

class CZvPropSheet;

// Pages that arrive with their own subsystems; an empty factory leaves the
// page out. Each is called once per sheet, when the page is first needed.
// The pages that reach other pages get the sheet that owns them all.
struct PageFactories {
  using Factory = std::function<std::unique_ptr<SheetPage>()>;
  using SheetFactory = std::function<std::unique_ptr<SheetPage>(CZvPropSheet& sheet)>;
  Factory profile;
  SheetFactory siteSurvey;
  SheetFactory advanced;
};

struct SheetServices {
  driver::OidChannel& channel;
  const driver::CardState& card;
  platform::TimerService& timers;
  status::NetInterfaceSource& interfaces;
  HelpViewer& help;
  PromptService& prompts;
  std::filesystem::path helpFile;
  resources::Language language = resources::Language::English;
  PageFactories pages;
};

inline constexpr int kSheetOkButton = 1;
inline constexpr int kSheetHelpButton = 9;

class CZvPropSheet final : public QWidget {
 public:
  static constexpr resources::StringId kCaptionString = resources::str::kMainSheetCaption;
  static constexpr int kInitialIcon = 163;

  explicit CZvPropSheet(SheetServices services, QWidget* parent = nullptr);
  ~CZvPropSheet() override;

  // The tray poll's update every 2 seconds while the window is open.
  void PeriodicUpdate();
  // False once the user closed the window (OK or the close box); the tray
  // controller then deletes the object.
  bool WindowOpen() const { return open_; }
  void SetSmallIcon(int iconId);
  // Closing by the program (exit, card lost): open editors end with the
  // cancel result, the page timers stop and the window goes, without the
  // closed handler. The object itself is deleted afterwards by its owner.
  void Dismiss();
  // Told when the user closes the window.
  void SetClosedHandler(std::function<void()> handler) { closedHandler_ = std::move(handler); }

  int PageCount() const { return tabs_->count(); }
  SheetPage* PageAt(int index) const;
  SheetPage* ActivePage() const { return activePage_; }
  bool HasProfilePage() const;
  // The Profile page while the sheet shows it; nullptr otherwise.
  SheetPage* ProfilePage() const { return HasProfilePage() ? profilePage_ : nullptr; }
  // Makes the Profile page the active page; nothing while the sheet has none.
  void ShowProfilePage();
  SheetPage* SiteSurveyPage() const { return siteSurveyPage_; }
  QTabWidget& Tabs() const { return *tabs_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  bool UtilityManagesCard() const;
  void AddPage(SheetPage* page);
  void OnCurrentChanged(int index);
  void OnHelp();
  void CloseWindow();

  SheetServices services_;
  QTabWidget* tabs_ = nullptr;
  SheetPage* profilePage_ = nullptr;
  SheetPage* siteSurveyPage_ = nullptr;
  SheetPage* activePage_ = nullptr;
  bool open_ = true;
  std::function<void()> closedHandler_;
};

}  // namespace tessaly::ui
