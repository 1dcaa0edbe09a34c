/*
 * Turns option words into a ProfileOptions and lays that over a StationProfile.
 * ParseProfileOptions checks spelling and ranges without knowing the card or the profile;
 * ApplyProfileOptions then checks channel and security against the OptionContext and the profile's
 * network type. An optional left empty means the option was not given, and that is what keeps the
 * stored value during an edit. The mapping helpers translate between option words, list entries
 * and the numeric codes in the profile, so a new kind or cipher has to be added to each of them.
 */
#include "cli/profile_options.h"

#include <algorithm>

#include "editor/security_form.h"
#include "platform/hex_text.h"
#include "profiles/connect_request.h"
#include "security/key_rules.h"

namespace tessaly::cli {

namespace {

using profiles::AuthChoice;
using profiles::CipherChoice;

constexpr std::uint32_t kMaxChannelNumber = 255;
constexpr std::uint32_t kAdHoc = 0;
constexpr std::uint32_t kInfrastructure = 1;

// Accepts plain decimal digits only, with no sign or spaces. The limit of nine digits keeps the
// sum within 32 bits, as 999999999 is below 4294967295, so the comparison with max never sees a
// wrapped value. Leading zeros are accepted: "011" gives 11.
std::optional<std::uint32_t> ParseNumber(const std::string& text, std::uint32_t max) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (value > max) return std::nullopt;
  return value;
}

std::optional<bool> OnOff(const std::string& value) {
  if (value == "on") return true;
  if (value == "off") return false;
  return std::nullopt;
}

// N in [min, max], or "off".
std::optional<ThresholdOption> Threshold(const std::string& value, std::uint32_t min, std::uint32_t max) {
  // The default ThresholdOption has inForce false. It differs from an empty optional, which the
  // caller treats as a bad value.
  if (value == "off") return ThresholdOption{};
  const auto number = ParseNumber(value, max);
  // ParseNumber has already refused values above max, so only the lower bound is left. With 256 to
  // 2346, "255" fails here and "2347" fails in ParseNumber.
  if (!number || *number < min) return std::nullopt;
  return ThresholdOption{true, *number};
}

// Hexadecimal bytes of a thumbprint, two digits each.
std::optional<std::vector<std::uint8_t>> Thumbprint(const std::string& text) {
  // Two digits make one byte, so a SHA-1 thumbprint is 40 digits and decodes to 20 bytes. Odd
  // lengths are refused before decoding because the byte count passed on is half the text length.
  if (text.empty() || text.size() % 2 != 0 || text.size() / 2 > profiles::kMaxThumbprintBytes) return std::nullopt;
  if (!platform::IsHexText(text)) return std::nullopt;
  return security::DecodeHexBytes(text, text.size() / 2);
}

// The position in this array is the value stored in the profile, so the order must not change:
// "auto" is 0, "50" is 3 and "lowest" is 6.
std::optional<std::uint32_t> TxPowerPosition(const std::string& value) {
  static constexpr std::array<const char*, 7> kPositions = {"auto", "100", "75", "50", "25", "10", "lowest"};
  for (std::size_t i = 0; i < kPositions.size(); ++i) {
    if (value == kPositions[i]) return static_cast<std::uint32_t>(i);
  }
  return std::nullopt;
}

// The --auth word as the authentication list's entry; the pre-shared kinds
// name the one the network type offers.
AuthChoice AuthChoiceOf(const std::string& auth, bool adhoc) {
  // Words not matched below end as Open. ParseProfileOptions has already limited --auth to its
  // known words, so in practice only "open" gets that far.
  if (auth == "shared") return AuthChoice::Shared;
  if (auth == "leap") return AuthChoice::Leap;
  if (auth == "wpa") return AuthChoice::Wpa;
  if (auth == "wpa2") return AuthChoice::Wpa2;
  if (auth == "wpa2-psk") return AuthChoice::Wpa2Psk;
  // Both words lead to the same entry for a given network type: "wpa-psk" on an ad hoc profile
  // becomes WpaNone, and "wpa-none" on an infrastructure profile becomes WpaPsk.
  if (auth == "wpa-psk" || auth == "wpa-none") return adhoc ? AuthChoice::WpaNone : AuthChoice::WpaPsk;
  return AuthChoice::Open;
}

// The reverse of AuthChoiceOf, used to name the authentication in an error when the user gave no
// --auth.
const char* AuthWord(AuthChoice choice) {
  switch (choice) {
    case AuthChoice::Open:
      return "open";
    case AuthChoice::Shared:
      return "shared";
    case AuthChoice::Leap:
      return "leap";
    case AuthChoice::Wpa:
      return "wpa";
    case AuthChoice::WpaPsk:
      return "wpa-psk";
    case AuthChoice::WpaNone:
      return "wpa-none";
    case AuthChoice::Wpa2:
      return "wpa2";
    case AuthChoice::Wpa2Psk:
      return "wpa2-psk";
  }
  return "open";
}

// Keeps "not given" apart from "none": an absent option gives an empty result, which lets
// ApplyChoice fall back to the stored cipher, while "none" is an explicit choice of no encryption.
std::optional<CipherChoice> CipherChoiceOf(const std::optional<std::string>& encryption) {
  if (!encryption) return std::nullopt;
  if (*encryption == "wep") return CipherChoice::Wep;
  if (*encryption == "tkip") return CipherChoice::Tkip;
  if (*encryption == "aes") return CipherChoice::Aes;
  return CipherChoice::None;
}

std::string ChannelList(const std::vector<std::uint32_t>& channels) {
  std::string list;
  for (std::uint32_t c : channels) list += (list.empty() ? "" : " ") + std::to_string(c);
  return list;
}

// The choice of authentication, cipher and 802.1X for the network type, as
// the security page stores it; an error text for what it does not offer.
std::optional<std::string> ApplyChoice(const ProfileOptions& o, const profiles::SecurityContext& context, bool adhoc,
                                       profiles::StationProfile& p) {
  // Must be read before ApplySecurityChoice below changes the profile, since it decides whether
  // the stored cipher may be kept.
  const AuthChoice current = AuthChoiceOfProfile(p);
  AuthChoice choice = o.auth ? AuthChoiceOf(*o.auth, adhoc) : current;
  // A pre-shared profile follows its network type.
  if (!o.auth && (choice == AuthChoice::WpaPsk || choice == AuthChoice::WpaNone))
    choice = adhoc ? AuthChoice::WpaNone : AuthChoice::WpaPsk;
  // Error texts quote the word the user typed where there is one, even if the network type turned
  // it into another entry.
  const std::string auth = o.auth.value_or(AuthWord(choice));
  std::optional<CipherChoice> cipher = CipherChoiceOf(o.encryption);
  // The stored cipher is carried over only while the authentication stays as it was and --auth was
  // not given. A WPA-PSK profile with TKIP that is switched to ad hoc becomes WpaNone, so the
  // cipher is passed on empty; the same happens when --auth names the kind already stored.
  if (!cipher && !o.auth && choice == current) cipher = CipherChoiceOfProfile(p);
  const bool openOrShared = choice == AuthChoice::Open || choice == AuthChoice::Shared;
  // --eap asks for 802.1X. Without it, an open or shared profile that already uses 802.1X keeps
  // it, but only if --auth is absent: giving --auth open without --eap passes false.
  const bool dot1x = o.eap.has_value() || (!o.auth && openOrShared && p.use8021x != 0);
  switch (profiles::ApplySecurityChoice(choice, cipher, dot1x, context, p)) {
    case profiles::ChoiceResult::Ok:
      return std::nullopt;
    case profiles::ChoiceResult::AuthNotOffered:
      // A missing supplicant is given as the reason ahead of the network type. LEAP is left out of
      // this test, so its refusal gets one of the two texts below.
      if (!context.supplicantAvailable && choice != AuthChoice::Leap) {
        return "--auth " + auth + " needs the 802.1X supplicant, which has not found the card";
      }
      if (adhoc) return "--auth " + auth + " is not offered for ad hoc networks (open, shared or wpa-none)";
      return "--auth " + auth + " is not offered on this system";
    case profiles::ChoiceResult::Dot1xNotOffered:
      if (!adhoc && !context.supplicantAvailable)
        return "--eap needs the 802.1X supplicant, which has not found the card";
      return "--eap applies to open, shared, wpa and wpa2 infrastructure profiles";
    // The cipher in the text may be blank, because the refused one can be the profile's own when
    // --encryption was not given.
    case profiles::ChoiceResult::CipherNotOffered:
      return "--encryption " + o.encryption.value_or("") + " is not offered with " +
             (choice == AuthChoice::Leap ? std::string("LEAP") : auth);
  }
  return std::nullopt;
}

}  // namespace

