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

#include "cli/key_options.h"
#include "profiles/profile_fields.h"
#include "profiles/profile_rules.h"

namespace tessaly::cli {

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

// The key and credential options come from KeyOptions.
struct ProfileOptions : KeyOptions {
  std::optional<std::string> ssid;
  std::optional<std::uint32_t> networkType;  // --adhoc / --infrastructure
  std::optional<std::uint32_t> channel;
  std::optional<std::string> auth;        // open | shared | leap | wpa | wpa-psk | wpa-none | wpa2 | wpa2-psk
  std::optional<std::string> encryption;  // none | wep | tkip | aes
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

}  // namespace tessaly::cli
