#include "editor/security_form.h"

#include <algorithm>

#include "driver/card_state.h"
#include "driver/ccx2_control.h"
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

// Positions in the authentication list.
constexpr int kPosOpen = 0;
constexpr int kPosShared = 1;
constexpr int kPosLeapOrWpaNone = 2;
constexpr int kPosWpa = 3;
constexpr int kPosWpaPsk = 4;
constexpr int kPosWpa2 = 5;
constexpr int kPosWpa2Psk = 6;

// Encryption positions.
constexpr int kEncFirst = 0;   // None, or TKIP for the WPA kinds
constexpr int kEncSecond = 1;  // WEP, or AES

constexpr std::uint32_t Code(AuthenticationMode mode) {
  return static_cast<std::uint32_t>(CodeValue(mode));
}

bool IsWpaKind(std::uint32_t authenType) {
  return authenType >= Code(AuthenticationMode::Wpa) && authenType <= Code(AuthenticationMode::Wpa2Psk);
}

bool IsMd5(const dot1x::Dot1xSettings& settings) {
  return settings.authenProtocol == CodeValue(profiles::Dot1xMethod::Md5Challenge);
}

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
  for (int position = 0; position <= kPosWpa2Psk; ++position) {
    const AuthChoice choice = AuthAtPosition(position, infrastructure);
    if (!profiles::IsAuthOffered(choice, context)) break;
    list.push_back(choice);
  }
  return list;
}

AuthChoice AuthAtPosition(int position, bool infrastructure) {
  switch (position) {
    case kPosShared:
      return AuthChoice::Shared;
    case kPosLeapOrWpaNone:
      return infrastructure ? AuthChoice::Leap : AuthChoice::WpaNone;
    case kPosWpa:
      return AuthChoice::Wpa;
    case kPosWpaPsk:
      return AuthChoice::WpaPsk;
    case kPosWpa2:
      return AuthChoice::Wpa2;
    case kPosWpa2Psk:
      return AuthChoice::Wpa2Psk;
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
  return character < 0x80 && security::IsHexDigit(static_cast<char>(character));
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
             ? kEncSecond
             : kEncFirst;
}

std::uint32_t EncryptionOfPosition(std::uint32_t authenType, int position) {
  using profiles::EncryptionStatus;
  if (IsWpaKind(authenType))
    return CodeValue(position == kEncSecond ? EncryptionStatus::AesEnabled : EncryptionStatus::TkipEnabled);
  return CodeValue(position == kEncSecond ? EncryptionStatus::WepEnabled : EncryptionStatus::Disabled);
}

SecurityForm::SecurityForm(SecurityVariant variant, SecurityEnvironment environment)
    : variant_(variant), environment_(environment) {
  RefillAuthentications();
  FillEncryptions();
}

void SecurityForm::SetNetworkType(std::uint32_t networkType) {
  networkType_ = networkType == 0 ? 0 : 1;
}

void SecurityForm::StartAdd(std::uint32_t authenticationMode, std::uint32_t networkType, int encryptionPosition) {
  authenType_ = authenticationMode;
  leap_ = false;
  SetNetworkType(networkType);
  controls_.encryptionPosition = encryptionPosition;
}

void SecurityForm::LoadProfile(const profiles::StationProfile& p, CcxFlags flags) {
  ccx_ = flags;
  SetNetworkType(p.networkType);
  authenType_ = p.authenType;
  leap_ = p.leapEnabled != 0;
  use8021x_ = p.use8021x != 0;
  dot1x_ = dot1x::Dot1xFromProfile(p);
  const bool noneOrTkip = p.encryption == CodeValue(profiles::EncryptionStatus::Disabled) ||
                          p.encryption == CodeValue(profiles::EncryptionStatus::TkipEnabled);
  controls_.encryptionPosition = noneOrTkip ? kEncFirst : kEncSecond;
  if (leap_) {
    controls_.leapCipher =
        p.encryption == CodeValue(profiles::EncryptionStatus::TkipEnabled) ? kLeapCipherTkip : kLeapCipherWep;
    use8021x_ = false;
  }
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
      slot.hexText = security::AsciiKeyToStoredHex(slot.asciiText);
      slot.asciiText.clear();
    }
  }
  controls_.psk = CutToBytes(p.wpaPsk, kPskMaxBytes);
  controls_.leapUserName = CutToBytes(p.leapUserName, kLeapTextMaxBytes);
  controls_.leapPassword = CutToBytes(p.leapPassword, kLeapTextMaxBytes);
}

