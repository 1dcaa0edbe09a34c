#pragma once
// How the sheet's pages reach the core and one another: the Site Survey page
// takes the Profile page's Add and shows that page after it, and the
// Advanced page's radio switch has the survey list follow the scan it asks
// for. Every link goes through the sheet, which owns the pages, so none
// outlives what it points at; a page the sheet does not show is not reached.
#include <functional>

#include "shell/core_services.h"
#include "shell/ui/zv_prop_sheet.h"
#include "sitesurvey/ui/site_surv_page_widget.h"

namespace tessaly::ui {

// The Site Survey page's hooks for the page of `sheet`.
SiteSurveyPageHooks SiteSurveyHooks(shell::CoreServices& core, CZvPropSheet& sheet);

// The scan after the Advanced page's radio switch, followed by the survey
// list of `sheet`.
std::function<void()> RadioSwitchScan(shell::CoreServices& core, CZvPropSheet& sheet);

}  // namespace tessaly::ui
