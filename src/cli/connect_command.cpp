// tessalyctl connect: the Site Survey page's Connect from the command line.
// A scan, the network found in it by SSID or BSSID, the options in place of
// the hidden SSID and security dialogs (checked as those dialogs check their
// fields), the same request, then a wait for the card to report the link.
#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_session.h"
#include "cli/cli_text.h"
#include "cli/commands.h"
#include "driver/card_queries.h"
#include "editor/key_options.h"
#include "profiles/profile_rules.h"
#include "scanlist/bss_list.h"
#include "security/key_rules.h"
#include "shell/survey_queue.h"
#include "sitesurvey/hidden_ssid.h"
#include "sitesurvey/survey_connect.h"

namespace tessaly::cli {
namespace {

using sitesurvey::SurveyNetwork;

constexpr std::chrono::milliseconds kLinkLimit{10000};
constexpr std::uint32_t kCcxEnabledBit = 0x1u;
constexpr std::uint32_t kCckmBit = 0x2u;

void PrintUsage(std::FILE* out) {
  std::fprintf(out,
               "Usage: tessalyctl connect SSID|BSSID [OPTIONS]\n"
               "Scans, takes the network of the scan with that SSID (the strongest when several\n"
               "access points share it) or BSSID (AA-BB-CC-DD-EE-FF), joins it as the Site Survey\n"
               "page's Connect does (nothing is stored) and waits for the card to report the link.\n"
               "  --ssid NAME              the name of a hidden network (required for one; a hidden\n"
               "                           network is also found by this name when nothing else matches)\n"
               "  --shared                 shared-key authentication with the WEP keys (default open)\n"
               "%s%s"
               "Exit status: 0 the card reports the link, 1 not joined (the reason on stderr) or no\n"
               "card, 2 bad arguments.\n",
               editor::kKeyOptionsHelp, editor::kSecretsFromInputHelp);
}

int UsageError(const std::string& what) {
  return ReportUsageError("connect", what);
}

int Refuse(const std::string& message) {
  std::fprintf(stderr, "tessalyctl connect: %s\n", message.c_str());
  return kExitFailed;
}

struct ConnectOptions : editor::KeyOptions {
  std::string target;
  std::optional<std::string> ssid;
  bool shared = false;

