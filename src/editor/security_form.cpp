/*
 * Holds the state of a wireless security form and works out from it which lists, fields and
 * buttons apply. Values enter through StartAdd, LoadProfile or StartDialog, and Fill then builds
 * the lists and positions before the handlers run. A handler typically rereads the positions,
 * refreshes visibility and enabling, and leaves the outcome for the window to show. The page
 * variant keeps a stored authentication code in step with the list position, while the dialog
 * variant works from positions alone. Results leave through StoreInto for a profile or
 * DialogResult for a connection.
 */
#include "editor/security_form.h"

#include <algorithm>

#include "driver/card_state.h"
#include "driver/ccx2_control.h"
#include "platform/hex_text.h"
#include "platform/utf8_text.h"
#include "profiles/connect_request.h"

namespace tessaly::editor {

namespace {

namespace ids = secu_ids;
namespace str = resources::str;
using profiles::AuthChoice;
using profiles::AuthenticationMode;
using profiles::CipherChoice;
using profiles::CodeValue;

constexpr std::uint32_t Code(AuthenticationMode mode) {
  return static_cast<std::uint32_t>(CodeValue(mode));
}

// A range test, so it relies on the codes from Wpa to Wpa2Psk belonging to WPA kinds only; a new
// mode numbered between them would count as one too.
bool IsWpaKind(std::uint32_t authenType) {
  return authenType >= Code(AuthenticationMode::Wpa) && authenType <= Code(AuthenticationMode::Wpa2Psk);
}

bool IsMd5(const dot1x::Dot1xSettings& settings) {
  return settings.authenProtocol == CodeValue(profiles::Dot1xMethod::Md5Challenge);
}

// Both forms are cut first, so the result has at most 13 bytes: 13 characters, or 26 digits at two
// per byte. The division rounds down, so 10 digits ask for 5 bytes and 11 digits still ask for 5.
std::vector<std::uint8_t> KeyBytes(const security::WepKeySlot& slot) {
  if (slot.form == security::kWepFormAscii) {
    const std::string text = slot.asciiText.substr(0, kAsciiKeyMaxCharacters);
    return {text.begin(), text.end()};
  }
  const std::string hex = slot.hexText.substr(0, kHexKeyMaxDigits);
  return security::DecodeHexBytes(hex, hex.size() / 2);
}

profiles::CheckResult Fail(profiles::ProfileCheck check, resources::StringId messageId) {
  return {check, messageId, {}};
}

}  // namespace

AuthList AuthenticationChoices(bool infrastructure, const SecurityEnvironment& environment) {
  const profiles::SecurityContext context{infrastructure, environment.supplicantAvailable, environment.osVersionCode,
                                          false};
  AuthList list;
  for (int position = 0; position <= kAuthWpa2Psk; ++position) {
    const AuthChoice choice = AuthAtPosition(position, infrastructure);
    // Stops at the first choice not offered instead of skipping it, which keeps each list index
    // equal to its AuthPosition value. If position 5 is refused, the list holds positions 0 to 4.
    if (!profiles::IsAuthOffered(choice, context)) break;
    list.push_back(choice);
  }
  return list;
}

AuthChoice AuthAtPosition(int position, bool infrastructure) {
  switch (position) {
    case kAuthShared:
      return AuthChoice::Shared;
    case kAuthLeapOrWpaNone:
      return infrastructure ? AuthChoice::Leap : AuthChoice::WpaNone;
    case kAuthWpa:
      return AuthChoice::Wpa;
    case kAuthWpaPsk:
      return AuthChoice::WpaPsk;
    case kAuthWpa2:
      return AuthChoice::Wpa2;
    case kAuthWpa2Psk:
      return AuthChoice::Wpa2Psk;
    // Covers kAuthOpen and any position out of range.
    default:
      return AuthChoice::Open;
  }
}

std::string CutToBytes(std::string_view text, std::size_t maxBytes) {
  return platform::CutUtf8(text, maxBytes);
}

bool IsAsciiKeyCharacter(char32_t character) {
  return character >= U' ' && character <= U'~';
}

bool IsHexKeyCharacter(char32_t character) {
  // The range check has to come before the narrowing cast: U+0130 would otherwise shrink to 0x30
  // and pass as the digit 0.
  return character < 0x80 && platform::IsHexDigit(static_cast<char>(character));
}

CcxFlags CcxFromControl(std::optional<std::uint32_t> ccx2Control) {
  if (!ccx2Control) return {};
  const driver::CcxSettings settings = driver::UnpackCcx2Control(*ccx2Control);
  return {settings.ccx, settings.cckm};
}

CcxFlags EditorCcxFromControl(std::optional<std::uint32_t> ccx2Control) {
  CcxFlags flags = CcxFromControl(ccx2Control);
  flags.cckm = flags.ccx && flags.cckm;
  return flags;
}

// The WPA-PSK and WPA-None swap works in both directions, but WPA turned into Open for ad hoc is
// not turned back when the type returns to infrastructure.
std::uint32_t AuthenticationForNetworkType(std::uint32_t authenType, std::uint32_t networkType) {
  const bool infrastructure = networkType == CodeValue(profiles::NetworkType::Infrastructure);
  if (infrastructure)
    return authenType == Code(AuthenticationMode::WpaNone) ? Code(AuthenticationMode::WpaPsk) : authenType;
  if (authenType == Code(AuthenticationMode::WpaPsk)) return Code(AuthenticationMode::WpaNone);
  if (authenType == Code(AuthenticationMode::Wpa)) return Code(AuthenticationMode::Open);
  return authenType;
}

int EncryptionPositionForAdd(std::uint32_t encryptionStatus) {
  return encryptionStatus == CodeValue(profiles::EncryptionStatus::WepEnabled) ||
                 encryptionStatus == CodeValue(profiles::EncryptionStatus::AesEnabled)
             ? kEncryptionSecond
             : kEncryptionFirst;
}

std::uint32_t EncryptionOfPosition(std::uint32_t authenType, int position) {
  using profiles::EncryptionStatus;
  // The same position means different ciphers by kind: position 1 is AES for WPA-PSK but WEP for
  // Open. LEAP does not come through here, as FormProfile picks its cipher separately.
  if (IsWpaKind(authenType))
    return CodeValue(position == kEncryptionSecond ? EncryptionStatus::AesEnabled : EncryptionStatus::TkipEnabled);
  return CodeValue(position == kEncryptionSecond ? EncryptionStatus::WepEnabled : EncryptionStatus::Disabled);
}

// Fills both lists for the default state, infrastructure with Open, so they can be read before
// Fill. The form still counts as not filled, which CheckPage and StoreInto depend on.
SecurityForm::SecurityForm(SecurityVariant variant, SecurityEnvironment environment)
    : variant_(variant), environment_(environment) {
  RefillAuthentications();
  FillEncryptions();
}

void SecurityForm::SetNetworkType(std::uint32_t networkType) {
  // Any value other than 0 becomes 1, so Infrastructure() can compare with 1 and no third state
  // exists.
  networkType_ = networkType == 0 ? 0 : 1;
}

// Sets the authentication code but not the list position, which Fill derives from the code later.
void SecurityForm::StartAdd(std::uint32_t authenticationMode, std::uint32_t networkType, int encryptionPosition) {
  authenType_ = authenticationMode;
  leap_ = false;
  SetNetworkType(networkType);
  controls_.encryptionPosition = encryptionPosition;
}

// Like StartAdd, this leaves the authentication position to Fill. The other controls are set here
// directly from the profile.
void SecurityForm::LoadProfile(const profiles::StationProfile& p, CcxFlags flags) {
  ccx_ = flags;
  SetNetworkType(p.networkType);
  authenType_ = p.authenType;
  leap_ = p.leapEnabled != 0;
  use8021x_ = p.use8021x != 0;
  dot1x_ = dot1x::Dot1xFromProfile(p);
  // Only the two-way split matters here, because None and TKIP are each the first entry of their
  // own list. Any other stored cipher selects the second entry.
  const bool noneOrTkip = p.encryption == CodeValue(profiles::EncryptionStatus::Disabled) ||
                          p.encryption == CodeValue(profiles::EncryptionStatus::TkipEnabled);
  controls_.encryptionPosition = noneOrTkip ? kEncryptionFirst : kEncryptionSecond;
  // A LEAP profile keeps its cipher in a separate choice, not in the encryption list, and LEAP
  // excludes 802.1X, so a stored 802.1X flag is dropped.
  if (leap_) {
    controls_.leapCipher =
        p.encryption == CodeValue(profiles::EncryptionStatus::TkipEnabled) ? kLeapCipherTkip : kLeapCipherWep;
    use8021x_ = false;
  }
  // The profile counts the default key from 1 and the form from 0: a stored 3 selects slot 2, a
  // stored 0 is raised to slot 0, and a stored 9 is held at the last slot.
  controls_.defaultKey = std::clamp<int>(static_cast<int>(p.wepKeyUse) - 1, 0, security::kWepSlotCount - 1);
  for (std::size_t i = 0; i < security::kWepSlotCount; ++i) {
    auto& slot = controls_.keys[i];
    slot = {};
    slot.form = static_cast<int>(p.wepKeyType[i]);
    // The profile holds each key as entered: characters for the ASCII form.
    (slot.form == security::kWepFormAscii ? slot.asciiText : slot.hexText) = p.wepKey[i];
    // An ASCII key the field could not hold (bytes outside printable ASCII)
    // is shown in hexadecimal: the same key bytes, nothing lost.
    if (slot.form == security::kWepFormAscii && !std::all_of(slot.asciiText.begin(), slot.asciiText.end(), [](char c) {
          return IsAsciiKeyCharacter(static_cast<unsigned char>(c));
        })) {
      slot.form = security::kWepFormHex;
      // Has to run before the ASCII text is cleared, since the hexadecimal text is made from it.
      slot.hexText = security::AsciiKeyToStoredHex(slot.asciiText);
      slot.asciiText.clear();
    }
  }
  controls_.psk = CutToBytes(p.wpaPsk, kPskMaxBytes);
  controls_.leapUserName = CutToBytes(p.leapUserName, kLeapTextMaxBytes);
  controls_.leapPassword = CutToBytes(p.leapPassword, kLeapTextMaxBytes);
}

// The suggested positions are taken unchecked; ShowValues, reached through Fill, resets any that
// lie outside the lists.
void SecurityForm::StartDialog(const SecurityDialogStart& start, CcxFlags flags) {
  ccx_ = flags;
  SetNetworkType(start.networkType);
  controls_.authPosition = start.authPosition;
  controls_.encryptionPosition = start.encryptionPosition;
}

bool SecurityForm::SupportsWpa2() const {
  return driver::OffersWpa2(environment_.osVersionCode);
}

bool SecurityForm::KeysFrom8021x() const {
  // MD5-Challenge only authenticates and yields no key material, so with that method the user
  // still has to type the WEP keys.
  return use8021x_ && !IsMd5(dot1x_);
}

bool SecurityForm::IsWepChoice() const {
  const int position = controls_.authPosition;
  // Shared counts as WEP whatever the encryption position; Open counts only with the second entry
  // chosen.
  return position == kAuthShared || (position == kAuthOpen && controls_.encryptionPosition == kEncryptionSecond);
}

bool SecurityForm::TakesPreSharedKey() const {
  const int position = controls_.authPosition;
  return position == kAuthWpaPsk || position == kAuthWpa2Psk || (!Infrastructure() && position == kAuthLeapOrWpaNone);
}

bool SecurityForm::TakesWepKeys() const {
  return IsWepChoice() && !KeysFrom8021x();
}

bool SecurityForm::IsWpaEnterprise() const {
  const int position = controls_.authPosition;
  return Infrastructure() && (position == kAuthWpa || position == kAuthWpa2);
}

bool SecurityForm::Visible(int controlId) const {
  const auto found = states_.find(controlId);
  // A control with no recorded state counts as visible, and Enabled treats it likewise, so only
  // ids passed to Show or Enable can differ.
  return found == states_.end() || found->second.visible;
}

bool SecurityForm::Enabled(int controlId) const {
  const auto found = states_.find(controlId);
  return found == states_.end() || found->second.enabled;
}

int SecurityForm::KeyField() const {
  const auto usable = [this](int id) { return Visible(id) && Enabled(id); };
  if (usable(ids::kPsk)) return ids::kPsk;
  if (usable(ids::kWepGroup)) {
    // The clamp guards the array indexes below against a default key outside 0-3 handed in by the
    // window. With default key 2 in hexadecimal form the result is kHexKey[2], control 1124.
    const auto slot = static_cast<std::size_t>(std::clamp(controls_.defaultKey, 0, 3));
    return controls_.keys[slot].form == security::kWepFormAscii ? ids::kAsciiKey[slot] : ids::kHexKey[slot];
  }
  if (usable(ids::kLeapUser)) return ids::kLeapUser;
  return 0;
}

bool SecurityForm::ShowCharactersVisible() const {
  return variant_ == SecurityVariant::Dialog && (Visible(ids::kPsk) || Visible(ids::kWepGroup));
}

bool SecurityForm::ShowCharactersEnabled() const {
  return (Visible(ids::kPsk) && Enabled(ids::kPsk)) || (Visible(ids::kWepGroup) && Enabled(ids::kWepGroup));
}

void SecurityForm::RefillAuthentications() {
  authList_ = AuthenticationChoices(Infrastructure(), environment_);
}

// Each kind has exactly two entries, so position 0 or 1 stays valid when the kind changes, though
// its meaning may not. The order within the Open and WPA lists has to match EncryptionOfPosition.
void SecurityForm::FillEncryptions() {
  encryptionList_.clear();
  const int position = controls_.authPosition;
  if (position == kAuthOpen || position == kAuthShared) {
    encryptionList_ = {CipherChoice::None, CipherChoice::Wep};
  } else if (IsLeapPosition()) {
    encryptionList_ = {CipherChoice::Wep, CipherChoice::Tkip};
  } else {
    encryptionList_ = {CipherChoice::Tkip, CipherChoice::Aes};
  }
}

int SecurityForm::PositionOfAuthenType() const {
  switch (static_cast<AuthenticationMode>(authenType_)) {
    case AuthenticationMode::Open:
      // LEAP has no code of its own: it is stored as Open plus the LEAP flag, and the flag alone
      // tells the two apart.
      return leap_ ? kAuthLeapOrWpaNone : kAuthOpen;
    case AuthenticationMode::Shared:
      return kAuthShared;
    case AuthenticationMode::WpaNone:
      return kAuthLeapOrWpaNone;
    case AuthenticationMode::Wpa:
      return kAuthWpa;
    case AuthenticationMode::WpaPsk:
      return kAuthWpaPsk;
    case AuthenticationMode::Wpa2:
      // Without WPA2 on this system, its modes fall back to the matching WPA entry. On the page,
      // the next ReadValues then takes over the code of that entry.
      return SupportsWpa2() ? kAuthWpa2 : kAuthWpa;
    case AuthenticationMode::Wpa2Psk:
      return SupportsWpa2() ? kAuthWpa2Psk : kAuthWpaPsk;
    default:
      return kAuthOpen;
  }
}

std::uint32_t SecurityForm::AuthenTypeOfPosition() const {
  switch (controls_.authPosition) {
    case kAuthShared:
      return Code(AuthenticationMode::Shared);
    case kAuthLeapOrWpaNone:
      // The infrastructure case is LEAP, which gives Open here; ReadValues sets the LEAP flag that
      // completes it.
      return Infrastructure() ? Code(AuthenticationMode::Open) : Code(AuthenticationMode::WpaNone);
    case kAuthWpa:
      return Code(AuthenticationMode::Wpa);
    case kAuthWpaPsk:
      return Code(AuthenticationMode::WpaPsk);
    case kAuthWpa2:
      return SupportsWpa2() ? Code(AuthenticationMode::Wpa2) : Code(AuthenticationMode::Wpa);
    case kAuthWpa2Psk:
      return Code(AuthenticationMode::Wpa2Psk);
    default:
      return Code(AuthenticationMode::Open);
  }
}

void SecurityForm::ReadValues() {
  // Only the page keeps the code and the LEAP flag in step with the list. The flag is cleared
  // before the test so that moving away from LEAP resets it.
  if (variant_ == SecurityVariant::Page) {
    authenType_ = AuthenTypeOfPosition();
    leap_ = false;
    if (IsLeapPosition()) {
      leap_ = true;
      use8021x_ = false;
      controls_.encryptionPosition = kEncryptionFirst;
    }
  }

  const std::vector<int> entry = {ids::kEncryptionLabel, ids::kEncryption, ids::kDot1xSetting,
                                  ids::kPskLabel,        ids::kPsk,        ids::kWepGroup};
  const std::vector<int> leapControls = {ids::kLeapUserLabel, ids::kLeapUser, ids::kLeapPasswordLabel,
                                         ids::kLeapPassword};
  // LEAP replaces the whole key entry area by a user name and password, so everything else is
  // hidden and the rest of the method is skipped.
  if (IsLeapPosition()) {
    for (int id : entry) Show(id, false);
    Show(ids::kToggle8021x, false);
    for (std::size_t i = 0; i < security::kWepSlotCount; ++i) {
      for (int id : {ids::kDefaultKey[i], ids::kKeyForm[i], ids::kHexKey[i], ids::kAsciiKey[i]}) Show(id, false);
    }
    for (int id : leapControls) {
      Show(id, true);
      Enable(id, true);
    }
    // The WEP or TKIP choice for LEAP appears only while CCX is on; FormProfile applies the same
    // condition when it picks the cipher.
    Show(ids::kLeapWep, ccx_.ccx);
    Show(ids::kLeapTkip, ccx_.ccx);
    return;
  }
  for (int id : entry) Show(id, true);
  for (int id : leapControls) Show(id, false);
  Show(ids::kLeapWep, false);
  Show(ids::kLeapTkip, false);
  Show(ids::kToggle8021x, environment_.supplicantAvailable && Infrastructure() && IsOpenOrShared());
  for (std::size_t i = 0; i < security::kWepSlotCount; ++i) {
    Show(ids::kDefaultKey[i], true);
    Show(ids::kKeyForm[i], true);
    // Each slot has two edits, of which just the one matching its form is shown.
    const bool ascii = controls_.keys[i].form == security::kWepFormAscii;
    Show(ids::kHexKey[i], !ascii);
    Show(ids::kAsciiKey[i], ascii);
  }
}

void SecurityForm::ShowValues() {
  // On the page, WPA and WPA2 imply 802.1X even with the flag off, but nothing counts as on
  // without the supplicant. The dialog goes by the flag alone.
  const bool dot1xOn =
      variant_ == SecurityVariant::Page
          ? environment_.supplicantAvailable && (use8021x_ || authenType_ == Code(AuthenticationMode::Wpa) ||
                                                 authenType_ == Code(AuthenticationMode::Wpa2))
          : use8021x_;
  toggleText_ = dot1xOn ? str::kDisable8021xButton : str::kUse8021xButton;
  Enable(ids::kDot1xSetting, dot1xOn);
  // The position is recomputed from the code, so a position the user just chose survives only if
  // ReadValues has turned it into the code beforehand.
  if (variant_ == SecurityVariant::Page) controls_.authPosition = PositionOfAuthenType();
  // The list can be shorter than the position assumes: with 5 entries, position 5 falls back to 0,
  // which is Open.
  if (controls_.authPosition < 0 || controls_.authPosition >= static_cast<int>(authList_.size())) {
    controls_.authPosition = 0;
  }
  if (controls_.encryptionPosition < 0 || controls_.encryptionPosition >= static_cast<int>(encryptionList_.size())) {
    controls_.encryptionPosition = 0;
  }
}

// The order matters: ShowValues checks positions against the list sizes, and the encryption list
// depends on the authentication position. Setting the filled flag lets CheckPage and StoreInto
// read the controls from now on.
void SecurityForm::Fill() {
  filled_ = true;
  RefillAuthentications();
  if (variant_ == SecurityVariant::Page && !Infrastructure()) use8021x_ = false;
  if (variant_ == SecurityVariant::Page) controls_.authPosition = PositionOfAuthenType();
  FillEncryptions();
  ShowValues();
  AuthenticationChanged();
}

void SecurityForm::AuthenticationChanged() {
  ReadValues();
  const int position = controls_.authPosition;
  if (IsLeapPosition()) {
    leap_ = true;
    use8021x_ = false;
  } else if (position != kAuthOpen && position != kAuthShared) {
    // The kinds beyond Open and Shared fix the flag: on for WPA and WPA2 in infrastructure, off
    // for the pre-shared key kinds. Open and Shared keep what the user toggled.
    use8021x_ = IsWpaEnterprise();
  }
  // Rebuilt before ShowValues, which checks the encryption position against this list.
  FillEncryptions();
  Show(ids::kToggle8021x, environment_.supplicantAvailable && Infrastructure() && IsOpenOrShared());
  ShowValues();
  EncryptionChanged();
}

void SecurityForm::EncryptionChanged() {
  ReadValues();
  const int position = controls_.authPosition;
  if (IsLeapPosition()) return;
  if (position == kAuthOpen && controls_.encryptionPosition == kEncryptionFirst) {
    Enable(ids::kPsk, false);
    SetWepControlsEnabled(false);
  } else if (IsOpenOrShared()) {
    Enable(ids::kPsk, false);
    // Reached by Shared with either encryption entry and by Open with WEP. The typed keys are
    // usable unless 802.1X supplies them.
    SetWepControlsEnabled(!KeysFrom8021x());
  } else if (TakesPreSharedKey()) {
    Enable(ids::kPsk, true);
    SetWepControlsEnabled(false);
  } else {
    Enable(ids::kPsk, false);
    SetWepControlsEnabled(false);
  }
}

void SecurityForm::KeyFormChanged() {
  // Rereading is enough, because ReadValues picks the visible edit of each slot from its form.
  ReadValues();
}

void SecurityForm::SetWepControlsEnabled(bool enabled) {
  Enable(ids::kWepGroup, enabled);
  for (std::size_t i = 0; i < security::kWepSlotCount; ++i) {
    for (int id : {ids::kDefaultKey[i], ids::kKeyForm[i], ids::kHexKey[i], ids::kAsciiKey[i]}) Enable(id, enabled);
  }
}

// After 1172 or the 802.1X sheet: keys from 802.1X disable the typed ones;
// otherwise they come back where WEP is in use.
void SecurityForm::AfterDot1xChange() {
  if (KeysFrom8021x()) {
    SetWepControlsEnabled(false);
  } else if (controls_.authPosition == kAuthShared || controls_.encryptionPosition == kEncryptionSecond) {
    SetWepControlsEnabled(true);
  }
}

// With Shared chosen, 802.1X off and a method other than MD5, a press turns the flag on, disables
// the WEP fields and changes the button to its disable text. A second press reverses all three.
void SecurityForm::Toggle8021x() {
  ReadValues();
  use8021x_ = !use8021x_;
  AfterDot1xChange();
  ShowValues();
}

std::optional<dot1x::SheetMode> SecurityForm::Dot1xSheetMode() {
  ReadValues();
  if (IsWpaEnterprise()) return dot1x::SheetMode::Wpa;
  if (Infrastructure() && IsOpenOrShared()) return dot1x::SheetMode::OpenOrShared;
  // Reached for LEAP, the pre-shared key kinds and ad hoc networks, where no 802.1X sheet applies.
  Enable(ids::kDot1xSetting, false);
  return std::nullopt;
}

void SecurityForm::Dot1xSheetClosed(const std::optional<dot1x::Dot1xSettings>& accepted) {
  if (accepted) dot1x_ = *accepted;
  // Run even when nothing was accepted. After a change to MD5-Challenge, for example, the typed
  // WEP keys become usable again.
  AfterDot1xChange();
}

// Reads the stored code and flags, not the authentication position, so a filled page has to call
// ReadValues first.
profiles::StationProfile SecurityForm::FormProfile() const {
  profiles::StationProfile p;
  p.networkType = networkType_;
  p.authenType = authenType_;
  p.leapEnabled = leap_ ? 1 : 0;
  p.leapUserName = controls_.leapUserName;
  p.leapPassword = controls_.leapPassword;
  p.wpaPsk = controls_.psk;
  p.wepKeyUse = static_cast<std::uint32_t>(controls_.defaultKey + 1);
  for (std::size_t i = 0; i < security::kWepSlotCount; ++i) {
    const auto& slot = controls_.keys[i];
    p.wepKeyType[i] = static_cast<std::uint32_t>(slot.form);
    // Only the text of the slot's current form is kept; whatever the other edit holds is left out.
    p.wepKey[i] = slot.form == security::kWepFormAscii ? slot.asciiText : slot.hexText;
  }
  p.use8021x = use8021x_ ? 1 : 0;
  dot1x::Dot1xIntoProfile(dot1x_, p);

  if (leap_) {
    // TKIP needs CCX as well: a TKIP choice left over while CCX is off is stored as WEP.
    const bool tkip = ccx_.ccx && controls_.leapCipher == kLeapCipherTkip;
    p.encryption = CodeValue(tkip ? profiles::EncryptionStatus::TkipEnabled : profiles::EncryptionStatus::WepEnabled);
    p.use8021x = 0;
  } else {
    p.encryption = EncryptionOfPosition(authenType_, controls_.encryptionPosition);
  }
  return p;
}

profiles::CheckResult SecurityForm::CheckPage() {
  // A page that was never filled has default positions, and reading them would overwrite the
  // loaded authentication code. Its loaded values are checked as they are.
  if (filled_) ReadValues();
  return profiles::CheckSecurity(FormProfile());
}

profiles::CheckResult SecurityForm::CheckDialog() const {
  if (TakesPreSharedKey() && !KeysFrom8021x()) {
    if (controls_.psk.size() > kPskMaxBytes || security::ValidatePreSharedKey(controls_.psk)) {
      return Fail(profiles::ProfileCheck::PreSharedKey, str::kInvalidPreSharedKey);
    }
  } else if (TakesWepKeys()) {
    if (const auto id = security::ValidateWepKeys(controls_.keys, controls_.defaultKey)) {
      return Fail(profiles::ProfileCheck::WepKeys, *id);
    }
  }
  // WPA and WPA2 are checked whatever the flag says, Open and Shared only while 802.1X is on. The
  // temporary profile carries just the 802.1X settings into the shared check.
  if ((IsOpenOrShared() && use8021x_) || IsWpaEnterprise()) {
    profiles::StationProfile p;
    dot1x::Dot1xIntoProfile(dot1x_, p);
    if (auto result = profiles::CheckDot1xSettings(p); !result.ok()) return result;
  }
  // A user name made only of blanks counts as missing, while the password is tested untrimmed.
  if (IsLeapPosition() && (profiles::TrimBlanks(controls_.leapUserName).empty() || controls_.leapPassword.empty())) {
    return Fail(profiles::ProfileCheck::Leap, str::kLeapIdAndPasswordRequired);
  }
  return {};
}

void SecurityForm::StoreInto(profiles::StationProfile& profile) {
  // A page never shown keeps the values it was loaded with.
  if (filled_) ReadValues();
  profiles::StationProfile p = FormProfile();
  // The stored kind follows the network type chosen on the other page.
  p.authenType = AuthenticationForNetworkType(p.authenType, networkType_);
  // Keeping the adjusted code lets the next Fill select the entry that was actually saved, such as
  // WPA-None after WPA-PSK was stored for ad hoc.
  authenType_ = p.authenType;

  // Copied field by field so the rest of the caller's profile is not replaced by defaults from the
  // temporary one; the network type is not written here.
  profile.authenType = p.authenType;
  profile.encryption = p.encryption;
  profile.leapEnabled = p.leapEnabled;
  profile.leapUserName = p.leapUserName;
  profile.leapPassword = p.leapPassword;
  profile.wpaPsk = p.wpaPsk;
  profile.wepKeyUse = p.wepKeyUse;
  profile.wepKeyType = p.wepKeyType;
  profile.wepKey = p.wepKey;
  profile.use8021x = p.use8021x;
  dot1x::Dot1xIntoProfile(dot1x_, profile);
}

// The chosen kind and cipher are passed as positions. The authentication and encryption codes
// inside the values keep their defaults, since the dialog does not maintain them.
SecurityDialogResult SecurityForm::DialogResult() const {
  SecurityDialogResult result;
  result.networkType = networkType_;
  result.authPosition = controls_.authPosition;
  result.encryptionPosition = controls_.encryptionPosition;
  result.leapCipher = controls_.leapCipher;
  result.ccx = ccx_.ccx;
  result.cckm = ccx_.cckm;
  auto& v = result.values;
  v.networkType = networkType_;
  v.use8021x = use8021x_ ? 1 : 0;
  dot1x::Dot1xIntoProfile(dot1x_, v);
  v.wpaPsk = controls_.psk;
  v.leapUserName = controls_.leapUserName;
  v.leapPassword = controls_.leapPassword;
  v.wepKeyUse = static_cast<std::uint32_t>(controls_.defaultKey + 1);
  // Key bytes are filled only when typed keys are in use, so text left in the slots after a switch
  // to another kind does not reach the connection this way.
  if (TakesWepKeys()) {
    for (std::size_t i = 0; i < security::kWepSlotCount; ++i) result.keyBytes[i] = KeyBytes(controls_.keys[i]);
  }
  return result;
}

}  // namespace tessaly::editor
