/*
 * Passes data between the profile, the security form and the page's controls, reading the controls
 * back into the form before each fill, store or check, but only once they have been shown.
 */
#include "editor/auth_secu_page.h"

namespace tessaly::editor {

CAuthSecuPage::CAuthSecuPage(SecurityEnvironment environment, SecurityControlsView& view)
    : form_(SecurityVariant::Page, environment), view_(view) {}

void CAuthSecuPage::StartAdd(std::uint32_t authenticationMode, std::uint32_t networkType, int encryptionPosition) {
  form_.StartAdd(authenticationMode, networkType, encryptionPosition);
}

void CAuthSecuPage::LoadProfile(const profiles::StationProfile& profile, CcxFlags flags) {
  form_.LoadProfile(profile, flags);
}

void CAuthSecuPage::SetNetworkType(std::uint32_t networkType) {
  form_.SetNetworkType(networkType);
}

void CAuthSecuPage::OnActivate() {
  // Must precede setting shown_: the first activation then skips the still unfilled controls,
  // while later ones save typed values before Fill.
  ReadShownControls();
  shown_ = true;
  form_.Fill();
  view_.ShowForm();
}

void CAuthSecuPage::StoreInto(profiles::StationProfile& profile) {
  ReadShownControls();
  form_.StoreInto(profile);
}

profiles::CheckResult CAuthSecuPage::Check() {
  ReadShownControls();
  return form_.CheckPage();
}

void CAuthSecuPage::ReadShownControls() {
  // Controls never shown hold nothing of the form's.
  if (shown_) form_.Take(view_.ReadControls());
}

}  // namespace tessaly::editor
