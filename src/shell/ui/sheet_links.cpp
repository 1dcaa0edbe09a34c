/*
 * Builds callbacks that capture only references to the core and the sheet and look up stores,
 * reports and pages when called, so both objects must outlive them.
 */
#include "shell/ui/sheet_links.h"

#include "editor/ui/profile_page_widget.h"

namespace tessaly::ui {

SiteSurveyPageHooks SiteSurveyHooks(shell::CoreServices& core, CZvPropSheet& sheet) {
  SiteSurveyPageHooks hooks;
  hooks.supplicantAvailable = [&core] { return core.supplicant().IsAvailable(); };
  hooks.clearProfileActivated = [&core] { core.activation().SetProfileActivated(false); };
  hooks.currentProfileName = [&core] { return core.Store().ReadCurrentProfile(); };
  hooks.authenticationReport = [&core] { return core.supplicant().LastReport(); };
  hooks.profileAdder = [&sheet]() -> editor::ProfileAdder* {
    // The cast gives null both for a missing page and for one of another type, so the caller must
    // handle a null adder.
    auto* page = dynamic_cast<ProfilePageWidget*>(sheet.ProfilePage());
    return page ? &page->Adder() : nullptr;
  };
  hooks.showProfilePage = [&sheet] { sheet.ShowProfilePage(); };
  return hooks;
}

std::function<void()> RadioSwitchScan(shell::CoreServices& core, CZvPropSheet& sheet) {
  return [&core, &sheet] {
    core.queue().RequestScan();
    // The scan is already requested by now, so without a survey page only the refill is skipped.
    if (auto* survey = dynamic_cast<SiteSurvPageWidget*>(sheet.SiteSurveyPage())) survey->RefillAfterScan();
  };
}

}  // namespace tessaly::ui