// The LEAP flag is looked at only for authenType codes not listed here. With the flag set, code 0
// reads as Leap but code 1 still reads as Shared.
AuthChoice AuthChoiceOfProfile(const profiles::StationProfile& p) {
  switch (p.authenType) {
    case 1:
      return AuthChoice::Shared;
    case 3:
      return AuthChoice::Wpa;
    case 4:
      return AuthChoice::WpaPsk;
    case 5:
      return AuthChoice::WpaNone;
    case 6:
      return AuthChoice::Wpa2;
    case 7:
      return AuthChoice::Wpa2Psk;
    default:
      return p.leapEnabled != 0 ? AuthChoice::Leap : AuthChoice::Open;
  }
}

// A code outside the four known ones gives no cipher, which ApplyChoice passes on as if none had
// been chosen.
std::optional<CipherChoice> CipherChoiceOfProfile(const profiles::StationProfile& p) {
  switch (p.encryption) {
    case 0:
      return CipherChoice::Wep;
    case 1:
      return CipherChoice::None;
    case 4:
      return CipherChoice::Tkip;
    case 6:
      return CipherChoice::Aes;
    default:
      return std::nullopt;
  }
}

// Options are handled from left to right and a repeated one overwrites the earlier, so "--adhoc
// --infrastructure" ends as infrastructure. On an error the options read so far stay in `o`, so
// the caller should not use it then.
std::optional<std::string> ParseProfileOptions(const std::vector<std::string>& args, ProfileOptions& o) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (option == "--adhoc") {
      o.networkType = kAdHoc;
      continue;
    }
    if (option == "--infrastructure") {
      o.networkType = kInfrastructure;
      continue;
    }
    // The two network type flags are handled above because they take no value. Every option from
    // here on consumes the next argument as it stands, even one that starts with dashes.
    if (i + 1 >= args.size()) return option + " needs a value";
    const std::string& value = args[++i];
    // The shared key options get the first look. When `taken` is false the name is not one of
    // theirs and the chain below goes on.
    if (const KeyOptionResult key = TakeKeyOption(option, value, o); key.taken) {
      if (key.error) return key.error;
    } else if (option == "--ssid") {
      o.ssid = value;
    } else if (option == "--channel") {
      // The number is checked here only for form and an upper bound; whether the card's plan
      // allows it is decided in ApplyProfileOptions.
      o.channel = ParseNumber(value, kMaxChannelNumber);
      if (!o.channel) return "--channel takes a channel number";
    } else if (option == "--auth") {
      static constexpr std::array<std::string_view, 8> kKinds = {"open",    "shared",   "leap", "wpa",
                                                                 "wpa-psk", "wpa-none", "wpa2", "wpa2-psk"};
      if (std::find(kKinds.begin(), kKinds.end(), value) == kKinds.end()) return "unknown --auth '" + value + "'";
      o.auth = value;
    } else if (option == "--encryption") {
      if (value != "none" && value != "wep" && value != "tkip" && value != "aes") {
        return "unknown --encryption '" + value + "'";
      }
      o.encryption = value;
    } else if (option == "--power") {
      if (value != "cam" && value != "psm") return "--power takes cam or psm";
      o.powerMode = value == "psm" ? 1 : 0;
    } else if (option == "--cam-on-ac") {
      o.camOnAcPower = OnOff(value);
      if (!o.camOnAcPower) return "--cam-on-ac takes on or off";
    } else if (option == "--preamble") {
      if (value != "auto" && value != "long") return "--preamble takes auto or long";
      // These are the profile's stored codes, not list positions: long is 0 and auto is 2.
      o.preamble = value == "long" ? 0 : 2;
    } else if (option == "--tx-power") {
      o.txPower = TxPowerPosition(value);
      if (!o.txPower) return "--tx-power takes auto, 100, 75, 50, 25, 10 or lowest";
    } else if (option == "--rts") {
      o.rtsThreshold = Threshold(value, 0, profiles::kRtsThresholdMax);
      if (!o.rtsThreshold) return "--rts takes a threshold from 0 to 2347, or off";
    } else if (option == "--frag") {
      o.fragThreshold = Threshold(value, profiles::kFragThresholdMin, profiles::kFragThresholdMax);
      if (!o.fragThreshold) return "--frag takes a threshold from 256 to 2346, or off";
    } else if (option == "--client-cert" || option == "--server-cert") {
      const bool server = option == "--server-cert";
      // The three forms differ in two fields: "off" leaves use false, "any" sets use with no
      // bytes, and a thumbprint sets use with its bytes. "any" is accepted for the server only;
      // for --client-cert it goes to Thumbprint, which refuses it.
      CertificateOption cert;
      if (value != "off") {
        cert.use = true;
        if (!(server && value == "any")) {
          auto bytes = Thumbprint(value);
          if (!bytes)
            return option + " takes a thumbprint in hex digits (at most 63 bytes)" + (server ? ", any" : "") +
                   " or off";
          cert.thumbprint = std::move(*bytes);
        }
      }
      (server ? o.serverCert : o.clientCert) = cert;
    } else if (option == "--server-name") {
      o.serverName = value;
    } else if (option == "--name-rule") {
      if (value != "exact" && value != "domain") return "--name-rule takes exact or domain";
      o.nameRule = value == "domain" ? 1 : 0;
    } else if (option == "--intermediate") {
      o.intermediateCert = OnOff(value);
      if (!o.intermediateCert) return "--intermediate takes on or off";
    } else {
      return "unknown option '" + option + "'";
    }
  }
  // Lengths are checked once after the loop, so only the last value given for a repeated option
  // counts.
  if (auto problem = CheckKeyOptionLengths(o)) return problem;
  if (o.serverName && o.serverName->size() > profiles::kMaxProfileTextBytes) {
    return "802.1X texts are at most 127 characters";
  }
  return std::nullopt;
}

