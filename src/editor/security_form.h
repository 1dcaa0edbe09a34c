#pragma once
// The Authentication and Security form without its window, in both of its
// variants: the profile editor's page (values become a stored profile) and
// the site survey's modal dialog (values go straight into a connection).
// The form holds the values, the two lists and which controls are shown and
// enabled; the window hands it the controls' values before each handler
// ("reading values") and shows what it holds afterwards.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dot1x/dot1x_settings.h"
#include "dot1x/dot1x_sheet.h"
#include "editor/security_dialog.h"
#include "platform/registry.h"
#include "profiles/profile_fields.h"
#include "profiles/profile_rules.h"
#include "resources/string_table.h"
#include "security/key_rules.h"

namespace tessaly::editor {

// Control ids of the form (page template 132, dialog template 194).
namespace secu_ids {
inline constexpr int kAuthLabel = 1203;
inline constexpr int kAuth = 1012;
inline constexpr int kEncryptionLabel = 1204;
inline constexpr int kEncryption = 1111;
inline constexpr int kPskLabel = 1205;
inline constexpr int kPsk = 1109;
inline constexpr int kWepGroup = 1115;
inline constexpr std::array kDefaultKey = {1062, 1063, 1064, 1065};
inline constexpr std::array kKeyForm = {1116, 1117, 1118, 1119};
inline constexpr std::array kHexKey = {1120, 1122, 1124, 1126};
inline constexpr std::array kAsciiKey = {1121, 1123, 1125, 1127};
inline constexpr int kDot1xSetting = 1128;
inline constexpr int kToggle8021x = 1172;
inline constexpr int kLeapUserLabel = 1157;
inline constexpr int kLeapUser = 1130;
inline constexpr int kLeapPasswordLabel = 1158;
inline constexpr int kLeapPassword = 1131;
inline constexpr int kLeapWep = 1219;
inline constexpr int kLeapTkip = 1067;
// The dialog's "Show characters" check box beside the keys.
inline constexpr int kShowCharacters = 1240;
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
}  // namespace secu_ids

// Entry limits. Texts are counted in UTF-8 bytes, so no character typed can
// overrun the fixed fields they end up in.
inline constexpr std::size_t kPskMaxBytes = 64;
inline constexpr std::size_t kHexKeyMaxDigits = 26;
inline constexpr std::size_t kAsciiKeyMaxCharacters = 13;
inline constexpr std::size_t kLeapTextMaxBytes = security::kLeapTextField;

enum class SecurityVariant : std::uint8_t { Page, Dialog };

// The LEAP cipher choice.
inline constexpr int kLeapCipherWep = 0;
inline constexpr int kLeapCipherTkip = 1;

// What decides the offered choices besides the network type.
struct SecurityEnvironment {
  bool supplicantAvailable = false;  // cipher level 6 while true, else 0
  std::int32_t osVersionCode = 0;
};

// The controls' values ("reading values").
struct SecurityControls {
  int authPosition = 0;
  int encryptionPosition = 0;
  int defaultKey = 0;  // 0-3
  std::array<security::WepKeySlot, security::kWepSlotCount> keys;
  std::string psk;
  std::string leapUserName;
  std::string leapPassword;
  int leapCipher = kLeapCipherWep;
};

// What the two lists hold, entry by entry.
using AuthList = std::vector<profiles::AuthChoice>;
using EncryptionList = std::vector<profiles::CipherChoice>;

// The authentication list for a network type and environment, in position
// order (2 to 7 entries).
AuthList AuthenticationChoices(bool infrastructure, const SecurityEnvironment& environment);

// The entry at `position` of the list (positions 2 and 5 depend on the
// network type and the system).
profiles::AuthChoice AuthAtPosition(int position, bool infrastructure);

// The first `maxBytes` bytes of UTF-8 text, never cutting a character.
std::string CutToBytes(std::string_view text, std::size_t maxBytes);
// An ASCII WEP key takes printable ASCII only (space to '~').
bool IsAsciiKeyCharacter(char32_t character);
// A hexadecimal key field takes 0-9, a-f and A-F and shows letters in lower
// case.
bool IsHexKeyCharacter(char32_t character);

// The CCX and CCKM bits of the adapter's packed CCX word
// (driver::UnpackCcx2Control); a missing word leaves both off.
struct CcxFlags {
  bool ccx = false;
  bool cckm = false;
};
CcxFlags CcxFromControl(std::optional<std::uint32_t> ccx2Control);
// The same as the profile editor reads it when it loads a profile: CCKM
// counts only while CCX is on.
CcxFlags EditorCcxFromControl(std::optional<std::uint32_t> ccx2Control);

// -- The page's load and store conversions.
// "AuthenType" as saved for the network type: in ad hoc WPA-PSK becomes
// WPA-None and WPA becomes Open; in infrastructure WPA-None becomes WPA-PSK.
std::uint32_t AuthenticationForNetworkType(std::uint32_t authenType, std::uint32_t networkType);
// The encryption list position a new profile starts with: the second entry
// (WEP, or AES for the WPA kinds) for WEP and AES, else the first.
int EncryptionPositionForAdd(std::uint32_t encryptionStatus);
// The stored "Encryption" of an encryption list position: TKIP or AES for
// the WPA kinds, None or WEP otherwise.
std::uint32_t EncryptionOfPosition(std::uint32_t authenType, int position);

class SecurityForm {
 public:
  SecurityForm(SecurityVariant variant, SecurityEnvironment environment);

