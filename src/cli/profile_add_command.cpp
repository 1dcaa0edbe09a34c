// tessalyctl profile add: a new profile with the profile editor's starting
// values for everything not given, checked by the editor's rules in the
// editor's order, and refused with the editor's messages.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_session.h"
#include "cli/cli_text.h"
#include "cli/commands.h"
#include "cli/key_options.h"
#include "driver/channel_plan.h"
#include "driver/oid_catalog.h"
#include "profiles/connect_request.h"
#include "profiles/profile_rules.h"
#include "profiles/profile_store.h"
#include "security/key_rules.h"

namespace tessaly::cli {
namespace {

constexpr std::size_t kMaxNameCharacters = 32;
constexpr std::size_t kMaxSsidBytes = 32;
constexpr std::size_t kMaxPreSharedKey = 64;

void PrintUsage(std::FILE* out) {
  std::fprintf(out,
               "Usage: tessalyctl profile add NAME [OPTIONS]\n"
               "Stores a new profile; what is not given keeps the value a new profile starts with\n"
               "(infrastructure, any network, Open, no encryption, automatic power settings).\n"
               "  --ssid S                 network name (at most 32 bytes; required for ad hoc)\n"
               "  --adhoc                  ad hoc network instead of infrastructure\n"
               "  --channel N              ad hoc channel (default: the first allowed one)\n"
               "  --auth A                 open | shared | leap | wpa | wpa-psk | wpa-none | wpa2 | wpa2-psk\n"
               "  --encryption E           none | wep (open, shared, leap), tkip | aes (WPA kinds)\n"
               "%s"
               "Exit status: 0 stored, 1 refused (the reason on stderr) or no card, 2 bad arguments.\n",
               kKeyOptionsHelp);
}

int UsageError(const std::string& what) {
  std::fprintf(stderr, "tessalyctl profile add: %s\n", what.c_str());
  PrintUsage(stderr);
  return kExitUsage;
}

int Refuse(const std::string& message) {
  std::fprintf(stderr, "tessalyctl profile add: %s\n", message.c_str());
  return kExitFailed;
}

struct AddOptions : KeyOptions {
  std::string name;
  std::string ssid;
  bool adhoc = false;
  std::optional<std::uint32_t> channel;
  std::string auth = "open";
  std::optional<std::string> encryption;
};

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

// Fills `options` from the arguments after NAME; a usage error text on failure.
std::optional<std::string> ParseOptions(const Args& args, AddOptions& options) {
  options.name = args[0];
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (option == "--adhoc") {
      options.adhoc = true;
      continue;
    }
    if (i + 1 >= args.size()) return option + " needs a value";
    const std::string& value = args[++i];
    const KeyOptionResult key = TakeKeyOption(option, value, options);
    if (key.error) return key.error;
    if (key.taken) continue;
    if (option == "--ssid") {
      options.ssid = value;
    } else if (option == "--channel") {
      options.channel = ParseNumber(value, 255);
      if (!options.channel) return "--channel takes a channel number";
    } else if (option == "--auth") {
      static constexpr std::array<std::string_view, 8> kKinds = {"open",    "shared",   "leap", "wpa",
                                                                 "wpa-psk", "wpa-none", "wpa2", "wpa2-psk"};
      if (std::find(kKinds.begin(), kKinds.end(), value) == kKinds.end()) return "unknown --auth '" + value + "'";
      options.auth = value;
    } else if (option == "--encryption") {
      if (value != "none" && value != "wep" && value != "tkip" && value != "aes") {
        return "unknown --encryption '" + value + "'";
      }
      options.encryption = value;
    } else {
      return "unknown option '" + option + "'";
    }
  }
  if (auto error = CompleteKeyOptions(options)) return error;
  if (options.channel && !options.adhoc) return "--channel applies to ad hoc profiles (--adhoc) only";
  return std::nullopt;
}

std::size_t Utf8Characters(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool HasControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

std::string TooLongMessage() {
  return "Please enter no more than 32 characters.";
}

// The --auth word as the authentication list's entry; the pre-shared kinds
// name the one the network type offers.
profiles::AuthChoice AuthChoiceOf(const std::string& auth, bool adhoc) {
  using profiles::AuthChoice;
  if (auth == "shared") return AuthChoice::Shared;
  if (auth == "leap") return AuthChoice::Leap;
  if (auth == "wpa") return AuthChoice::Wpa;
  if (auth == "wpa2") return AuthChoice::Wpa2;
  if (auth == "wpa2-psk") return AuthChoice::Wpa2Psk;
  if (auth == "wpa-psk" || auth == "wpa-none") return adhoc ? AuthChoice::WpaNone : AuthChoice::WpaPsk;
  return AuthChoice::Open;
}

std::optional<profiles::CipherChoice> CipherChoiceOf(const std::optional<std::string>& encryption) {
  using profiles::CipherChoice;
  if (!encryption) return std::nullopt;
  if (*encryption == "wep") return CipherChoice::Wep;
  if (*encryption == "tkip") return CipherChoice::Tkip;
  if (*encryption == "aes") return CipherChoice::Aes;
  return CipherChoice::None;
}

// Authentication and encryption as the security page stores them for the
// network type; an error text for a combination the page does not offer.
std::optional<std::string> ApplySecurityChoice(const AddOptions& o, const profiles::SecurityContext& context,
                                               profiles::StationProfile& p) {
  const std::string& auth = o.auth;
  const profiles::AuthChoice choice = AuthChoiceOf(auth, o.adhoc);
  switch (profiles::ApplySecurityChoice(choice, CipherChoiceOf(o.encryption), o.eap.has_value(), context, p)) {
    case profiles::ChoiceResult::Ok:
      break;
    case profiles::ChoiceResult::AuthNotOffered:
      if (!context.supplicantAvailable && choice != profiles::AuthChoice::Leap) {
        return "--auth " + auth + " needs the 802.1X supplicant, which has not found the card";
      }
      if (o.adhoc) return "--auth " + auth + " is not offered for ad hoc networks (open, shared or wpa-none)";
      return "--auth " + auth + " is not offered on this system";
    case profiles::ChoiceResult::Dot1xNotOffered:
      if (!o.adhoc && !context.supplicantAvailable) {
        return "--eap needs the 802.1X supplicant, which has not found the card";
      }
      return "--eap applies to open, shared, wpa and wpa2 infrastructure profiles";
    case profiles::ChoiceResult::CipherNotOffered: {
      const std::string encryption = o.encryption.value_or("");
      return "--encryption " + encryption + " is not offered with " +
             (choice == profiles::AuthChoice::Leap ? "LEAP" : auth);
    }
  }

  p.authenProtocol = profiles::CodeValue(Dot1xMethodOf(o.eap));
  p.identity = o.identity;
  p.password = o.password;
  p.tunnelIdentity = o.tunnelIdentity;
  p.tunnelPassword = o.tunnelPassword;
  p.wpaPsk = o.psk;
  p.leapUserName = o.leapUser;
  p.leapPassword = o.leapPassword;
  p.wepKeyUse = static_cast<std::uint32_t>(o.txKey);
  for (std::size_t slot = 0; slot < security::kWepSlotCount; ++slot) {
    if (!o.wepKeys[slot]) continue;
    p.wepKeyType[slot] = static_cast<std::uint32_t>(o.wepKeys[slot]->form);
    p.wepKey[slot] = o.wepKeys[slot]->text;
  }
  return std::nullopt;
}

std::string CheckMessage(const profiles::CheckResult& result) {
  return result.fixedText.empty() ? MessageText(result.messageId) : std::string(result.fixedText);
}

}  // namespace

int RunProfileAddCommand(const Args& args) {
  if (WantsHelp(args)) {
    PrintUsage(stdout);
    return kExitOk;
  }
  if (args.empty()) return UsageError("missing profile NAME");
  AddOptions options;
  if (auto error = ParseOptions(args, options)) return UsageError(*error);

  std::string error;
  auto session = CliSession::Open(error);
  if (!session) return Refuse(error);
  if (!session->BringUpCard("profile add")) return kExitFailed;
  const driver::CardState& card = session->card();
  const profiles::ProfileStore store = session->Store();

  // What the editor's fields take at all.
  const std::string name = profiles::TrimBlanks(options.name);
  if (Utf8Characters(name) > kMaxNameCharacters || options.ssid.size() > kMaxSsidBytes) return Refuse(TooLongMessage());
  if (HasControlCharacter(name) || name.find('\\') != std::string::npos) {
    return Refuse("a profile name may not hold a backslash or control characters");
  }

  profiles::StationProfile profile;
  profile.name = name;
  profile.ssid = options.ssid;
  profile.networkType = options.adhoc ? driver::kNetworkAdHoc : driver::kNetworkInfrastructure;
  // The channel list offers only the plan's channels; infrastructure
  // profiles store the first of them.
  const std::vector<std::uint32_t> allowed = driver::AllowedChannels(
      static_cast<std::uint32_t>(card.regionCode), static_cast<std::uint32_t>(card.currentWirelessMode));
  profile.channel = allowed.empty() ? 1 : allowed.front();
  if (options.channel) {
    if (std::find(allowed.begin(), allowed.end(), *options.channel) == allowed.end()) {
      std::string list;
      for (std::uint32_t c : allowed) list += (list.empty() ? "" : " ") + std::to_string(c);
      return Refuse("channel " + std::to_string(*options.channel) + " is not allowed here (allowed: " + list + ")");
    }
    profile.channel = *options.channel;
  }

  profiles::SecurityContext context;
  context.infrastructure = !options.adhoc;
  context.supplicantAvailable = session->SupplicantAvailable();  // notes a missing library once
  context.osVersionCode = card.osVersionCode;
  const std::uint32_t ccx2Control =
      session->registry()
          .GetDword(platform::RegRoot::LocalMachine, card.adapterKeyPath, profiles::kCcx2ControlValue)
          .value_or(0);
  context.ccxEnabled = (ccx2Control & 0x1u) != 0;
  if (auto problem = ApplySecurityChoice(options, context, profile)) return Refuse(*problem);

  if (const profiles::CheckResult check = profiles::CheckProfile(profile); !check.ok()) {
    return Refuse(CheckMessage(check));
  }
  if (store.ProfileExists(name) == profiles::ProfilePresence::Exists) {
    return Refuse(MessageText(resources::str::kDuplicateProfileName));
  }
  // The check above gives the editor's message; the save itself refuses a
  // name someone else took since.
  const profiles::SaveOutcome saved = store.SaveProfile(profile, profiles::SaveMode::kCreateNew);
  if (saved.orphanedSecrets > 0) {
    std::fprintf(stderr,
                 "tessalyctl profile add: warning: a new protection key was created while %zu protected values "
                 "exist; they can no longer be revealed\n",
                 saved.orphanedSecrets);
  }
  switch (saved.result) {
    case profiles::SaveResult::kSaved:
      std::printf("added %s\n", name.c_str());
      return kExitOk;
    case profiles::SaveResult::kNameTaken:
      return Refuse(MessageText(resources::str::kDuplicateProfileName));
    case profiles::SaveResult::kProtectionUnavailable:
      return Refuse("could not store the profile '" + name + "': its secrets cannot be protected: " +
                    ProtectionKeyProblem(saved.keyStatus, session->protection().KeyFile()) + "; nothing was stored");
    case profiles::SaveResult::kNotStorable:
      break;
  }
  return Refuse("could not store the profile '" + name + "'");
}

}  // namespace tessaly::cli