  bool HasPsk() const { return psk && !psk->empty(); }
  bool HasLeap() const { return leapUser && !leapUser->empty(); }
  bool HasWepKeys() const {
    return std::any_of(wepKeys.begin(), wepKeys.end(), [](const auto& key) { return key.has_value(); });
  }
  bool HasSecurity() const { return HasPsk() || HasWepKeys() || shared || HasLeap() || eap; }
};

std::optional<std::string> ParseOptions(const Args& args, ConnectOptions& options) {
  options.target = args[0];
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (option == "--shared") {
      options.shared = true;
      continue;
    }
    if (i + 1 >= args.size()) return option + " needs a value";
    const std::string& value = args[++i];
    const editor::KeyOptionResult key = editor::TakeKeyOption(option, value, options);
    if (key.error) return key.error;
    if (key.taken) continue;
    if (option != "--ssid") return "unknown option '" + option + "'";
    options.ssid = value;
  }
  if (auto error = ReadKeySecrets(options)) return error;
  if (auto error = editor::CheckKeyOptionLengths(options)) return error;
  if (options.ssid) {
    if (auto problem = sitesurvey::HiddenSsidProblem(*options.ssid, resources::Language::English)) {
      return "--ssid: " + *problem;
    }
  }
  const int kinds = (options.HasPsk() ? 1 : 0) + ((options.HasWepKeys() || options.shared) ? 1 : 0) +
                    (options.HasLeap() ? 1 : 0) + (options.eap && !options.HasWepKeys() ? 1 : 0);
  if (kinds > 1) return "give one kind of security: --psk, --wep-key, --leap-user or --eap";
  return std::nullopt;
}

std::optional<sitesurvey::Bssid> ParseBssid(const std::string& text) {
  sitesurvey::Bssid bssid{};
  if (text.size() != 17) return std::nullopt;
  for (std::size_t i = 0; i < bssid.size(); ++i) {
    const std::size_t at = i * 3;
    if (i > 0 && text[at - 1] != '-' && text[at - 1] != ':') return std::nullopt;
    unsigned value = 0;
    if (std::sscanf(text.substr(at, 2).c_str(), "%2x", &value) != 1 ||
        !std::isxdigit(static_cast<unsigned char>(text[at])) ||
        !std::isxdigit(static_cast<unsigned char>(text[at + 1]))) {
      return std::nullopt;
    }
    bssid[i] = static_cast<std::uint8_t>(value);
  }
  return bssid;
}

// The row the user means: by BSSID; else the strongest of that SSID; else,
// with --ssid, the strongest hidden network.
std::optional<Bytes> FindEntry(const std::vector<Bytes>& entries, const ConnectOptions& options) {
  const std::optional<sitesurvey::Bssid> bssid = ParseBssid(options.target);
  std::optional<Bytes> best;
  std::int32_t bestRssi = 0;
  const auto consider = [&](Bytes entry) {
    const scanlist::BssEntry decoded = scanlist::DecodeEntry(entry);
    if (!best || decoded.rssi > bestRssi) {
      best = entry;
      bestRssi = decoded.rssi;
    }
  };
  for (Bytes entry : entries) {
    if (bssid && scanlist::DecodeEntry(entry).bssid == *bssid) return entry;
  }
  for (Bytes entry : entries) {
    if (!options.target.empty() && scanlist::DecodeEntry(entry).ssid == options.target) consider(entry);
  }
  if (best || !options.ssid) return best;
  for (Bytes entry : entries) {
    const scanlist::BssEntry decoded = scanlist::DecodeEntry(entry);
    if (decoded.infrastructureMode == driver::kNetworkInfrastructure && scanlist::DeclaredSsid(entry).empty()) {
      consider(entry);
    }
  }
  return best;
}

std::string NetworkName(const SurveyNetwork& network) {
  return network.ssidText.empty() ? MacText(network.bssid.data()) : "'" + PrintableText(network.ssidText) + "'";
}

// The security dialog's answer from the options: starting where the dialog
// starts for this network, moved as the options say, then checked as its OK
// checks. An error text when the options do not fit the network.
std::optional<std::string> SecurityAnswer(const SurveyNetwork& network, const ConnectOptions& o,
                                          const driver::CardState& card, std::uint32_t ccx2Control,
                                          editor::SecurityDialogResult& answer) {
  using namespace sitesurvey;
  const editor::SecurityDialogStart start = SecurityDialogStartFor(network, card.osVersionCode);
  const bool infrastructure = network.infrastructureMode != driver::kNetworkAdHoc;
  const std::string name = NetworkName(network);
  answer.networkType = start.networkType;
  answer.authPosition = start.authPosition;
  answer.encryptionPosition = start.encryptionPosition;
  answer.ccx = (ccx2Control & kCcxEnabledBit) != 0;
  answer.cckm = (ccx2Control & kCckmBit) != 0;
  profiles::StationProfile& v = answer.values;
  const bool pskKind = start.authPosition == kAuthWpaPsk || start.authPosition == kAuthWpa2Psk ||
                       (!infrastructure && start.authPosition == kAuthLeapOrWpaNone);
  const bool wpaEnterprise = infrastructure && (start.authPosition == kAuthWpa || start.authPosition == kAuthWpa2);

  if (o.HasLeap()) {
    if (!infrastructure || NeedsSupplicant(network))
      return "LEAP joins WEP infrastructure networks; " + name + " is not one";
    answer.authPosition = kAuthLeapOrWpaNone;
    v.leapUserName = o.leapUser.value_or("");
    v.leapPassword = o.leapPassword.value_or("");
    if (profiles::TrimBlanks(v.leapUserName).empty() || v.leapPassword.empty()) {
      return MessageText(resources::str::kLeapIdAndPasswordRequired);
    }
    return std::nullopt;
  }
  if (pskKind) {
    if (!o.HasPsk()) return name + " needs a pre-shared key: give --psk";
    v.wpaPsk = *o.psk;
    if (const auto problem = security::ValidatePreSharedKey(v.wpaPsk)) return MessageText(*problem);
    return std::nullopt;
  }
  if (o.HasPsk()) return name + " takes no pre-shared key";
  if (o.eap) {
    if (!wpaEnterprise && NeedsSupplicant(network)) return name + " takes no 802.1X settings";
    if (!infrastructure) return "802.1X needs an infrastructure network";
    v.use8021x = 1;
    v.authenProtocol = profiles::CodeValue(editor::Dot1xMethodOf(o.eap));
    v.identity = o.identity.value_or("");
    v.password = o.password.value_or("");
    v.tunnelIdentity = o.tunnelIdentity.value_or("");
    v.tunnelPassword = o.tunnelPassword.value_or("");
    if (!wpaEnterprise) answer.authPosition = o.shared ? kAuthShared : kAuthOpen;
    const profiles::CheckResult check = profiles::CheckDot1xSettings(v);
    if (!check.ok()) return check.fixedText.empty() ? MessageText(check.messageId) : std::string(check.fixedText);
    if (!o.HasWepKeys()) return std::nullopt;
  } else if (wpaEnterprise) {
    return name + " authenticates with 802.1X: give --eap and --identity";
  }
  if (!network.privacy && (o.HasWepKeys() || o.shared)) return name + " is an open network; it takes no WEP key";
  if (network.privacy && !o.HasWepKeys() && !o.eap) return name + " needs a WEP key: give --wep-key";
  if (!o.eap) answer.authPosition = o.shared ? kAuthShared : kAuthOpen;
  answer.encryptionPosition = kEncryptionSecond;
  const int txKey = o.txKey.value_or(1);
  v.wepKeyUse = static_cast<std::uint32_t>(txKey);
  std::array<security::WepKeySlot, security::kWepSlotCount> slots{};
  for (std::size_t slot = 0; slot < slots.size(); ++slot) {
    if (!o.wepKeys[slot]) continue;
    const editor::WepKeyOption& key = *o.wepKeys[slot];
    slots[slot].form = key.form;
    (key.form == security::kWepFormAscii ? slots[slot].asciiText : slots[slot].hexText) = key.text;
  }
  if (const auto problem = security::ValidateWepKeys(slots, txKey - 1)) return MessageText(*problem);
  for (std::size_t slot = 0; slot < slots.size(); ++slot) {
    if (!o.wepKeys[slot]) continue;
    const editor::WepKeyOption& key = *o.wepKeys[slot];
    answer.keyBytes[slot] = key.form == security::kWepFormAscii
                                ? std::vector<std::uint8_t>(key.text.begin(), key.text.end())
                                : security::DecodeHexBytes(key.text, key.text.size() / 2);
  }
  return std::nullopt;
}

}  // namespace

