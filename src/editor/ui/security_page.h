#pragma once
// What the profile editor sheet asks of its Authentication and Security
// page. The page window implements it; the sheet's tests may use a fake.
#include <cstdint>
#include <functional>
#include <memory>

#include "profiles/profile_fields.h"

class QWidget;

namespace tessaly::editor {

class SecurityPage {
 public:
  virtual ~SecurityPage() = default;
  virtual QWidget* Widget() = 0;
  // Add mode: authentication mode and network type as given, the encryption
  // list at this position.
  virtual void StartAdd(std::uint32_t authenticationMode, std::uint32_t networkType, int encryptionPosition) = 0;
  // Edit mode: the stored profile's security values with the loading
  // conversions; ccx and cckm come from the adapter's "CCX2Control".
  virtual void LoadProfile(const profiles::StationProfile& profile, bool ccx, bool cckm) = 0;
  // Follows the network type chosen on the System Configuration page.
  virtual void SetNetworkType(std::uint32_t networkType) = 0;
  // Takes the controls' values and writes the security values into the
  // profile with the saving conversions (authentication adjusted to the
  // network type, encryption from the position or the LEAP cipher, keys as
  // stored hex). The sheet then runs the profile checks on the result.
  virtual void StoreInto(profiles::StationProfile& profile) = 0;
};

// Makes the editor sheet's second page; the sheet owns it.
using SecurityPageFactory = std::function<std::unique_ptr<SecurityPage>()>;

}  // namespace tessaly::editor