std::optional<std::string> ApplyProfileOptions(const ProfileOptions& o, const OptionContext& context,
                                               profiles::StationProfile& profile) {
  // All changes go into a copy that replaces the caller's profile on the last step, so each early
  // return below leaves that profile untouched.
  profiles::StationProfile p = profile;
  if (o.ssid) p.ssid = *o.ssid;
  // Has to be worked out before the next line overwrites the stored type. Naming the type the
  // profile already has is not a change and does not set off the security step.
  const bool typeChanged = o.networkType && *o.networkType != p.networkType;
  if (o.networkType) p.networkType = *o.networkType;
  const bool adhoc = p.networkType == kAdHoc;

  // The channel list offers only the plan's channels; infrastructure
  // profiles store the first of them.
  const std::vector<std::uint32_t>& allowed = context.allowedChannels;
  // With an empty plan the fallback is channel 1, while an explicit --channel is refused because
  // no channel is found in the list.
  const std::uint32_t first = allowed.empty() ? 1 : allowed.front();
  // Looks at the stored channel. With a plan of 1 to 11, an ad hoc profile on 13 edited without
  // --channel moves to 1, and one on 6 stays there.
  const bool inPlan = std::find(allowed.begin(), allowed.end(), p.channel) != allowed.end();
  if (o.channel) {
    if (!adhoc) return "--channel applies to ad hoc profiles (--adhoc) only";
    if (std::find(allowed.begin(), allowed.end(), *o.channel) == allowed.end()) {
      return "channel " + std::to_string(*o.channel) + " is not allowed here (allowed: " + ChannelList(allowed) + ")";
    }
    p.channel = *o.channel;
  } else if (!adhoc || !inPlan) {
    p.channel = first;
  }

  // A copy, because the context comes without this profile's network type, which decides what the
  // security lists offer.
  profiles::SecurityContext security = context.security;
  security.infrastructure = !adhoc;
  // Security is chosen anew only when an option touches it or the network type changes. Editing
  // just the SSID or the power mode therefore does not fail because the stored authentication is
  // not offered at the moment.
  if (o.auth || o.encryption || o.eap || typeChanged) {
    if (auto problem = ApplyChoice(o, security, adhoc, p)) return problem;
  }
  // Comes after the choice so that it works on the new authenType, and also runs when the block
  // above was skipped.
  p.authenType = editor::AuthenticationForNetworkType(p.authenType, p.networkType);

  if (o.eap) {
    p.authenProtocol = profiles::CodeValue(Dot1xMethodOf(o.eap));
  }
  if (o.identity) p.identity = *o.identity;
  if (o.password) p.password = *o.password;
  if (o.tunnelIdentity) p.tunnelIdentity = *o.tunnelIdentity;
  if (o.tunnelPassword) p.tunnelPassword = *o.tunnelPassword;
  if (o.psk) p.wpaPsk = *o.psk;
  if (o.leapUser) p.leapUserName = *o.leapUser;
  if (o.leapPassword) p.leapPassword = *o.leapPassword;
  if (o.txKey) p.wepKeyUse = static_cast<std::uint32_t>(*o.txKey);
  // A slot without a key option keeps its stored key. Type and text are written together, since
  // the form tells how the text is to be read.
  for (std::size_t slot = 0; slot < o.wepKeys.size(); ++slot) {
    if (!o.wepKeys[slot]) continue;
    p.wepKeyType[slot] = static_cast<std::uint32_t>(o.wepKeys[slot]->form);
    p.wepKey[slot] = o.wepKeys[slot]->text;
  }

  if (o.powerMode) p.psMode = *o.powerMode;
  if (o.camOnAcPower) p.acPowerCam = *o.camOnAcPower ? 1 : 0;
  if (o.preamble) p.preambleType = *o.preamble;
  if (o.txPower) p.txPower = *o.txPower;
  // Switching a threshold off clears the flag and also resets the number to the maximum, so "--rts
  // off" leaves useRts 0 with 2347 rather than the old value.
  if (o.rtsThreshold) {
    p.useRts = o.rtsThreshold->inForce ? 1 : 0;
    p.rtsThreshold = o.rtsThreshold->inForce ? o.rtsThreshold->value : profiles::kRtsThresholdMax;
  }
  if (o.fragThreshold) {
    p.useFrag = o.fragThreshold->inForce ? 1 : 0;
    p.fragThreshold = o.fragThreshold->inForce ? o.fragThreshold->value : profiles::kFragThresholdMax;
  }
  // Writes flag, bytes and length together so the stored length always matches the data. "off"
  // clears an earlier thumbprint, and "any" gives use 1 with length 0.
  const auto certificate = [](const CertificateOption& cert, std::uint32_t& use, std::uint32_t& length,
                              std::vector<std::uint8_t>& data) {
    use = cert.use ? 1 : 0;
    data = cert.thumbprint;
    length = static_cast<std::uint32_t>(data.size());
  };
  if (o.clientCert) certificate(*o.clientCert, p.useClientCert, p.clientCertLen, p.clientCertData);
  if (o.serverCert) certificate(*o.serverCert, p.useServerCert, p.serverCertLen, p.serverCertData);
  if (o.serverName) p.serverName = *o.serverName;
  if (o.nameRule) p.nameRule = *o.nameRule;
  if (o.intermediateCert) p.intermediateCert = *o.intermediateCert ? 1 : 0;
  profile = std::move(p);
  return std::nullopt;
}

}  // namespace tessaly::cli
