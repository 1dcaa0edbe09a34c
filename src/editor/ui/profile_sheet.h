#pragma once
// The profile editor (CProfileSheet): a modal sheet with the Configuration
// page and the Authentication and Security page, started for Add or Edit.
// OK takes both pages' values and runs the editor's OK routine; a failure
// shows its message and the page that holds the field, and the sheet stays
// open.
#include <QDialog>
#include <QTabWidget>
#include <functional>
#include <memory>

#include "driver/card_state.h"
#include "editor/profile_adder.h"
#include "editor/profile_commit.h"
#include "editor/ui/security_page.h"
#include "editor/ui/sys_config_page_widget.h"
#include "platform/data_protection.h"
#include "platform/registry.h"
#include "platform/ui/prompt_service.h"

namespace tessaly::ui {

using editor::SecurityPageFactory;

struct ProfileSheetServices {
  platform::Registry& registry;
  const platform::DataProtection& protection;
  const driver::CardState& card;
  PromptService& prompts;
  resources::Language language = resources::Language::English;
  // Makes the Authentication and Security page (AuthSecuPageWidget, see
  // AuthSecuPageFactory); required.
  SecurityPageFactory securityPage;
};

inline constexpr int kSheetCancelButton = 2;

class CProfileSheet final : public QDialog {
 public:
  enum class Page : int { SystemConfiguration = 0, Security = 1 };

  CProfileSheet(ProfileSheetServices services, resources::StringId captionString, QWidget* parent = nullptr);
  ~CProfileSheet() override;

  // Add: a new profile named `name` with the starting values.
  void StartAdd(const std::string& name, const editor::AddProfileStart& start);
  // Edit: loads the profile `name`; one that cannot be read keeps the
  // pages' initial values. A profile with secrets that cannot be revealed
  // opens, but OK refuses to store it, naming them (the Profile page does
  // not open the editor on such a profile at all).
  void StartEdit(const std::string& name);

  // The OK button: true when the profile was stored (the sheet then closes).
  // An edited profile deleted meanwhile is said so and the sheet closes
  // without storing.
  bool RunOkRoutine();
  // The profile as stored by OK.
  const profiles::StationProfile& Stored() const { return profile_; }

  SysConfigPageWidget& SystemConfiguration() { return *sysConfig_; }
  editor::SecurityPage& Security() { return *security_; }
  Page ShownPage() const { return static_cast<Page>(tabs_->currentIndex()); }

 private:
  void ShowPage(editor::EditorPage page);
  profiles::ProfileStore Store() const;

  ProfileSheetServices services_;
  QTabWidget* tabs_ = nullptr;
  SysConfigPageWidget* sysConfig_ = nullptr;
  std::unique_ptr<editor::SecurityPage> security_;
  profiles::StationProfile profile_;
  editor::CommitMode mode_;
};

}  // namespace tessaly::ui