  // -- Inputs before the form is filled.
  void SetNetworkType(std::uint32_t networkType);
  void SetCcx(CcxFlags flags) { ccx_ = flags; }
  // Page, add mode: authentication mode and network type as given, the
  // encryption list at this position.
  void StartAdd(std::uint32_t authenticationMode, std::uint32_t networkType, int encryptionPosition);
  // Page, edit mode: the security values of a loaded profile.
  void LoadProfile(const profiles::StationProfile& profile, CcxFlags flags);
  // Dialog: the network type and the positions a scanned network suggests.
  void StartDialog(const SecurityDialogStart& start, CcxFlags flags);

  // -- Handlers; the window passes the controls' values first.
  void Take(const SecurityControls& controls) { controls_ = controls; }
  // Page on activation, dialog on opening.
  void Fill();
  void AuthenticationChanged();
  void EncryptionChanged();
  // A slot's form changed: the slot shows its other edit.
  void KeyFormChanged();
  // Button 1172.
  void Toggle8021x();
  // Button 1128: the sheet's mode, or none (1128 is then disabled).
  std::optional<dot1x::SheetMode> Dot1xSheetMode();
  // The sheet closed; `accepted` is its record after OK.
  void Dot1xSheetClosed(const std::optional<dot1x::Dot1xSettings>& accepted);

  // -- Checks on confirmation; the first failure names its message.
  // The page reads its values first, as it does before every handler.
  profiles::CheckResult CheckPage();
  profiles::CheckResult CheckDialog() const;

  // -- Values that leave the form.
  // Page: reads the controls' values (once they have been shown), then the
  // saving conversions; the adjusted AuthenType also becomes the page's own.
  void StoreInto(profiles::StationProfile& profile);
  // Dialog after OK.
  SecurityDialogResult DialogResult() const;

  // -- What the window shows.
  const SecurityControls& Controls() const { return controls_; }
  const AuthList& Authentications() const { return authList_; }
  const EncryptionList& Encryptions() const { return encryptionList_; }
  const dot1x::ControlStates& States() const { return states_; }
  bool Visible(int controlId) const;
  bool Enabled(int controlId) const;
  // The text of button 1172.
  resources::StringId ToggleText() const { return toggleText_; }
  // The field the user types the key into, which takes the focus when the
  // dialog opens: the pre-shared key, the default WEP key in its form, or
  // the LEAP user name; 0 when the choice needs no key typed.
  int KeyField() const;
  // The dialog's "Show characters" check box: shown with the pre-shared key
  // and the WEP keys, usable while one of them is.
  bool ShowCharactersVisible() const;
  bool ShowCharactersEnabled() const;
  SecurityVariant Variant() const { return variant_; }
  bool Infrastructure() const { return networkType_ == 1; }
  bool Use8021x() const { return use8021x_; }
  const dot1x::Dot1xSettings& Dot1x() const { return dot1x_; }
  std::uint32_t AuthenType() const { return authenType_; }

  // -- What the chosen positions ask for.
  // WPA-PSK, WPA2-PSK, or WPA-None in ad hoc: the pre-shared key.
  bool TakesPreSharedKey() const;
  // Shared, or Open with WEP, unless 802.1X brings the keys: the typed keys.
  bool TakesWepKeys() const;
  // WPA or WPA2 in infrastructure: 802.1X settings.
  bool IsWpaEnterprise() const;

 private:
  void ReadValues();
  void ShowValues();
  void RefillAuthentications();
  void FillEncryptions();
  void SetWepControlsEnabled(bool enabled);
  void AfterDot1xChange();
  bool KeysFrom8021x() const;
  bool IsOpenOrShared() const { return controls_.authPosition == kAuthOpen || controls_.authPosition == kAuthShared; }
  bool IsLeapPosition() const { return Infrastructure() && controls_.authPosition == kAuthLeapOrWpaNone; }
  bool IsWepChoice() const;
  bool SupportsWpa2() const;
  int PositionOfAuthenType() const;
  std::uint32_t AuthenTypeOfPosition() const;
  profiles::StationProfile FormProfile() const;
  void Show(int controlId, bool visible) { states_[controlId].visible = visible; }
  void Enable(int controlId, bool enabled) { states_[controlId].enabled = enabled; }

  SecurityVariant variant_;
  SecurityEnvironment environment_;
  std::uint32_t networkType_ = 1;
  CcxFlags ccx_;
  bool filled_ = false;           // the controls have been filled once
  std::uint32_t authenType_ = 0;  // page only
  bool leap_ = false;             // page only
  bool use8021x_ = false;
  dot1x::Dot1xSettings dot1x_;
  SecurityControls controls_;
  AuthList authList_;
  EncryptionList encryptionList_;
  dot1x::ControlStates states_;
  resources::StringId toggleText_ = resources::str::kUse8021xButton;
};

}  // namespace tessaly::editor
