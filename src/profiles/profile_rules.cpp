/*
 * Decides which authentication, cipher and 802.1X choices can be offered, turns an accepted choice
 * into stored profile numbers, and checks a profile for missing or malformed settings.
 * ApplySecurityChoice asks the three offer functions first and writes to the profile only when
 * they all agree. CheckProfile tests name and SSID, then hands over to CheckSecurity, which covers
 * 802.1X, the pre-shared key, WEP keys and LEAP in that order. The first failure ends a check, so
 * the order decides which message the user sees. No state is kept between calls.
 */
#include "profiles/profile_rules.h"

#include <array>
#include <cctype>

#include "driver/card_state.h"
#include "profiles/connect_request.h"
#include "security/key_rules.h"

namespace tessaly::profiles {

namespace {

namespace str = resources::str;

constexpr std::size_t kMaxPreSharedKeyCharacters = 64;

// Defined by exclusion, so an enumerator added to AuthChoice counts as WPA here until it is
// listed. WpaNone is included.
bool IsWpaKind(AuthChoice auth) {
  return auth != AuthChoice::Open && auth != AuthChoice::Shared && auth != AuthChoice::Leap;
}

// "AuthenType" as the form saves it: the pre-shared kind follows the
// network type, and WPA does not exist in ad hoc.
AuthenticationMode StoredAuthentication(AuthChoice auth, bool infrastructure) {
  switch (auth) {
    case AuthChoice::Open:
    // LEAP shares the stored mode of Open; only leapEnabled tells the two apart afterwards.
    case AuthChoice::Leap:
      return AuthenticationMode::Open;
    case AuthChoice::Shared:
      return AuthenticationMode::Shared;
    case AuthChoice::Wpa:
      return infrastructure ? AuthenticationMode::Wpa : AuthenticationMode::Open;
    case AuthChoice::WpaPsk:
    // Both pre-shared choices map alike, so the network type alone decides between WpaPsk and
    // WpaNone.
    case AuthChoice::WpaNone:
      return infrastructure ? AuthenticationMode::WpaPsk : AuthenticationMode::WpaNone;
    // The WPA2 choices ignore the network type here because IsAuthOffered already refuses them in
    // ad hoc.
    case AuthChoice::Wpa2:
      return AuthenticationMode::Wpa2;
    case AuthChoice::Wpa2Psk:
      return AuthenticationMode::Wpa2Psk;
  }
  return AuthenticationMode::Open;
}

EncryptionStatus StoredEncryption(CipherChoice cipher) {
  switch (cipher) {
    case CipherChoice::None:
      return EncryptionStatus::Disabled;
    case CipherChoice::Wep:
      return EncryptionStatus::WepEnabled;
    case CipherChoice::Tkip:
      return EncryptionStatus::TkipEnabled;
    case CipherChoice::Aes:
      return EncryptionStatus::AesEnabled;
  }
  return EncryptionStatus::Disabled;
}

// Leaves the fixed text empty, which makes CheckMessageText look the message up by its id.
CheckResult Fail(ProfileCheck check, resources::StringId messageId) {
  return {check, messageId, {}};
}

// These overloads compare raw stored numbers, so a number that belongs to no enumerator simply
// matches nothing instead of being cast to an invalid mode.
bool Is(std::uint32_t stored, AuthenticationMode mode) {
  return stored == static_cast<std::uint32_t>(CodeValue(mode));
}

bool Is(std::uint32_t stored, Dot1xMethod method) {
  return stored == CodeValue(method);
}

bool Is(std::uint32_t stored, TunnelMethod method) {
  return stored == CodeValue(method);
}

}  // namespace

// WpaNone and WpaPsk exclude each other through the network type. Without a supplicant only Open,
// Shared and, in infrastructure, LEAP remain.
bool IsAuthOffered(AuthChoice auth, const SecurityContext& context) {
  switch (auth) {
    case AuthChoice::Open:
    case AuthChoice::Shared:
      return true;
    case AuthChoice::Leap:
      return context.infrastructure;
    case AuthChoice::WpaNone:
      return !context.infrastructure && context.supplicantAvailable;
    case AuthChoice::Wpa:
    case AuthChoice::WpaPsk:
      return context.infrastructure && context.supplicantAvailable;
    case AuthChoice::Wpa2:
    case AuthChoice::Wpa2Psk:
      return context.infrastructure && context.supplicantAvailable && driver::OffersWpa2(context.osVersionCode);
  }
  return false;
}

// Does not repeat the operating system test for WPA2, so a true result means something only after
// IsAuthOffered has accepted the same choice.
bool IsDot1xOffered(AuthChoice auth, const SecurityContext& context) {
  if (!context.infrastructure || !context.supplicantAvailable) return false;
  return auth == AuthChoice::Open || auth == AuthChoice::Shared || auth == AuthChoice::Wpa || auth == AuthChoice::Wpa2;
}

// The context matters for LEAP alone, where TKIP needs CCX. Whether the authentication itself is
// offered is not asked here.
bool IsCipherOffered(AuthChoice auth, CipherChoice cipher, const SecurityContext& context) {
  if (auth == AuthChoice::Leap)
    return cipher == CipherChoice::Wep || (cipher == CipherChoice::Tkip && context.ccxEnabled);
  if (IsWpaKind(auth)) return cipher == CipherChoice::Tkip || cipher == CipherChoice::Aes;
  return cipher == CipherChoice::None || cipher == CipherChoice::Wep;
}

// Each default must be a cipher IsCipherOffered accepts without further conditions; LEAP therefore
// gets WEP, not TKIP.
CipherChoice DefaultCipher(AuthChoice auth) {
  if (auth == AuthChoice::Leap) return CipherChoice::Wep;
  return IsWpaKind(auth) ? CipherChoice::Tkip : CipherChoice::None;
}

// On refusal the profile is untouched, as every test precedes the first write. On success just the
// authentication, encryption, LEAP and 802.1X numbers change; keys and credentials already in the
// profile stay.
ChoiceResult ApplySecurityChoice(AuthChoice auth, std::optional<CipherChoice> cipher, bool dot1x,
                                 const SecurityContext& context, StationProfile& profile) {
  if (!IsAuthOffered(auth, context)) return ChoiceResult::AuthNotOffered;
  if (dot1x && !IsDot1xOffered(auth, context)) return ChoiceResult::Dot1xNotOffered;
  // Because the default always fits, CipherNotOffered can only come from a cipher the caller
  // named.
  const CipherChoice chosen = cipher.value_or(DefaultCipher(auth));
  if (!IsCipherOffered(auth, chosen, context)) return ChoiceResult::CipherNotOffered;

  profile.authenType = static_cast<std::uint32_t>(CodeValue(StoredAuthentication(auth, context.infrastructure)));
  profile.encryption = CodeValue(StoredEncryption(chosen));
  profile.leapEnabled = auth == AuthChoice::Leap ? 1 : 0;
  // WPA and WPA2 always authenticate through 802.1X; LEAP and the pre-shared
  // kinds never do.
  const bool openOrShared = auth == AuthChoice::Open || auth == AuthChoice::Shared;
  // For WPA and WPA2 the dot1x argument is overridden: Wpa with dot1x false still stores 1. For
  // LEAP and the pre-shared kinds, a true argument was already refused above.
  profile.use8021x = (auth == AuthChoice::Wpa || auth == AuthChoice::Wpa2 || (openOrShared && dot1x)) ? 1 : 0;
  return ChoiceResult::Ok;
}

// Looks at the first dot, which must have text on both sides: "example.com" passes, while ".com",
// "host." and an empty name do not.
bool IsDomainName(std::string_view name) {
  const std::size_t dot = name.find('.');
  return dot != std::string_view::npos && dot != 0 && dot != name.size() - 1;
}

// Returns the first problem found, so a missing identity hides all others. Fields the chosen
// method does not use are not examined, and leftovers in them do no harm.
Dot1xProblem FindDot1xProblem(const StationProfile& p) {
  if (p.identity.empty()) return Dot1xProblem::IdentityMissing;
  const bool peap = Is(p.authenProtocol, Dot1xMethod::Peap);
  // TTLS needs tunnel credentials whatever the tunnel protocol says; PEAP needs both identity and
  // password only with MS-CHAPv2, its other tunnels being handled below.
  const bool tunnelCredentials =
      (peap && Is(p.tunnelProtocol, TunnelMethod::MsChapV2)) || Is(p.authenProtocol, Dot1xMethod::Ttls);
  if (tunnelCredentials && (p.tunnelIdentity.empty() || p.tunnelPassword.empty())) {
    return Dot1xProblem::TunnelCredentialsMissing;
  }
  // The EAP-TLS tunnel requires an identity but no password.
  if (peap && Is(p.tunnelProtocol, TunnelMethod::EapTls) && p.tunnelIdentity.empty()) {
    return Dot1xProblem::EapTlsTunnelIdentityMissing;
  }
  if (peap && Is(p.tunnelProtocol, TunnelMethod::GenericTokenCard)) {
    if (p.tunnelIdentity.empty()) return Dot1xProblem::TokenTunnelIdentityMissing;
    // The password is demanded in static mode only; with a soft token an empty one is accepted.
    if (p.passwordMode == CodeValue(PasswordMode::StaticPassword) && p.tunnelPassword.empty()) {
      return Dot1xProblem::TokenTunnelPasswordMissing;
    }
  }
  if (Is(p.authenProtocol, Dot1xMethod::Md5Challenge) && p.password.empty()) return Dot1xProblem::Md5PasswordMissing;
  // Tests the length, not the bytes. LimitThumbprintLengths turns a length without data into 0,
  // which is what makes this test catch it.
  if (p.useClientCert != 0 && p.clientCertLen == 0) return Dot1xProblem::ClientCertMissing;
  if (p.useServerCert != 0) {
    if (p.serverName.empty()) return Dot1xProblem::ServerNameMissing;
    // Rule 1 matches by domain suffix and so needs a dotted name; under the exact rule any
    // non-empty name will do.
    if (p.nameRule == 1 && !IsDomainName(p.serverName)) return Dot1xProblem::InvalidServerDomain;
  }
  return Dot1xProblem::None;
}

// Keeps the finding apart from its wording: FindDot1xProblem names the problem, and several
// problems may share one message.
CheckResult CheckDot1xSettings(const StationProfile& p) {
  const auto fail = [](resources::StringId messageId) { return Fail(ProfileCheck::Dot1x, messageId); };
  switch (FindDot1xProblem(p)) {
    case Dot1xProblem::None:
      return {};
    case Dot1xProblem::IdentityMissing:
    case Dot1xProblem::EapTlsTunnelIdentityMissing:
    case Dot1xProblem::ServerNameMissing:
      return fail(str::kIdentityRequired);
    case Dot1xProblem::TunnelCredentialsMissing:
    case Dot1xProblem::TokenTunnelPasswordMissing:
      return fail(str::kTunnelIdentityAndPasswordRequired);
    case Dot1xProblem::TokenTunnelIdentityMissing:
      return fail(str::kTunnelIdentityRequired);
    case Dot1xProblem::Md5PasswordMissing:
      return fail(str::kMd5PasswordRequired);
    case Dot1xProblem::ClientCertMissing:
      return fail(str::kSelectClientCertificate);
    case Dot1xProblem::InvalidServerDomain:
      // This problem carries its own text instead of a string id, hence the id 0.
      return {ProfileCheck::Dot1x, 0, kInvalidServerDomainText};
  }
  return {};
}

CheckResult CheckProfile(const StationProfile& p) {
  // A name of blanks alone counts as missing; the profile itself is not trimmed.
  if (TrimBlanks(p.name).empty()) return Fail(ProfileCheck::Name, str::kEnterProfileName);
  const bool infrastructure = p.networkType == CodeValue(NetworkType::Infrastructure);
  // An empty SSID means any network, which is acceptable in infrastructure but not in ad hoc. Any
  // network type other than infrastructure is treated as ad hoc.
  if (!infrastructure && p.ssid.empty()) return Fail(ProfileCheck::Ssid, str::kEnterSsid);
  return CheckSecurity(p);
}

// Works on its own for callers that have no name or SSID to check yet. Passing means that each
// group of settings the authentication calls for is complete.
CheckResult CheckSecurity(const StationProfile& p) {
  const bool infrastructure = p.networkType == CodeValue(NetworkType::Infrastructure);
  const std::uint32_t auth = p.authenType;
  const bool openOrShared = Is(auth, AuthenticationMode::Open) || Is(auth, AuthenticationMode::Shared);
  const bool wpaEnterprise = Is(auth, AuthenticationMode::Wpa) || Is(auth, AuthenticationMode::Wpa2);
  // Open and Shared follow the 802.1X switch, whereas WPA and WPA2 in infrastructure are checked
  // even if use8021x is 0.
  if ((openOrShared && p.use8021x != 0) || (wpaEnterprise && infrastructure)) {
    if (CheckResult dot1x = CheckDot1xSettings(p); !dot1x.ok()) return dot1x;
  }

  // WpaNone needs a key only in ad hoc. The length is tested first, so a key of 65 characters
  // fails without reaching the validator.
  const bool preShared = Is(auth, AuthenticationMode::WpaPsk) || Is(auth, AuthenticationMode::Wpa2Psk) ||
                         (Is(auth, AuthenticationMode::WpaNone) && !infrastructure);
  // The key field takes at most 64 characters.
  if (preShared && (p.wpaPsk.size() > kMaxPreSharedKeyCharacters || security::ValidatePreSharedKey(p.wpaPsk))) {
    return Fail(ProfileCheck::PreSharedKey, str::kInvalidPreSharedKey);
  }

  // Keys that come from 802.1X (anything but MD5-Challenge) are not typed.
  const bool keysFrom8021x = p.use8021x != 0 && !Is(p.authenProtocol, Dot1xMethod::Md5Challenge);
  // Shared requires WEP keys regardless of the stored encryption. Open does so only with WEP on
  // and LEAP off, since LEAP has credentials of its own, checked at the end.
  const bool typedWep = Is(auth, AuthenticationMode::Shared) ||
                        (Is(auth, AuthenticationMode::Open) &&
                         p.encryption == CodeValue(EncryptionStatus::WepEnabled) && p.leapEnabled == 0);
  if (!keysFrom8021x && typedWep) {
    std::array<security::WepKeySlot, security::kWepSlotCount> slots;
    for (std::size_t i = 0; i < slots.size(); ++i) {
      // The conditional below selects which member receives the key, so the validator finds the
      // text under the form it was entered in; a form other than ASCII goes to the hex member.
      slots[i].form = static_cast<int>(p.wepKeyType[i]);
      (slots[i].form == security::kWepFormAscii ? slots[i].asciiText : slots[i].hexText) = p.wepKey[i];
    }
    // The profile counts transmit keys from 1 and the validator from 0: wepKeyUse 3 selects slot
    // 2. A returned id is the message for the failure.
    if (const auto id = security::ValidateWepKeys(slots, static_cast<int>(p.wepKeyUse) - 1)) {
      return Fail(ProfileCheck::WepKeys, *id);
    }
  }

  // Blanks do not make a user name, but they may be a password, so only the name is trimmed.
  if (p.leapEnabled != 0 && infrastructure && (TrimBlanks(p.leapUserName).empty() || p.leapPassword.empty())) {
    return Fail(ProfileCheck::Leap, str::kLeapIdAndPasswordRequired);
  }
  return {};
}

// Blanks inside the text stay: "  my net \t" becomes "my net". A text of blanks alone gives an
// empty string.
std::string TrimBlanks(std::string_view text) {
  // The cast is needed because isspace is undefined for negative values, which a plain char above
  // 127 can have.
  const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// A fixed text takes precedence and reads the same in every language; only without one is the id
// loaded in the requested language.
std::string CheckMessageText(const CheckResult& check, resources::Language language) {
  return check.fixedText.empty() ? resources::LoadString(check.messageId, language) : std::string(check.fixedText);
}

}  // namespace tessaly::profiles
