// tessalyctl connect answers the security dialog through the dialog's own
// form: each kind of network takes the options the dialog would, with the
// dialog's checks, and refuses what the dialog would not use.
#include "cli/connect_security.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cli/cli_text.h"
#include "driver/card_state.h"

namespace tessaly::cli {
namespace {

using scanlist::BssSecurityClass;
using sitesurvey::SurveyNetwork;

// The SSID is the same for all networks, so the cases differ by security class, privacy, cipher
// text and mode alone.
SurveyNetwork Network(BssSecurityClass securityClass, bool privacy, std::string encryption,
                      std::uint32_t mode = driver::kNetworkInfrastructure) {
  SurveyNetwork network;
  network.ssidText = "Cafe";
  network.infrastructureMode = mode;
  network.privacy = privacy;
  network.securityClass = securityClass;
  network.encryptionText = std::move(encryption);
  return network;
}

// WEP has no security class of its own here: it is class None with privacy on. The LEAP, MD5 and
// PEAP-over-WEP cases use this same network, so the options decide between them.
const SurveyNetwork kWep = Network(BssSecurityClass::None, true, "WEP");
const SurveyNetwork kWpaPskTkip = Network(BssSecurityClass::WpaPsk, true, "TKIP");
const SurveyNetwork kWpa2PskAes = Network(BssSecurityClass::Wpa2Psk, true, "AES");
const SurveyNetwork kWpaNone = Network(BssSecurityClass::WpaNone, true, "TKIP", driver::kNetworkAdHoc);
const SurveyNetwork kWpaTkip = Network(BssSecurityClass::Wpa, true, "TKIP");
const SurveyNetwork kWpa2Aes = Network(BssSecurityClass::Wpa2, true, "AES");

WepKeyOption Hex(std::string digits) {
  return {security::kWepFormHex, std::move(digits)};
}

using Bytes = std::vector<std::uint8_t>;

// 802.1X credentials the method's own checks accept.
void Peap(ConnectOptions& o) {
  // PEAP needs an outer identity and a second identity and password for the tunnel. It sets no WEP
  // key, because this method brings its keys itself.
  o.eap = "peap";
  o.identity = "me";
  o.tunnelIdentity = "inner";
  o.tunnelPassword = "pw";
}
// MD5 has no tunnel and yields no keys, so over WEP these options are refused until a case adds a
// typed key.
void Md5(ConnectOptions& o) {
  o.eap = "md5";
  o.identity = "me";
  o.password = "pw";
}

// One connect command: a network, the options given for it, and either the refusal text or the
// dialog positions expected. The trailing members have defaults, so a row names the supplicant or
// the system version only when the outcome depends on it.
struct Case {
  const char* name;
  SurveyNetwork network;
  std::function<void(ConnectOptions&)> options;
  // Refused: the message holds this. Else the answer's positions.
  std::string refusal;
  // These positions are compared for accepted rows only; a refused row may leave them at 0.
  int authPosition = 0;
  int encryptionPosition = 0;
  std::function<void(const editor::SecurityDialogResult&)> check = [](const auto&) {};
  bool supplicant = true;
  // The same WPA2-PSK network gives kAuthWpa2Psk with this default and kAuthWpaPsk with
  // kOsLaterNt, where WPA2 is not offered. The encryption position stays on the second entry in
  // both.
  std::int32_t osVersionCode = driver::kOsWinXp;
};

TEST(ConnectSecurity, TheOptionsMoveTheDialogsForm) {
  // Encryption positions depend on the authentication chosen: under WPA and WPA2 the first is TKIP
  // and the second AES, while under open and shared the second is WEP.
  const std::vector<Case> cases = {
      {"hex WEP key in slot 1", kWep, [](ConnectOptions& o) { o.wepKeys[0] = Hex("0123456789"); }, "",
       editor::kAuthOpen, editor::kEncryptionSecond,
       [](const auto& a) {
         // Ten hex digits are read in pairs and give five bytes.
         EXPECT_EQ(a.keyBytes[0], (Bytes{0x01, 0x23, 0x45, 0x67, 0x89}));
         EXPECT_TRUE(a.keyBytes[1].empty());
         // Slots count from 1 in wepKeyUse and txKey but from 0 in the arrays, so keyBytes[0] goes
         // with slot 1, and wepKeys[2] with txKey 3.
         EXPECT_EQ(a.values.wepKeyUse, 1u);
       }},
      {"shared ASCII key in slot 3 sends with slot 3", kWep,
       [](ConnectOptions& o) {
         o.shared = true;
         o.wepKeys[2] = WepKeyOption{security::kWepFormAscii, "abcde"};
         o.txKey = 3;
       },
       "", editor::kAuthShared, editor::kEncryptionSecond,
       [](const auto& a) {
         EXPECT_EQ(a.keyBytes[2], (Bytes{'a', 'b', 'c', 'd', 'e'}));
         EXPECT_EQ(a.values.wepKeyUse, 3u);
       }},
      {"WPA-PSK with TKIP", kWpaPskTkip, [](ConnectOptions& o) { o.psk = "passphrase"; }, "", editor::kAuthWpaPsk,
       editor::kEncryptionFirst, [](const auto& a) { EXPECT_EQ(a.values.wpaPsk, "passphrase"); }},
      {"WPA2-PSK where the system offers WPA2", kWpa2PskAes, [](ConnectOptions& o) { o.psk = "passphrase"; }, "",
       editor::kAuthWpa2Psk, editor::kEncryptionSecond},
      {"WPA2-PSK where the system does not: WPA-PSK", kWpa2PskAes, [](ConnectOptions& o) { o.psk = "passphrase"; }, "",
       editor::kAuthWpaPsk, editor::kEncryptionSecond, [](const auto&) {}, true, driver::kOsLaterNt},
      {"WPA-None in ad hoc", kWpaNone, [](ConnectOptions& o) { o.psk = "passphrase"; }, "", editor::kAuthLeapOrWpaNone,
       editor::kEncryptionFirst, [](const auto& a) { EXPECT_EQ(a.networkType, 0u); }},
      {"LEAP", kWep,
       [](ConnectOptions& o) {
         // LEAP shares its authentication position with WPA-None, and the network tells them
         // apart: this one is infrastructure, the WPA-None one ad hoc. The answer turns on ccx and
         // cckm by itself, as no option here asks for them.
         o.leapUser = "user";
         o.leapPassword = "secret";
       },
       "", editor::kAuthLeapOrWpaNone, editor::kEncryptionFirst,
       [](const auto& a) {
         EXPECT_EQ(a.values.leapUserName, "user");
         EXPECT_EQ(a.values.leapPassword, "secret");
         EXPECT_TRUE(a.ccx);
         EXPECT_TRUE(a.cckm);
       }},
      {"PEAP over WPA keeps TKIP", kWpaTkip, Peap, "", editor::kAuthWpa, editor::kEncryptionFirst,
       [](const auto& a) {
         EXPECT_EQ(a.values.use8021x, 1u);
         EXPECT_EQ(a.values.identity, "me");
         EXPECT_EQ(a.values.authenProtocol, profiles::CodeValue(profiles::Dot1xMethod::Peap));
       }},
      {"TLS over WPA2", kWpa2Aes,
       [](ConnectOptions& o) {
         // An identity is enough for TLS in this form; no password or tunnel options are set.
         o.eap = "tls";
         o.identity = "me";
       },
       "", editor::kAuthWpa2, editor::kEncryptionSecond,
       [](const auto& a) { EXPECT_EQ(a.values.authenProtocol, profiles::CodeValue(profiles::Dot1xMethod::Tls)); }},
      {"MD5 over shared WEP with a key", kWep,
       [](ConnectOptions& o) {
         // The typed key is kept alongside 802.1X here, unlike with PEAP, where a typed key leads
         // to a refusal.
         o.eap = "md5";
         o.shared = true;
         o.identity = "me";
         o.password = "pw";
         o.wepKeys[0] = Hex("0123456789");
       },
       "", editor::kAuthShared, editor::kEncryptionSecond,
       [](const auto& a) {
         EXPECT_EQ(a.values.use8021x, 1u);
         EXPECT_EQ(a.keyBytes[0].size(), 5u);
       }},
      {"PEAP over WEP brings its own keys", kWep, Peap, "", editor::kAuthOpen, editor::kEncryptionSecond,
       [](const auto& a) {
         EXPECT_EQ(a.values.use8021x, 1u);
         EXPECT_TRUE(a.keyBytes[0].empty());
       }},
      // The dialog's checks, with its messages.
      {"a pre-shared key too short", kWpaPskTkip, [](ConnectOptions& o) { o.psk = "short"; },
       MessageText(resources::str::kInvalidPreSharedKey)},
      {"a WEP key of the wrong length", kWep, [](ConnectOptions& o) { o.wepKeys[0] = Hex("012345"); },
       MessageText(resources::str::kWepKeyHexLength)},
      {"LEAP without a password", kWep, [](ConnectOptions& o) { o.leapUser = "user"; },
       MessageText(resources::str::kLeapIdAndPasswordRequired)},
      {"no pre-shared key", kWpaPskTkip, [](ConnectOptions&) {}, "needs a pre-shared key"},
      {"MD5 over WEP needs a typed key", kWep, Md5, "needs a WEP key"},
      // Keys the dialog would not take are refused rather than dropped.
      {"a WEP key with PEAP over WEP", kWep,
       [](ConnectOptions& o) {
         // The credentials are complete, so the added key is the one thing left to refuse.
         // Dropping it silently would leave the user thinking it was in use.
         Peap(o);
         o.wepKeys[0] = Hex("0123456789");
       },
       "802.1X brings the keys"},
      {"a WEP key with PEAP over WPA", kWpaTkip,
       [](ConnectOptions& o) {
         Peap(o);
         o.wepKeys[0] = Hex("0123456789");
       },
       "802.1X brings the keys"},
      {"802.1X over WEP without the supplicant", kWep,
       [](ConnectOptions& o) {
         // Options that would pass with the supplicant present, so the refusal has to come from
         // the false at the end of this row.
         Md5(o);
         o.wepKeys[0] = Hex("0123456789");
       },
       "needs the 802.1X supplicant", 0, 0, [](const auto&) {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConnectOptions options;
    c.options(options);
    editor::SecurityDialogResult answer;
    // An empty result means the dialog was answered and answer is filled in; otherwise the result
    // holds the message for the user.
    const auto refusal = AnswerSecurityDialog(c.network, options, {c.supplicant, c.osVersionCode}, 0x00FA4603u, answer);
    if (!c.refusal.empty()) {
      ASSERT_TRUE(refusal);
      // Looks for a part of the message, so the wording around it may change without breaking the
      // row.
      EXPECT_NE(refusal->find(c.refusal), std::string::npos) << *refusal;
      continue;
    }
    // The message is dereferenced only when the assertion fails, which is just when there is one.
    ASSERT_FALSE(refusal) << *refusal;
    EXPECT_EQ(answer.authPosition, c.authPosition);
    EXPECT_EQ(answer.encryptionPosition, c.encryptionPosition);
    c.check(answer);
  }
}

}  // namespace
}  // namespace tessaly::cli
