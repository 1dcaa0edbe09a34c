#pragma once
// The rules a profile must meet before it is stored, as the profile editor
// applies them on OK: which security choices the form offers, how a choice
// becomes the stored authentication and encryption codes, and the checks in
// the editor's order. Pure logic over a StationProfile: no window, no store,
// no printing. A failed check names the string of the message to show.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "profiles/profile_fields.h"
#include "resources/string_table.h"

namespace tessaly::profiles {

// The one 802.1X message that has no string number.
inline constexpr std::string_view kInvalidServerDomainText = "8021X - Server Identity has Invalid domain name!";

// The entries of the authentication list.
enum class AuthChoice : std::uint8_t { Open, Shared, Leap, Wpa, WpaPsk, WpaNone, Wpa2, Wpa2Psk };
// The entries of the encryption list (and the LEAP cipher).
enum class CipherChoice : std::uint8_t { None, Wep, Tkip, Aes };

// What decides the offered choices.
struct SecurityContext {
  bool infrastructure = true;
  bool supplicantAvailable = false;  // the supplicant library has found the card
  std::int32_t osVersionCode = 0;    // WPA2 needs Windows 2000 or XP (7 or 8)
  bool ccxEnabled = false;           // bit 0 of "CCX2Control": LEAP may use TKIP
};

bool IsAuthOffered(AuthChoice auth, const SecurityContext& context);
// 802.1X on top of Open or Shared (and always part of WPA and WPA2).
bool IsDot1xOffered(AuthChoice auth, const SecurityContext& context);
bool IsCipherOffered(AuthChoice auth, CipherChoice cipher, const SecurityContext& context);
// The cipher a choice starts with: TKIP for the WPA kinds, WEP for LEAP,
// none for Open and Shared.
CipherChoice DefaultCipher(AuthChoice auth);

enum class ChoiceResult : std::uint8_t { Ok, AuthNotOffered, Dot1xNotOffered, CipherNotOffered };

// Checks the choice in that order (authentication, 802.1X, cipher) and, when
// all are offered, stores it into the profile as the form saves it:
// "AuthenType" adjusted to the network type, "Encryption", "LeapEnabled" and
// "Use8021X". On failure the profile is left as it was.
ChoiceResult ApplySecurityChoice(AuthChoice auth, std::optional<CipherChoice> cipher, bool dot1x,
                                 const SecurityContext& context, StationProfile& profile);

// Which check failed; the editor shows the page that holds the field.
enum class ProfileCheck : std::uint8_t { Ok, Name, Ssid, Dot1x, PreSharedKey, WepKeys, Leap };

struct CheckResult {
  ProfileCheck check = ProfileCheck::Ok;
  resources::StringId messageId = 0;  // the message, 0 for fixedText
  std::string_view fixedText;         // a message without a string number

  bool ok() const { return check == ProfileCheck::Ok; }
};

// The text of a failed check's message in `language`.
std::string CheckMessageText(const CheckResult& check, resources::Language language);

// The first 802.1X rule a profile breaks, in the check's order. The security
// form and the 802.1X sheet name some of these with different messages.
enum class Dot1xProblem : std::uint8_t {
  None,
  IdentityMissing,
  TunnelCredentialsMissing,     // PEAP with EAP-MSCHAP v2, or TTLS
  EapTlsTunnelIdentityMissing,  // PEAP with EAP-TLS
  TokenTunnelIdentityMissing,   // PEAP with Generic Token Card
  TokenTunnelPasswordMissing,   // ... with a static password
  Md5PasswordMissing,
  ClientCertMissing,
  ServerNameMissing,
  InvalidServerDomain,
};
Dot1xProblem FindDot1xProblem(const StationProfile& profile);

// A domain a server name must end in: a '.' that is neither the first nor
// the last character.
bool IsDomainName(std::string_view name);

// The 802.1X settings check, in its order.
CheckResult CheckDot1xSettings(const StationProfile& profile);

// The editor's checks in its order: the name, the SSID of an ad hoc network,
// 802.1X, the pre-shared key, the WEP keys, each under its condition, then
// the LEAP credentials. The first failure ends the check. (Whether the name
// is already taken is the store's question, asked after these.)
CheckResult CheckProfile(const StationProfile& profile);

// The security part of CheckProfile alone (802.1X, pre-shared key, WEP keys,
// LEAP), as the Authentication and Security page checks itself.
CheckResult CheckSecurity(const StationProfile& profile);

// Without leading and trailing white space, as names and LEAP user names are
// taken.
std::string TrimBlanks(std::string_view text);

}  // namespace tessaly::profiles
