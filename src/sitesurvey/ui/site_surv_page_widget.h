#pragma once
// The "Site Survey" page window: the list of networks, the link line and
// the three buttons of CSiteSurvPage, and the page's prompts and dialogs.
// What the page needs from other pages comes in through SiteSurveyPageHooks,
// so the sheet's creator decides what exists; the security dialog for a
// secured network is the page's own CAuthSecuDlg.
#include <QIcon>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "editor/profile_adder.h"
#include "editor/ui/auth_secu_dlg.h"
#include "platform/ui/prompt_service.h"
#include "platform/ui/qt_control_view.h"
#include "platform/ui/report_list.h"
#include "platform/ui/sheet_page.h"
#include "sitesurvey/site_surv_page.h"

class QTreeWidget;

namespace tessaly::ui {

struct SiteSurveyPageParts {
  driver::OidChannel& channel;
  const driver::CardState& card;
  platform::Registry& registry;
  platform::TimerService& timers;
  sitesurvey::SurveyCommands& commands;
  PromptService& prompts;
  DialogRunner& dialogs;
  resources::Language language = resources::Language::English;
};

// What other subsystems lend the page; each may be left out.
struct SiteSurveyPageHooks {
  // Whether the supplicant library has found the card.
  std::function<bool()> supplicantAvailable;
  // Connect clears the profile list's "a profile was activated" flag.
  std::function<void()> clearProfileActivated;
  // The Profile page's Add; empty or nullptr: the sheet has no Profile page
  // now, and Add to Profile does nothing.
  std::function<editor::ProfileAdder*()> profileAdder;
  // Brings the Profile page to the front; empty: nothing is brought.
  std::function<void()> showProfilePage;
  // The profile in force ("CurProfile"); empty when none.
  std::function<std::string()> currentProfileName;
  // The supplicant's latest word on the latest authentication, so that a
  // refused password shows where the user pressed Connect.
  std::function<dot1x::AuthenticationReport()> authenticationReport;
};

class SiteSurvPageWidget final : public SheetPage,
                                 private sitesurvey::SurveyListView,
                                 private sitesurvey::SurveyPrompts,
                                 private sitesurvey::ProfilePageLink {
 public:
  SiteSurvPageWidget(SiteSurveyPageParts parts, SiteSurveyPageHooks hooks, QWidget* parent = nullptr);
  ~SiteSurvPageWidget() override;

  QString Caption() const override;
  void ForgetTracking() override { logic_->ForgetTracking(); }
  // Another page asked for a scan: the list follows it.
  void RefillAfterScan() { logic_->RefillAfterScan(); }
  sitesurvey::CSiteSurvPage& Logic() { return *logic_; }
  QTreeWidget& List() { return *list_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildControls();
  void SizeColumns();

  // SurveyListView
  void SetRows(const std::vector<scanlist::BssRow>& rows) override;
  void SetConnectedRow(std::optional<std::size_t> row) override;
  std::optional<std::size_t> FocusedRow() const override;
  // SurveyPrompts
  void ShowMessage(const std::string& text) override;
  void ShowWarning(const std::string& text) override;
  std::optional<std::string> AskHiddenSsid() override;
  // ProfilePageLink
  editor::ProfileAdder* Adder() override;
  std::string CurrentProfileName() override;
  void ShowProfilePage() override;

  SiteSurveyPageParts parts_;
  SiteSurveyPageHooks hooks_;
  QtControlView view_;
  QTreeWidget* list_ = nullptr;
  std::unique_ptr<ListColumns> columns_;
  QIcon connectedIcon_;
  std::optional<std::size_t> connectedRow_;
  bool columnsSized_ = false;
  // CAuthSecuDlg, run through parts_.dialogs.
  DialogSecurityRunner securityDialog_;
  std::unique_ptr<sitesurvey::CSiteSurvPage> logic_;
};

}  // namespace tessaly::ui