void SecurityForm::StartDialog(const SecurityDialogStart& start, CcxFlags flags) {
  ccx_ = flags;
  SetNetworkType(start.networkType);
  controls_.authPosition = start.authPosition;
  controls_.encryptionPosition = start.encryptionPosition;
}

bool SecurityForm::SupportsWpa2() const {
  return environment_.osVersionCode == driver::kOsWin2000 || environment_.osVersionCode == driver::kOsWinXp;
}

bool SecurityForm::KeysFrom8021x() const {
  return use8021x_ && !IsMd5(dot1x_);
}

bool SecurityForm::Visible(int controlId) const {
  const auto found = states_.find(controlId);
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

void SecurityForm::FillEncryptions() {
  encryptionList_.clear();
  const int position = controls_.authPosition;
  if (position == kPosOpen || position == kPosShared) {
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
      return leap_ ? kPosLeapOrWpaNone : kPosOpen;
    case AuthenticationMode::Shared:
      return kPosShared;
    case AuthenticationMode::WpaNone:
      return kPosLeapOrWpaNone;
    case AuthenticationMode::Wpa:
      return kPosWpa;
    case AuthenticationMode::WpaPsk:
      return kPosWpaPsk;
    case AuthenticationMode::Wpa2:
      return SupportsWpa2() ? kPosWpa2 : kPosWpa;
    case AuthenticationMode::Wpa2Psk:
      return SupportsWpa2() ? kPosWpa2Psk : kPosWpaPsk;
    default:
      return kPosOpen;
  }
}

std::uint32_t SecurityForm::AuthenTypeOfPosition() const {
  switch (controls_.authPosition) {
    case kPosShared:
      return Code(AuthenticationMode::Shared);
    case kPosLeapOrWpaNone:
      return Infrastructure() ? Code(AuthenticationMode::Open) : Code(AuthenticationMode::WpaNone);
    case kPosWpa:
      return Code(AuthenticationMode::Wpa);
    case kPosWpaPsk:
      return Code(AuthenticationMode::WpaPsk);
    case kPosWpa2:
      return SupportsWpa2() ? Code(AuthenticationMode::Wpa2) : Code(AuthenticationMode::Wpa);
    case kPosWpa2Psk:
      return Code(AuthenticationMode::Wpa2Psk);
    default:
      return Code(AuthenticationMode::Open);
  }
}

void SecurityForm::ReadValues() {
  if (variant_ == SecurityVariant::Page) {
    authenType_ = AuthenTypeOfPosition();
    leap_ = false;
    if (IsLeapPosition()) {
      leap_ = true;
      use8021x_ = false;
      controls_.encryptionPosition = kEncFirst;
    }
  }

  const std::vector<int> entry = {ids::kEncryptionLabel, ids::kEncryption, ids::kDot1xSetting,
                                  ids::kPskLabel,        ids::kPsk,        ids::kWepGroup};
  const std::vector<int> leapControls = {ids::kLeapUserLabel, ids::kLeapUser, ids::kLeapPasswordLabel,
                                         ids::kLeapPassword};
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
    const bool ascii = controls_.keys[i].form == security::kWepFormAscii;
    Show(ids::kHexKey[i], !ascii);
    Show(ids::kAsciiKey[i], ascii);
  }
}

void SecurityForm::ShowValues() {
  const bool dot1xOn =
      variant_ == SecurityVariant::Page
          ? environment_.supplicantAvailable && (use8021x_ || authenType_ == Code(AuthenticationMode::Wpa) ||
                                                 authenType_ == Code(AuthenticationMode::Wpa2))
          : use8021x_;
  toggleText_ = dot1xOn ? str::kDisable8021xButton : str::kUse8021xButton;
  Enable(ids::kDot1xSetting, dot1xOn);
  if (variant_ == SecurityVariant::Page) controls_.authPosition = PositionOfAuthenType();
  if (controls_.authPosition < 0 || controls_.authPosition >= static_cast<int>(authList_.size())) {
    controls_.authPosition = 0;
  }
  if (controls_.encryptionPosition < 0 || controls_.encryptionPosition >= static_cast<int>(encryptionList_.size())) {
    controls_.encryptionPosition = 0;
  }
}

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
  } else if (position != kPosOpen && position != kPosShared) {
    use8021x_ = Infrastructure() && (position == kPosWpa || position == kPosWpa2);
  }
  FillEncryptions();
  Show(ids::kToggle8021x, environment_.supplicantAvailable && Infrastructure() && IsOpenOrShared());
  ShowValues();
  EncryptionChanged();
}

