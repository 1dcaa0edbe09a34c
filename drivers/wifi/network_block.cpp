/*
 * Turns the utility's wireless settings and credentials into name and value pairs for a
 * wpa_supplicant network block. PlanNetworkBlock settles the block's kind and the fields that need
 * no 802.1X or passphrase credentials; CredentialFields takes that kind and adds the rest.
 * CarryProblemOf tells separately whether the credentials can be carried at all. Strings mostly
 * travel as unquoted hex, which wpa_supplicant decodes, so quotes or spaces in them need no
 * escaping.
 */
#include "wifi/network_block.h"

#include <span>

#include "driver/oid_catalog.h"
#include "platform/hex_text.h"
#include "wifi/wpa_control.h"

namespace tessaly::wifi {
namespace {

using namespace tessaly::driver;

// Inner method numbers as the profile stores them (TunnelProtocol).
constexpr int kInnerMschapV2 = 3;

// Copies by length, so zero bytes inside a key survive.
std::string Text(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// The supplicant's own form: lower case, colons between.
std::string SupplicantMacText(const platform::MacAddress& mac) {
  std::string out;
  for (std::size_t i = 0; i < mac.size(); ++i) {
    if (i > 0) out.push_back(':');
    out += platform::LowerHex(std::span(mac).subspan(i, 1));
  }
  return out;
}

const char* AuthAlgOf(std::uint32_t authenticationMode) {
  switch (authenticationMode) {
    case kAuthShared:
      return "SHARED";
    case kAuthAutoSwitch:
      return "OPEN SHARED";
    default:
      return "OPEN";
  }
}

// Methods without an EAP name here, Psk among them, give nullptr, which CredentialFields answers
// with an empty list.
const char* EapNameOf(cardline::PortMethod method) {
  switch (method) {
    case cardline::PortMethod::Peap:
      return "PEAP";
    case cardline::PortMethod::Ttls:
      return "TTLS";
    case cardline::PortMethod::Tls:
      return "TLS";
    case cardline::PortMethod::Md5:
      return "MD5";
    case cardline::PortMethod::Leap:
      return "LEAP";
    default:
      return nullptr;
  }
}

}  // namespace

NetworkBlock PlanNetworkBlock(const ActivationSettings& s, const std::string& ssid,
                              const std::optional<std::array<std::uint8_t, 6>>& bssid) {
  NetworkBlock block;
  auto& f = block.fields;
  const bool adHoc = s.infrastructureMode == kNetworkAdHoc;
  if (!ssid.empty()) f.emplace_back("ssid", HexText(ssid));
  if (adHoc) {
    f.emplace_back("mode", "1");
    // wpa_supplicant wants MHz: 2437000 kHz becomes "2437".
    f.emplace_back("frequency", std::to_string(s.adHocFrequencyKhz / 1000));
  } else {
    f.emplace_back("mode", "0");
    // Probing by name also finds an access point that hides its SSID.
    if (!ssid.empty()) f.emplace_back("scan_ssid", "1");
  }
  if (bssid) f.emplace_back("bssid", SupplicantMacText(*bssid));

  const std::uint32_t auth = s.authenticationMode;
  const std::uint32_t enc = s.encryptionStatus;
  // Tested before the range check below. The block already holds its name and mode fields here, so
  // kind is what marks it unusable.
  if (auth == kAuthWpaNone) {
    block.kind = BlockKind::Unsupported;
    return block;
  }
  // Relies on the numeric order of the mode constants: whatever lies below kAuthWpa gets key_mgmt
  // NONE further down.
  if (auth >= kAuthWpa) {
    const bool psk = auth == kAuthWpaPsk || auth == kAuthWpa2Psk;
    const bool rsn = auth == kAuthWpa2 || auth == kAuthWpa2Psk;
    block.kind = psk ? BlockKind::WpaPsk : BlockKind::WpaEap;
    f.emplace_back("key_mgmt", psk ? "WPA-PSK" : "WPA-EAP");
    f.emplace_back("proto", rsn ? "RSN" : "WPA");
    // The key-absent state still names the cipher, so it selects TKIP too; every other status
    // selects CCMP.
    const bool tkip = enc == kEncTkipEnabled || enc == kEncTkipKeyAbsent;
    f.emplace_back("pairwise", tkip ? "TKIP" : "CCMP");
    // An AES network may still use TKIP for group traffic (mixed cells).
    f.emplace_back("group", tkip ? "TKIP" : "CCMP TKIP");
    return block;
  }
  f.emplace_back("key_mgmt", "NONE");
  f.emplace_back("auth_alg", AuthAlgOf(auth));
  if (enc == kEncWepEnabled) {
    block.kind = BlockKind::Wep;
    for (std::size_t slot = 0; slot < s.wepKeys.size(); ++slot) {
      // Empty slots are skipped but numbers are kept: keys in slots 0 and 2 become wep_key0 and
      // wep_key2, so wep_tx_keyidx still points at the right one.
      if (s.wepKeys[slot]) f.emplace_back("wep_key" + std::to_string(slot), HexText(Text(*s.wepKeys[slot])));
    }
    f.emplace_back("wep_tx_keyidx", std::to_string(s.transmitKey));
  }
  return block;
}

// CredentialFields does not repeat these checks; it would build fields for Md5, for instance, so a
// caller needs this answer as well.
CarryProblem CarryProblemOf(const cardline::PortCredentials& given) {
  switch (given.method) {
    case cardline::PortMethod::Md5:
      return CarryProblem::Method;
    case cardline::PortMethod::Peap:
    case cardline::PortMethod::Ttls:
      return given.innerMethod == kInnerMschapV2 ? CarryProblem::None : CarryProblem::Method;
    case cardline::PortMethod::Tls:
      return given.clientThumbprint.empty() ? CarryProblem::ClientCertificate : CarryProblem::None;
    default:
      return CarryProblem::None;
  }
}

// An empty list means the credentials do not fit the block or a needed file is absent; a
// half-filled list is not returned in those cases.
std::vector<std::pair<std::string, std::string>> CredentialFields(BlockKind kind,
                                                                  const cardline::PortCredentials& given,
                                                                  const std::string& caFile,
                                                                  const ClientCertFiles& client) {
  std::vector<std::pair<std::string, std::string>> f;
  if (kind == BlockKind::WpaPsk) {
    if (given.method != cardline::PortMethod::Psk) return {};
    // 64 hex digits without quotes: the PMK itself, no passphrase needed.
    f.emplace_back("psk", HexText(std::string(given.pmk.begin(), given.pmk.end())));
    return f;
  }
  const char* eap = EapNameOf(given.method);
  if (kind != BlockKind::WpaEap || eap == nullptr) return {};
  f.emplace_back("eap", eap);
  const bool tunnelled = given.method == cardline::PortMethod::Peap || given.method == cardline::PortMethod::Ttls;
  const std::string& user = given.user.empty() ? given.identity : given.user;
  // The outer identity is sent in clear, the user inside the tunnel. Identity "anonymous" with
  // user "alice" gives both fields; with no user, the identity serves as user and one field is
  // enough.
  if (tunnelled && !given.identity.empty() && given.identity != user) {
    f.emplace_back("anonymous_identity", HexText(given.identity));
  }
  if (!user.empty()) f.emplace_back("identity", HexText(user));
  if (tunnelled && given.innerMethod == kInnerMschapV2) {
    // For TTLS, "autheap" runs MSCHAPv2 as an EAP method inside the tunnel, where "auth" would
    // mean the plain form.
    f.emplace_back("phase2", given.method == cardline::PortMethod::Peap ? "\"auth=MSCHAPV2\"" : "\"autheap=MSCHAPV2\"");
  }
  // The "hash:" prefix makes wpa_supplicant take the 32 hex digits as the NT hash, not as a
  // password.
  if (given.ntPasswordHash) {
    f.emplace_back("password",
                   "hash:" + HexText(std::string(given.ntPasswordHash->begin(), given.ntPasswordHash->end())));
  }
  if (!given.clientThumbprint.empty()) {
    // A thumbprint asks for a client certificate, so both paths must be there.
    if (client.certificate.empty() || client.privateKey.empty()) return {};
    f.emplace_back("client_cert", HexText(client.certificate));
    f.emplace_back("private_key", HexText(client.privateKey));
  }
  if (given.serverCheck) {
    // Without the CA file the requested server check could not be made, so no fields are given
    // rather than ones that skip it.
    if (caFile.empty()) return {};
    // Hex text, as every string value: a path or name cannot break the command.
    f.emplace_back("ca_cert", HexText(caFile));
    const cardline::ServerCheck& check = *given.serverCheck;
    if (!check.serverName.empty()) {
      // For "example.com" the suffix rule also accepts "radius.example.com"; domain_match wants
      // the full name.
      const bool suffix = check.nameRule == cardline::ServerNameRule::DomainSuffix;
      f.emplace_back(suffix ? "domain_suffix_match" : "domain_match", HexText(check.serverName));
    }
  }
  return f;
}

}  // namespace tessaly::wifi
