#pragma once
// The logic of the profile editor's Authentication and Security page: the
// security form in its page variant, loaded from and stored into the profile
// being edited. The controls' values are read back only once the page has
// shown them: a page never visited stores what it was started with, and
// typed values survive a visit to the other page.
#include <cstdint>

#include "editor/security_form.h"
#include "profiles/profile_fields.h"
#include "profiles/profile_rules.h"

namespace tessaly::editor {

// The page's controls as its logic sees them.
class SecurityControlsView {
 public:
  virtual ~SecurityControlsView() = default;
  virtual SecurityControls ReadControls() const = 0;
  // Lists, values, texts and control states from the form.
  virtual void ShowForm() = 0;
};

class CAuthSecuPage {
 public:
  CAuthSecuPage(SecurityEnvironment environment, SecurityControlsView& view);
  CAuthSecuPage(const CAuthSecuPage&) = delete;
  CAuthSecuPage& operator=(const CAuthSecuPage&) = delete;

  // Add mode: authentication mode and network type as given, the encryption
  // list at this position.
  void StartAdd(std::uint32_t authenticationMode, std::uint32_t networkType, int encryptionPosition);
  // Edit mode: the stored profile's security values; ccx and cckm come from
  // the adapter's "CCX2Control".
  void LoadProfile(const profiles::StationProfile& profile, CcxFlags flags);
  // Follows the network type chosen on the Configuration page.
  void SetNetworkType(std::uint32_t networkType);
  // The page is shown: the form is filled and shown.
  void OnActivate();
  // The controls' values, then the saving conversions into the profile.
  void StoreInto(profiles::StationProfile& profile);
  // The page's own checks on the controls' values.
  profiles::CheckResult Check();

  SecurityForm& Form() { return form_; }
  const SecurityForm& Form() const { return form_; }

 private:
  void ReadShownControls();

  SecurityForm form_;
  SecurityControlsView& view_;
  bool shown_ = false;
};

}  // namespace tessaly::editor