void SecurityForm::EncryptionChanged() {
  ReadValues();
  const int position = controls_.authPosition;
  if (IsLeapPosition()) return;
  if (position == kPosOpen && controls_.encryptionPosition == kEncFirst) {
    Enable(ids::kPsk, false);
    SetWepControlsEnabled(false);
  } else if (IsOpenOrShared()) {
    Enable(ids::kPsk, false);
    SetWepControlsEnabled(!KeysFrom8021x());
  } else if (position == kPosWpaPsk || position == kPosWpa2Psk || position == kPosLeapOrWpaNone) {
    Enable(ids::kPsk, true);
    SetWepControlsEnabled(false);
  } else {
    Enable(ids::kPsk, false);
    SetWepControlsEnabled(false);
  }
}

void SecurityForm::KeyFormChanged() {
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
  } else if (controls_.authPosition == kPosShared || controls_.encryptionPosition == kEncSecond) {
    SetWepControlsEnabled(true);
  }
}

void SecurityForm::Toggle8021x() {
  ReadValues();
  use8021x_ = !use8021x_;
  AfterDot1xChange();
  ShowValues();
}

std::optional<dot1x::SheetMode> SecurityForm::Dot1xSheetMode() {
  ReadValues();
  const int position = controls_.authPosition;
  if (Infrastructure() && (position == kPosWpa || position == kPosWpa2)) return dot1x::SheetMode::Wpa;
  if (Infrastructure() && IsOpenOrShared()) return dot1x::SheetMode::OpenOrShared;
  Enable(ids::kDot1xSetting, false);
  return std::nullopt;
}

void SecurityForm::Dot1xSheetClosed(const std::optional<dot1x::Dot1xSettings>& accepted) {
  if (accepted) dot1x_ = *accepted;
  AfterDot1xChange();
}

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
    p.wepKey[i] = slot.form == security::kWepFormAscii ? slot.asciiText : slot.hexText;
  }
  p.use8021x = use8021x_ ? 1 : 0;
  dot1x::Dot1xIntoProfile(dot1x_, p);

  if (leap_) {
    const bool tkip = ccx_.ccx && controls_.leapCipher == kLeapCipherTkip;
    p.encryption = CodeValue(tkip ? profiles::EncryptionStatus::TkipEnabled : profiles::EncryptionStatus::WepEnabled);
    p.use8021x = 0;
  } else {
    p.encryption = EncryptionOfPosition(authenType_, controls_.encryptionPosition);
  }
  return p;
}

profiles::CheckResult SecurityForm::CheckPage() {
  if (filled_) ReadValues();
  return profiles::CheckSecurity(FormProfile());
}

profiles::CheckResult SecurityForm::CheckDialog() const {
  const int position = controls_.authPosition;
  const bool wep = position == kPosShared || (position == kPosOpen && controls_.encryptionPosition == kEncSecond);
  if (!KeysFrom8021x()) {
    if (position == kPosWpaPsk || position == kPosWpa2Psk || (!Infrastructure() && position == kPosLeapOrWpaNone)) {
      if (controls_.psk.size() > kPskMaxBytes || security::ValidatePreSharedKey(controls_.psk)) {
        return Fail(profiles::ProfileCheck::PreSharedKey, str::kInvalidPreSharedKey);
      }
    } else if (wep) {
      if (const auto id = security::ValidateWepKeys(controls_.keys, controls_.defaultKey)) {
        return Fail(profiles::ProfileCheck::WepKeys, *id);
      }
    }
  }
  if ((IsOpenOrShared() && use8021x_) || (Infrastructure() && (position == kPosWpa || position == kPosWpa2))) {
    profiles::StationProfile p;
    dot1x::Dot1xIntoProfile(dot1x_, p);
    if (auto result = profiles::CheckDot1xSettings(p); !result.ok()) return result;
  }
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
  authenType_ = p.authenType;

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
  const int position = controls_.authPosition;
  const bool wep = position == kPosShared || (position == kPosOpen && controls_.encryptionPosition == kEncSecond);
  if (!KeysFrom8021x() && wep) {
    for (std::size_t i = 0; i < security::kWepSlotCount; ++i) result.keyBytes[i] = KeyBytes(controls_.keys[i]);
  }
  return result;
}

}  // namespace tessaly::editor
