/*
 * Pins how activation settings, an SSID and credentials become the name and value pairs of a
 * wpa_supplicant network block. PlanNetworkBlock picks the kind of block and its general fields,
 * and CredentialFields gives the key fields that suit this kind, or an empty list when the two do
 * not fit. CarryProblemOf tells whether credentials can be carried and, if not, why. Field lists
 * are mostly compared as whole vectors, so the order of the pairs is part of what is tested.
 * SSIDs, identities, server names and file paths are expected as hex without quotes.
 */
#include "wifi/network_block.h"

#include <gtest/gtest.h>

#include "driver/oid_catalog.h"

namespace tessaly::wifi {
namespace {

using namespace tessaly::driver;
using Fields = std::vector<std::pair<std::string, std::string>>;

TEST(WifiNetworkBlock, ActivationSequenceBecomesOneBlock) {
  ActivationSettings wep;
  wep.encryptionStatus = kEncWepEnabled;
  wep.authenticationMode = kAuthAutoSwitch;
  // Slot 1 instead of 0 makes the index visible: it must turn up both in the name wep_key1 and in
  // the value of wep_tx_keyidx. The five bytes become ten hex digits.
  wep.wepKeys[1] = std::vector<std::uint8_t>{0x01, 0x23, 0x45, 0x67, 0x89};
  wep.transmitKey = 1;
  // Copied after the key is set, so the two WEP cases differ in the authentication mode alone:
  // auth_alg goes from "OPEN SHARED" to "SHARED".
  ActivationSettings shared = wep;
  shared.authenticationMode = kAuthShared;
  ActivationSettings wpaTkip;
  wpaTkip.authenticationMode = kAuthWpaPsk;
  wpaTkip.encryptionStatus = kEncTkipEnabled;
  ActivationSettings wpa2Aes;
  wpa2Aes.authenticationMode = kAuthWpa2Psk;
  wpa2Aes.encryptionStatus = kEncAesEnabled;
  ActivationSettings wpa2Eap;
  wpa2Eap.authenticationMode = kAuthWpa2;
  wpa2Eap.encryptionStatus = kEncAesEnabled;
  ActivationSettings adHoc;
  adHoc.infrastructureMode = kNetworkAdHoc;
  // The settings count in kHz and the block in MHz: 2462000 / 1000 gives the expected "2462".
  adHoc.adHocFrequencyKhz = 2462000;
  // WPA-None builds on the ad hoc settings. Its kind is Unsupported, and its fields stop after the
  // frequency, without a key_mgmt.
  ActivationSettings wpaNone = adHoc;
  wpaNone.authenticationMode = kAuthWpaNone;

  struct Case {
    const char* name;
    ActivationSettings settings;
    std::string ssid;
    BlockKind kind;
    Fields fields;
  };
  // An SSID is written byte by byte, so "Lobby" becomes 4c 6f 62 62 79, and a line break or a
  // quote is just 0a or 22. An empty SSID leaves out both ssid and scan_ssid; ad hoc blocks have
  // no scan_ssid but a frequency. The WPA2 rows take CCMP alone as pairwise cipher but also TKIP
  // as group cipher, because an access point that serves WPA and WPA2 clients together sends its
  // group traffic with TKIP.
  const Case cases[] = {
      {"open",
       ActivationSettings{},
       "Lobby",
       BlockKind::Open,
       {{"ssid", "4c6f626279"}, {"mode", "0"}, {"scan_ssid", "1"}, {"key_mgmt", "NONE"}, {"auth_alg", "OPEN"}}},
      {"any open network",
       ActivationSettings{},
       "",
       BlockKind::Open,
       {{"mode", "0"}, {"key_mgmt", "NONE"}, {"auth_alg", "OPEN"}}},
      {"wep automatic",
       wep,
       "Wep64",
       BlockKind::Wep,
       {{"ssid", "5765703634"},
        {"mode", "0"},
        {"scan_ssid", "1"},
        {"key_mgmt", "NONE"},
        {"auth_alg", "OPEN SHARED"},
        {"wep_key1", "0123456789"},
        {"wep_tx_keyidx", "1"}}},
      {"wep shared",
       shared,
       "W",
       BlockKind::Wep,
       {{"ssid", "57"},
        {"mode", "0"},
        {"scan_ssid", "1"},
        {"key_mgmt", "NONE"},
        {"auth_alg", "SHARED"},
        {"wep_key1", "0123456789"},
        {"wep_tx_keyidx", "1"}}},
      {"wpa tkip",
       wpaTkip,
       "H",
       BlockKind::WpaPsk,
       {{"ssid", "48"},
        {"mode", "0"},
        {"scan_ssid", "1"},
        {"key_mgmt", "WPA-PSK"},
        {"proto", "WPA"},
        {"pairwise", "TKIP"},
        {"group", "TKIP"}}},
      {"wpa2 aes",
       wpa2Aes,
       "O",
       BlockKind::WpaPsk,
       {{"ssid", "4f"},
        {"mode", "0"},
        {"scan_ssid", "1"},
        {"key_mgmt", "WPA-PSK"},
        {"proto", "RSN"},
        {"pairwise", "CCMP"},
        {"group", "CCMP TKIP"}}},
      {"wpa2 802.1x",
       wpa2Eap,
       "C",
       BlockKind::WpaEap,
       {{"ssid", "43"},
        {"mode", "0"},
        {"scan_ssid", "1"},
        {"key_mgmt", "WPA-EAP"},
        {"proto", "RSN"},
        {"pairwise", "CCMP"},
        {"group", "CCMP TKIP"}}},
      {"ad hoc",
       adHoc,
       "P",
       BlockKind::Open,
       {{"ssid", "50"}, {"mode", "1"}, {"frequency", "2462"}, {"key_mgmt", "NONE"}, {"auth_alg", "OPEN"}}},
      {"wpa-none", wpaNone, "P", BlockKind::Unsupported, {{"ssid", "50"}, {"mode", "1"}, {"frequency", "2462"}}},
      {"control bytes",
       ActivationSettings{},
       std::string("a\n\"", 3),
       BlockKind::Open,
       {{"ssid", "610a22"}, {"mode", "0"}, {"scan_ssid", "1"}, {"key_mgmt", "NONE"}, {"auth_alg", "OPEN"}}},
  };
  for (const Case& c : cases) {
    // Without a BSSID the block has no bssid field; the pinned case below covers the other branch.
    const NetworkBlock block = PlanNetworkBlock(c.settings, c.ssid, std::nullopt);
    EXPECT_EQ(block.kind, c.kind) << c.name;
    EXPECT_EQ(block.fields, c.fields) << c.name;
  }
  const NetworkBlock pinned =
      PlanNetworkBlock(ActivationSettings{}, "Lobby", std::array<std::uint8_t, 6>{0x02, 0, 0, 0, 0x01, 0xAB});
  // Index 3 follows ssid, mode and scan_ssid, so the address comes before key_mgmt. Each byte
  // takes two lower-case digits: 0x01 gives "01" and 0xAB gives "ab".
  EXPECT_EQ(pinned.fields[3], (std::pair<std::string, std::string>{"bssid", "02:00:00:00:01:ab"}));
}

TEST(WifiNetworkBlock, CredentialsBecomeKeyFields) {
  cardline::PortCredentials psk;
  psk.method = cardline::PortMethod::Psk;
  // The key is 32 bytes long and gives 64 hex digits. wpa_supplicant takes an unquoted psk of that
  // length as the finished key, where a quoted one would be a passphrase to derive it from.
  psk.pmk.fill(0xAB);
  cardline::PortCredentials peap;
  peap.method = cardline::PortMethod::Peap;
  peap.innerMethod = 3;
  // Two names with different places: identity is the outer one, sent before the tunnel stands, and
  // becomes anonymous_identity. The user name goes inside the tunnel and becomes the block's
  // identity.
  peap.identity = "anon";
  peap.user = "alice";
  peap.ntPasswordHash = cardline::NtPasswordHash("wonderland");
  ASSERT_TRUE(peap.ntPasswordHash);

  std::string pmkHex;
  for (int i = 0; i < 32; ++i) pmkHex += "ab";
  EXPECT_EQ(CredentialFields(BlockKind::WpaPsk, psk, ""), (Fields{{"psk", pmkHex}}));
  const Fields peapFields = CredentialFields(BlockKind::WpaEap, peap, "");
  ASSERT_EQ(peapFields.size(), 5u);
  EXPECT_EQ(peapFields[0], (std::pair<std::string, std::string>{"eap", "PEAP"}));
  EXPECT_EQ(peapFields[1], (std::pair<std::string, std::string>{"anonymous_identity", "616e6f6e"}));
  EXPECT_EQ(peapFields[2], (std::pair<std::string, std::string>{"identity", "616c696365"}));
  // This value keeps its quotes, unlike the hex ones: it is fixed text chosen by the inner method
  // and holds nothing a user typed.
  EXPECT_EQ(peapFields[3], (std::pair<std::string, std::string>{"phase2", "\"auth=MSCHAPV2\""}));
  // MD4 of "wonderland" in UTF-16LE, as MS-CHAP v2 uses it.
  EXPECT_EQ(peapFields[4].first, "password");
  // The prefix tells wpa_supplicant that an NT hash follows and not the password itself. The hash
  // has 16 bytes, hence 32 hex digits.
  EXPECT_EQ(peapFields[4].second.substr(0, 5), "hash:");
  EXPECT_EQ(peapFields[4].second.size(), 5u + 32u);

  // Credentials that do not fit the block give nothing.
  EXPECT_TRUE(CredentialFields(BlockKind::WpaEap, psk, "").empty());
  EXPECT_TRUE(CredentialFields(BlockKind::WpaPsk, peap, "").empty());
  EXPECT_TRUE(CredentialFields(BlockKind::Open, psk, "").empty());
}

TEST(WifiNetworkBlock, ServerCheckBecomesCaAndNameFields) {
  cardline::PortCredentials tls;
  tls.method = cardline::PortMethod::Tls;
  tls.identity = "dave";
  const Fields base = CredentialFields(BlockKind::WpaEap, tls, "");
  // The two fields are eap and identity. No thumbprint is set, so no certificate fields are asked
  // for, and the list can serve as the common start of the expected results below.
  ASSERT_EQ(base.size(), 2u);
  struct Case {
    const char* name;
    std::optional<cardline::ServerCheck> check;
    std::string caFile;
    Fields added;  // after the fields without a check; none at all when refused
    // An empty added list is not enough to tell the cases apart: "no check" expects the base
    // fields, while a refused case expects no fields whatsoever.
    bool refused;
  };
  const std::string caHex = "2f72756e2f63612e70656d";  // "/run/ca.pem"
  // The name rule picks the field: Exact gives domain_match, DomainSuffix gives
  // domain_suffix_match, and an empty name gives neither. ca_cert is written whenever there is a
  // check and a CA file, even if the check's first member is empty. A CA file without a check adds
  // nothing.
  const std::vector<Case> cases = {
      {"no check", std::nullopt, "/run/ca.pem", {}, false},
      {"exact name",
       cardline::ServerCheck{{0x5E}, "radius.corp", cardline::ServerNameRule::Exact},
       "/run/ca.pem",
       {{"ca_cert", caHex}, {"domain_match", "7261646975732e636f7270"}},
       false},
      {"domain suffix",
       cardline::ServerCheck{{}, "corp", cardline::ServerNameRule::DomainSuffix},
       "/run/ca.pem",
       {{"ca_cert", caHex}, {"domain_suffix_match", "636f7270"}},
       false},
      {"no name",
       cardline::ServerCheck{{0x5E}, "", cardline::ServerNameRule::Exact},
       "/run/ca.pem",
       {{"ca_cert", caHex}},
       false},
      // A quote or a line break cannot end the value: every string goes as hex.
      {"hostile name",
       cardline::ServerCheck{{}, "a\"\n", cardline::ServerNameRule::Exact},
       "/run/ca.pem",
       {{"ca_cert", caHex}, {"domain_match", "61220a"}},
       false},
      {"check without a CA file",
       cardline::ServerCheck{{0x5E}, "radius.corp", cardline::ServerNameRule::Exact},
       "",
       {},
       true},
  };
  for (const Case& c : cases) {
    tls.serverCheck = c.check;
    Fields expected;
    // For a refused case the expected list stays empty, without even the base fields. A block that
    // has lost its ca_cert would let wpa_supplicant accept a server without verifying its
    // certificate.
    if (!c.refused) {
      expected = base;
      expected.insert(expected.end(), c.added.begin(), c.added.end());
    }
    EXPECT_EQ(CredentialFields(BlockKind::WpaEap, tls, c.caFile), expected) << c.name;
  }
}

TEST(WifiNetworkBlock, OnlyMethodsThatNeedNoPasswordInTheClearAreCarried) {
  struct Case {
    const char* name;
    cardline::PortMethod method;
    // The number is read together with the method: 3 is MS-CHAP v2 under both PEAP and TTLS, while
    // TLS, LEAP and PSK have no inner method and pass 0.
    int inner;
    bool certificate;
    CarryProblem problem;
  };
  // MS-CHAP v2 can be answered from the NT hash, so the password itself is not needed. PEAP with
  // TLS inside is refused for its method although the certificate is there. For plain TLS the
  // certificate decides: None with it, ClientCertificate without.
  const Case cases[] = {
      {"PEAP, MS-CHAP v2", cardline::PortMethod::Peap, 3, false, CarryProblem::None},
      {"TTLS, MS-CHAP v2", cardline::PortMethod::Ttls, 3, false, CarryProblem::None},
      {"PEAP, token card", cardline::PortMethod::Peap, 6, false, CarryProblem::Method},
      {"PEAP, TLS inside", cardline::PortMethod::Peap, 5, true, CarryProblem::Method},
      {"TTLS, CHAP", cardline::PortMethod::Ttls, 0, false, CarryProblem::Method},
      {"TTLS, MD5", cardline::PortMethod::Ttls, 1, false, CarryProblem::Method},
      {"TTLS, MS-CHAP", cardline::PortMethod::Ttls, 2, false, CarryProblem::Method},
      {"TTLS, PAP", cardline::PortMethod::Ttls, 4, false, CarryProblem::Method},
      {"MD5", cardline::PortMethod::Md5, 0, false, CarryProblem::Method},
      {"TLS with a certificate", cardline::PortMethod::Tls, 0, true, CarryProblem::None},
      {"TLS without one", cardline::PortMethod::Tls, 0, false, CarryProblem::ClientCertificate},
      {"LEAP", cardline::PortMethod::Leap, 0, false, CarryProblem::None},
      {"PSK", cardline::PortMethod::Psk, 0, false, CarryProblem::None},
  };
  for (const Case& c : cases) {
    cardline::PortCredentials given;
    given.method = c.method;
    given.innerMethod = c.inner;
    // An empty thumbprint means that no client certificate was chosen. The 20 bytes are the length
    // of a SHA-1 digest; their value plays no part in the result.
    if (c.certificate) given.clientThumbprint.assign(20, 0x42);
    EXPECT_EQ(CarryProblemOf(given), c.problem) << c.name;
  }
}

TEST(WifiNetworkBlock, ClientCertificateBecomesCertAndKeyFields) {
  cardline::PortCredentials tls;
  tls.method = cardline::PortMethod::Tls;
  tls.identity = "dave";
  tls.clientThumbprint.assign(20, 0x42);
  // The thumbprint says that a certificate is wanted, and these paths say where it and its key
  // were written. CredentialFields needs both to give a TLS block with a certificate.
  const ClientCertFiles files{"/run/c.pem", "/run/c.key"};
  EXPECT_EQ(CredentialFields(BlockKind::WpaEap, tls, "", files), (Fields{{"eap", "TLS"},
                                                                         {"identity", "64617665"},
                                                                         {"client_cert", "2f72756e2f632e70656d"},
                                                                         {"private_key", "2f670099367fea0d9243"}}));
  // A certificate named but not written gives nothing: the block never goes without it.
  EXPECT_TRUE(CredentialFields(BlockKind::WpaEap, tls, "", {}).empty());
}

TEST(WifiNetworkBlock, NtHashIsMd4OfTheUtf16Password) {
  // The test vector of RFC 2759, section 9.2: "clientPass".
  const auto hash = cardline::NtPasswordHash("clientPass");
  // Stops the test here when no hash came back, since the comparison below dereferences it.
  ASSERT_TRUE(hash);
  // Comparing the whole digest also fixes the encoding: hashing the ten single-byte characters
  // instead of their 20 bytes of UTF-16LE would give another value.
  const std::array<std::uint8_t, 16> expected = {0x44, 0xEB, 0xBA, 0x8D, 0x53, 0x12, 0xB8, 0xD6,
                                                 0x11, 0x47, 0x44, 0x11, 0xF5, 0x69, 0x89, 0xAE};
  EXPECT_EQ(*hash, expected);
}

}  // namespace
}  // namespace tessaly::wifi
