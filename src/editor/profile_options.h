#pragma once
// A profile's settings given as named options (tessalyctl profile add and
// profile edit): parsed into what was given, then laid over a profile the
// way the editor's pages would set them. Only what was given changes; the
// editor's OK routine (ProfileCommitter) then checks and stores the result.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "profiles/profile_fields.h"
#include "profiles/profile_rules.h"

namespace tessaly::editor {

struct WepKeyOption {
  int form = 0;  // 0 hexadecimal, 1 ASCII
  std::string text;
};

// A threshold option: off, or in force at a value.
struct ThresholdOption {
  bool inForce = false;
  std::uint32_t value = 0;
};

// A thumbprint option: off, any trusted authority (server only), or bytes.
struct CertificateOption {
  bool use = false;
  std::vector<std::uint8_t> thumbprint;
};

struct ProfileOptions {
  std::optional<std::string> ssid;
  std::optional<std::uint32_t> networkType;  // --adhoc / --infrastructure
  std::optional<std::uint32_t> channel;
  std::optional<std::string> auth;        // open | shared | leap | wpa | wpa-psk | wpa-none | wpa2 | wpa2-psk
  std::optional<std::string> encryption;  // none | wep | tkip | aes
  std::optional<std::string> psk;
  std::array<std::optional<WepKeyOption>, 4> wepKeys;
  std::optional<std::uint32_t> txKey;
  std::optional<std::string> leapUser;
  std::optional<std::string> leapPassword;
  std::optional<std::string> eap;  // peap | tls | ttls | md5
  std::optional<std::string> identity;
  std::optional<std::string> password;
  std::optional<std::string> tunnelIdentity;
  std::optional<std::string> tunnelPassword;
  // Power, radio and thresholds.
  std::optional<std::uint32_t> powerMode;  // 0 CAM, 1 PSM
  std::optional<bool> camOnAcPower;
  std::optional<std::uint32_t> preamble;  // stored form: 2 automatic, 0 long
  std::optional<std::uint32_t> txPower;   // list position 0-6
  std::optional<ThresholdOption> rtsThreshold;
  std::optional<ThresholdOption> fragThreshold;
  // 802.1X certificates and server.
  std::optional<CertificateOption> clientCert;
  std::optional<CertificateOption> serverCert;
  std::optional<std::string> serverName;
  std::optional<std::uint32_t> nameRule;  // 0 exact, 1 domain
  std::optional<bool> intermediateCert;

  // The secrets given as "-" (to be read from standard input), in option order.
  std::vector<std::string*> SecretsFromInput();
};

// Parses OPTIONS (the arguments after NAME); a usage error text on failure.
std::optional<std::string> ParseProfileOptions(const std::vector<std::string>& args, ProfileOptions& options);

struct OptionContext {
  profiles::SecurityContext security;
  std::vector<std::uint32_t> allowedChannels;  // the card's plan; the first is the default
};

// Lays the options over `profile`; an error text when a value is not
// offered (a channel outside the plan, an authentication the network type
// or system does not offer). The profile is left as it was on error.
std::optional<std::string> ApplyProfileOptions(const ProfileOptions& options, const OptionContext& context,
                                               profiles::StationProfile& profile);

// The authentication list entry and cipher a stored profile stands for.
profiles::AuthChoice AuthChoiceOfProfile(const profiles::StationProfile& profile);
std::optional<profiles::CipherChoice> CipherChoiceOfProfile(const profiles::StationProfile& profile);

}  // namespace tessaly::editor
