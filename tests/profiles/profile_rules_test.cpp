/*
 * Pins which profiles pass CheckProfile and how the choices of a security form become stored
 * numbers. CheckProfile reports the first failure only, as a check with either a message number or
 * a fixed text, and CheckMessageText turns that result into words for a language.
 * ApplySecurityChoice first decides whether a choice is offered in its context and then writes the
 * profile, or leaves it as it was. The table rows start from a valid base profile and change a few
 * fields, so a failure points to the change shown.
 */
#include "profiles/profile_rules.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tessaly::profiles {
namespace {

// A profile that passes every check: infrastructure, Open, no encryption.
StationProfile Valid() {
  // Fields not set here keep the defaults of StationProfile, so a changed default can alter the
  // outcome of many rows below.
  StationProfile p;
  p.name = "Office";
  p.ssid = "corp";
  return p;
}

// Open with 802.1X, PEAP with MS-CHAP v2 inside, every credential given.
StationProfile Dot1x() {
  // No protocol is set: the rows rely on PEAP with MS-CHAP v2 being the default and override it
  // where they need another. The field password stays empty too, which is what makes the MD5 row
  // fail with 284.
  StationProfile p = Valid();
  p.use8021x = 1;
  p.identity = "outer";
  p.tunnelIdentity = "alice";
  p.tunnelPassword = "pw";
  return p;
}

// The base function builds a new profile for each row and change then edits it. A messageId of 0
// stands for a pass or, with domainText set, for a failure that has a fixed text in place of a
// number.
struct CheckCase {
  const char* name;
  std::function<void(StationProfile&)> change;
  StationProfile (*base)();
  ProfileCheck check;
  int messageId;
  bool domainText = false;
};

TEST(ProfileRules, EachCheckGivesItsFirstFailingMessageInOrder) {
  const std::vector<CheckCase> cases = {
      {"valid", [](StationProfile&) {}, Valid, ProfileCheck::Ok, 0},
      {"blank name", [](StationProfile& p) { p.name = " \t "; }, Valid, ProfileCheck::Name, 190},
      {"name before ssid",
       [](StationProfile& p) {
         // The empty name and the missing ad hoc SSID are both at fault, and the name's message
         // wins.
         p.name = "";
         p.networkType = 0;
         p.ssid = "";
       },
       Valid, ProfileCheck::Name, 190},
      {"ad hoc without ssid",
       [](StationProfile& p) {
         // Only an ad hoc profile (networkType 0) needs an SSID. The next row leaves it empty for
         // infrastructure and passes.
         p.networkType = 0;
         p.ssid = "";
       },
       Valid, ProfileCheck::Ssid, 191},
      {"infrastructure without ssid", [](StationProfile& p) { p.ssid = ""; }, Valid, ProfileCheck::Ok, 0},
      // 802.1X, in the check's own order.
      {"802.1X valid", [](StationProfile&) {}, Dot1x, ProfileCheck::Ok, 0},
      {"no identity", [](StationProfile& p) { p.identity = ""; }, Dot1x, ProfileCheck::Dot1x, 281},
      {"peap ms-chap v2 without tunnel password", [](StationProfile& p) { p.tunnelPassword = ""; }, Dot1x,
       ProfileCheck::Dot1x, 282},
      {"ttls without tunnel identity",
       [](StationProfile& p) {
         // The message depends on the protocols and not just on the empty field: a missing tunnel
         // identity gives 282 here, 281 for PEAP with EAP-TLS and 283 for PEAP with a token card.
         p.authenProtocol = 2;
         p.tunnelProtocol = 0;
         p.tunnelIdentity = "";
       },
       Dot1x, ProfileCheck::Dot1x, 282},
      {"peap eap-tls without tunnel identity",
       [](StationProfile& p) {
         // The tunnel password is emptied as well, so 281 shows that its absence does not decide
         // the message here.
         p.tunnelProtocol = 5;
         p.tunnelIdentity = "";
         p.tunnelPassword = "";
       },
       Dot1x, ProfileCheck::Dot1x, 281},
      {"peap token card without tunnel identity",
       [](StationProfile& p) {
         p.tunnelProtocol = 6;
         p.tunnelIdentity = "";
       },
       Dot1x, ProfileCheck::Dot1x, 283},
      {"peap token card, static password missing",
       [](StationProfile& p) {
         p.tunnelProtocol = 6;
         p.tunnelPassword = "";
       },
       Dot1x, ProfileCheck::Dot1x, 282},
      {"peap token card, soft token needs no password",
       [](StationProfile& p) {
         // passwordMode 0 lifts the need for a tunnel password. The row above keeps the default
         // mode and fails with 282.
         p.tunnelProtocol = 6;
         p.passwordMode = 0;
         p.tunnelPassword = "";
       },
       Dot1x, ProfileCheck::Ok, 0},
      {"md5 without password", [](StationProfile& p) { p.authenProtocol = 3; }, Dot1x, ProfileCheck::Dot1x, 284},
      {"client certificate not chosen",
       [](StationProfile& p) {
         // The base profile holds no certificate data, so asking for a client certificate is
         // enough to fail.
         p.authenProtocol = 1;
         p.useClientCert = 1;
       },
       Dot1x, ProfileCheck::Dot1x, 285},
      {"server validated without a name", [](StationProfile& p) { p.useServerCert = 1; }, Dot1x, ProfileCheck::Dot1x,
       281},
      {"domain rule, name ends in its dot",
       [](StationProfile& p) {
         // Under name rule 1 the dot needs text on both sides: "example." and ".example" fail with
         // the fixed text, while "corp.example" passes.
         p.useServerCert = 1;
         p.nameRule = 1;
         p.serverName = "example.";
       },
       Dot1x, ProfileCheck::Dot1x, 0, true},
      {"domain rule, name starts with a dot",
       [](StationProfile& p) {
         p.useServerCert = 1;
         p.nameRule = 1;
         p.serverName = ".example";
       },
       Dot1x, ProfileCheck::Dot1x, 0, true},
      {"domain rule, two labels",
       [](StationProfile& p) {
         p.useServerCert = 1;
         p.nameRule = 1;
         p.serverName = "corp.example";
       },
       Dot1x, ProfileCheck::Ok, 0},
      {"wpa checks 802.1X without the switch",
       [](StationProfile& p) {
         // authenType 3 brings 802.1X with it whatever the switch says, so the empty identity is
         // found. In the next row the same 0 switches the check off, because the profile is Open.
         p.authenType = 3;
         p.use8021x = 0;
         p.identity = "";
       },
       Dot1x, ProfileCheck::Dot1x, 281},
      {"open without the switch skips 802.1X",
       [](StationProfile& p) {
         p.use8021x = 0;
         p.identity = "";
       },
       Dot1x, ProfileCheck::Ok, 0},
      // Pre-shared key.
      {"wpa-psk of 7 characters",
       [](StationProfile& p) {
         // Seven characters are one too few: the next row passes with eight.
         p.authenType = 4;
         p.wpaPsk = "1234567";
       },
       Valid, ProfileCheck::PreSharedKey, 236},
      {"wpa2-psk of 8 characters",
       [](StationProfile& p) {
         p.authenType = 7;
         p.wpaPsk = "12345678";
       },
       Valid, ProfileCheck::Ok, 0},
      {"65 characters",
       [](StationProfile& p) {
         // A WPA passphrase has at most 63 characters and a key given in hex has 64 digits, so 65
         // fits neither form.
         p.authenType = 4;
         p.wpaPsk = std::string(65, 'a');
       },
       Valid, ProfileCheck::PreSharedKey, 236},
      {"ad hoc wpa-none of 7 characters",
       [](StationProfile& p) {
         // WPA-None in an ad hoc network goes through the same length check, with the same
         // message, as WPA-PSK.
         p.networkType = 0;
         p.authenType = 5;
         p.wpaPsk = "1234567";
       },
       Valid, ProfileCheck::PreSharedKey, 236},
      // WEP keys.
      {"shared without keys, hex form", [](StationProfile& p) { p.authenType = 1; }, Valid, ProfileCheck::WepKeys, 320},
      {"open wep, ascii default key of 4",
       [](StationProfile& p) {
         // The message follows the type of the key: a wrong ASCII key (type 1) gives 197, a wrong
         // hex key 320. A WEP key has 5 or 13 characters, or 10 or 26 hex digits, so "abcd" is one
         // short.
         p.encryption = 0;
         p.wepKeyType[0] = 1;
         p.wepKey[0] = "abcd";
       },
       Valid, ProfileCheck::WepKeys, 197},
      {"open wep with a valid key",
       [](StationProfile& p) {
         // Ten hex digits make a key of 5 bytes. Only the first slot is filled, and the empty
         // others do not fail the profile.
         p.encryption = 0;
         p.wepKey[0] = "0102030405";
       },
       Valid, ProfileCheck::Ok, 0},
      {"keys from 802.1X are not checked", [](StationProfile& p) { p.encryption = 0; }, Dot1x, ProfileCheck::Ok, 0},
      {"md5 keys are typed and checked",
       [](StationProfile& p) {
         // EAP-MD5 derives no key material, so WEP keys have to be typed and are checked, unlike
         // in the PEAP row above. The password is filled in because the 802.1X check would
         // otherwise stop first with 284.
         p.encryption = 0;
         p.authenProtocol = 3;
         p.password = "pw";
       },
       Dot1x, ProfileCheck::WepKeys, 320},
      // LEAP.
      {"leap without user name",
       [](StationProfile& p) {
         // Two spaces count as no user name. WEP is on without any key, yet no WEP message comes,
         // because LEAP does not ask an Open profile for typed keys.
         p.leapEnabled = 1;
         p.encryption = 0;
         p.leapUserName = "  ";
         p.leapPassword = "pw";
       },
       Valid, ProfileCheck::Leap, 309},
      {"leap with credentials",
       [](StationProfile& p) {
         p.leapEnabled = 1;
         p.encryption = 0;
         p.leapUserName = "bob";
         p.leapPassword = "pw";
       },
       Valid, ProfileCheck::Ok, 0},
      {"wep keys before leap",
       [](StationProfile& p) {
         // Shared authentication needs typed keys even with LEAP on, so the missing keys are
         // reported before the missing LEAP user name.
         p.authenType = 1;
         p.leapEnabled = 1;
       },
       Valid, ProfileCheck::WepKeys, 320},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    StationProfile profile = c.base();
    c.change(profile);
    const CheckResult result = CheckProfile(profile);
    EXPECT_EQ(result.check, c.check);
    EXPECT_EQ(result.messageId, c.messageId);
    // The text is compared in every row, so a numbered message that also carried a fixed text
    // would fail.
    EXPECT_EQ(result.fixedText, c.domainText ? kInvalidServerDomainText : std::string_view());
  }
}

// One choice on the form, the context it is made in and the expected answer. Rows that are refused
// leave stored at zeros, which the loop does not read for them.
struct ChoiceCase {
  const char* name;
  AuthChoice auth;
  std::optional<CipherChoice> cipher;
  bool dot1x;
  SecurityContext context;
  ChoiceResult result;
  // Stored when Ok: AuthenType, Encryption, LeapEnabled, Use8021X.
  std::array<std::uint32_t, 4> stored{};
};

TEST(ProfileRules, SecurityChoicesOfferedAndStoredAsTheFormSavesThem) {
  // The other four contexts each differ from infra in a single member, so a choice accepted in
  // infra and refused elsewhere points to that member.
  const SecurityContext infra{true, true, 8, false};
  const SecurityContext adhoc{false, true, 8, false};
  const SecurityContext noSupplicant{true, false, 8, false};
  const SecurityContext windows98{true, true, 4, false};
  const SecurityContext ccx{true, true, 8, true};
  // Without a cipher the choice brings its own: Open stores encryption 1, WPA-PSK and WPA-None
  // store 4, LEAP stores 0. Wpa stores Use8021X as 1 although dot1x is false, and LEAP is stored
  // as authenType 0 with its own flag. The last two rows hold several faults each and fix the
  // order of refusal: authentication, then 802.1X, then cipher.
  const std::vector<ChoiceCase> cases = {
      {"open", AuthChoice::Open, std::nullopt, false, infra, ChoiceResult::Ok, {0, 1, 0, 0}},
      {"shared wep", AuthChoice::Shared, CipherChoice::Wep, false, infra, ChoiceResult::Ok, {1, 0, 0, 0}},
      {"open over 802.1X", AuthChoice::Open, CipherChoice::Wep, true, infra, ChoiceResult::Ok, {0, 0, 0, 1}},
      {"wpa", AuthChoice::Wpa, CipherChoice::Aes, false, infra, ChoiceResult::Ok, {3, 6, 0, 1}},
      {"wpa-psk", AuthChoice::WpaPsk, std::nullopt, false, infra, ChoiceResult::Ok, {4, 4, 0, 0}},
      {"wpa2-psk", AuthChoice::Wpa2Psk, CipherChoice::Aes, false, infra, ChoiceResult::Ok, {7, 6, 0, 0}},
      {"ad hoc wpa-none", AuthChoice::WpaNone, std::nullopt, false, adhoc, ChoiceResult::Ok, {5, 4, 0, 0}},
      {"leap", AuthChoice::Leap, std::nullopt, false, infra, ChoiceResult::Ok, {0, 0, 1, 0}},
      {"leap tkip with ccx", AuthChoice::Leap, CipherChoice::Tkip, false, ccx, ChoiceResult::Ok, {0, 4, 1, 0}},
      {"leap tkip without ccx", AuthChoice::Leap, CipherChoice::Tkip, false, infra, ChoiceResult::CipherNotOffered},
      {"open tkip", AuthChoice::Open, CipherChoice::Tkip, false, infra, ChoiceResult::CipherNotOffered},
      {"wpa wep", AuthChoice::Wpa, CipherChoice::Wep, false, infra, ChoiceResult::CipherNotOffered},
      {"wpa without the supplicant", AuthChoice::Wpa, std::nullopt, false, noSupplicant, ChoiceResult::AuthNotOffered},
      {"802.1X without the supplicant", AuthChoice::Shared, std::nullopt, true, noSupplicant,
       ChoiceResult::Dot1xNotOffered},
      {"wpa2 on windows 98", AuthChoice::Wpa2, std::nullopt, false, windows98, ChoiceResult::AuthNotOffered},
      {"ad hoc leap", AuthChoice::Leap, std::nullopt, false, adhoc, ChoiceResult::AuthNotOffered},
      {"ad hoc wpa-psk", AuthChoice::WpaPsk, std::nullopt, false, adhoc, ChoiceResult::AuthNotOffered},
      {"infrastructure wpa-none", AuthChoice::WpaNone, std::nullopt, false, infra, ChoiceResult::AuthNotOffered},
      {"ad hoc 802.1X", AuthChoice::Open, std::nullopt, true, adhoc, ChoiceResult::Dot1xNotOffered},
      {"auth checked before 802.1X", AuthChoice::WpaPsk, CipherChoice::Wep, true, noSupplicant,
       ChoiceResult::AuthNotOffered},
      {"802.1X checked before the cipher", AuthChoice::Leap, CipherChoice::Aes, true, infra,
       ChoiceResult::Dot1xNotOffered},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    StationProfile profile;
    profile.authenType = 9;  // marks: a refused choice changes nothing
    const StationProfile before = profile;
    EXPECT_EQ(ApplySecurityChoice(c.auth, c.cipher, c.dot1x, c.context, profile), c.result);
    if (c.result != ChoiceResult::Ok) {
      EXPECT_EQ(profile, before);
      continue;
    }
    // No row expects 9, so this also shows that an accepted choice replaced the mark.
    EXPECT_EQ(
        (std::array<std::uint32_t, 4>{profile.authenType, profile.encryption, profile.leapEnabled, profile.use8021x}),
        c.stored);
  }
}

TEST(ProfileRules, ACheckMessageIsItsStringOrItsFixedText) {
  const CheckResult numbered{ProfileCheck::Leap, resources::str::kCancelButton, {}};
  EXPECT_EQ(CheckMessageText(numbered, resources::Language::English), "Cancel");
  EXPECT_EQ(CheckMessageText(numbered, resources::Language::TraditionalChinese), "\xe5\x8f\x96\xe6\xb6\x88");
  // With a fixed text the number is 0 and the language plays no part: asking for Traditional
  // Chinese returns the text unchanged.
  const CheckResult fixed{ProfileCheck::Dot1x, 0, kInvalidServerDomainText};
  EXPECT_EQ(CheckMessageText(fixed, resources::Language::TraditionalChinese), kInvalidServerDomainText);
}

}  // namespace
}  // namespace tessaly::profiles