int RunConnectCommand(const Args& args) {
  if (WantsHelp(args)) {
    PrintUsage(stdout);
    return kExitOk;
  }
  if (args.empty()) return UsageError("missing the network's SSID or BSSID");
  ConnectOptions options;
  if (auto error = ParseOptions(args, options)) return UsageError(*error);

  std::string error;
  auto session = CliSession::Open(error);
  if (!session) return Refuse(error);
  if (!session->BringUpCard("connect")) return kExitFailed;

  // The network is one of the scan, as on the page.
  session->queue().RequestScan();
  const bool idle = session->WaitForQueue();
  if (!idle || !session->channel().IsDevicePresent()) {
    return Refuse(std::string("the card ") + (idle ? "went away" : "did not answer") + " before the scan result came");
  }
  const std::vector<Bytes> entries = scanlist::WalkBssList(session->card().bssListBuffer);
  const std::optional<Bytes> entry = FindEntry(entries, options);
  if (!entry) {
    const bool hidden = std::any_of(entries.begin(), entries.end(), [](Bytes e) {
      return sitesurvey::IsHiddenNetwork(sitesurvey::NetworkOfEntry(e, resources::Language::English));
    });
    return Refuse("no network '" + PrintableText(options.target) + "' in the scan" +
                  (hidden && !options.ssid ? " (a hidden network is found with --ssid NAME)" : ""));
  }
  const SurveyNetwork network = sitesurvey::NetworkOfEntry(*entry, resources::Language::English);

  std::optional<driver::SsidRecord> entered;
  if (sitesurvey::IsHiddenNetwork(network)) {
    if (!options.ssid) return Refuse(NetworkName(network) + " hides its SSID: name it with --ssid");
    entered = driver::SsidFromText(*options.ssid);
  } else if (options.ssid) {
    return Refuse(NetworkName(network) + " announces its SSID; --ssid is for hidden networks");
  }
  const bool supplicant =
      sitesurvey::NeedsSupplicant(network) ? session->SupplicantAvailable() : session->supplicant().IsAvailable();
  if (sitesurvey::NeedsSupplicant(network) && !supplicant) {
    return Refuse(NetworkName(network) + " uses WPA, which needs the 802.1X supplicant");
  }
  std::optional<editor::SecurityDialogResult> answer;
  if (sitesurvey::NeedsSecurityDialog(network)) {
    const std::uint32_t ccx2Control =
        session->registry()
            .GetDword(platform::RegRoot::LocalMachine, session->card().adapterKeyPath, "CCX2Control")
            .value_or(0);
    answer.emplace();
    if (auto problem = SecurityAnswer(network, options, session->card(), ccx2Control, *answer)) return Refuse(*problem);
  } else if (options.HasSecurity()) {
    return Refuse(NetworkName(network) + " is an open network; it takes no key");
  }

  sitesurvey::SurveyConnection connection =
      sitesurvey::BuildSurveyConnection(network, entered, answer ? &*answer : nullptr, supplicant);
  {
    const auto lock = session->LockActivations();
    shell::QueueSurveyCommands(session->queue())
        .Activate(std::make_unique<profiles::ConnectRequest>(std::move(connection.request)));
    session->activation().SetProfileActivated(false);
  }
  if (const int result = session->CompleteActivation("connect"); result != kExitOk) return result;

  driver::CardQueries queries(session->channel());
  const bool linked = session->loop().RunUntil([&] { return queries.Connected().value_or(false); }, kLinkLimit);
  if (!linked) {
    if (session->CardSilent()) {
      CliSession::ReportSilentCard("connect");
      return kExitFailed;
    }
    if (!session->channel().IsDevicePresent()) return Refuse("the card went away");
    return Refuse("the card reported no link to " + NetworkName(network) + " within " +
                  std::to_string(kLinkLimit.count() / 1000) + " s");
  }
  const std::string joined = driver::SsidText(connection.targetSsid);
  std::printf("connected %s %s\n", PrintableText(joined).c_str(),
              MacText(queries.Bssid().value_or(network.bssid).data()).c_str());
  return kExitOk;
}

}  // namespace tessaly::cli
