// tessalyctl connect: the Site Survey page's Connect from the command line.
// A scan, the network found in it by SSID or BSSID, the options in place of
// the hidden SSID and security dialogs (the security dialog's own form takes
// them: cli/connect_security.h), the same request, then a wait for the card
// to report the link.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/card_manager.h"
#include "cli/cli_session.h"
#include "cli/cli_text.h"
#include "cli/commands.h"
#include "cli/connect_security.h"
#include "cli/key_options.h"
#include "driver/card_queries.h"
#include "driver/ccx2_control.h"
#include "platform/hex_text.h"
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

void PrintUsage(std::FILE* out) {
  std::fprintf(out,
               "Usage: tessalyctl connect SSID|BSSID [OPTIONS]\n"
               "Scans (a list a scan of tessalyctl delivered under 5 s ago serves without one),\n"
               "takes the network of the scan with that SSID (the strongest when several\n"
               "access points share it) or BSSID (AA-BB-CC-DD-EE-FF), joins it as the Site Survey\n"
               "page's Connect does (nothing is stored) and waits for the card to report the link.\n"
               "  --ssid NAME              the name of a hidden network (required for one; a hidden\n"
               "                           network is also found by this name when nothing else matches)\n"
               "  --shared                 shared-key authentication with the WEP keys (default open)\n"
               "%s%s"
               "Exit status: 0 the card reports the link, 1 not joined (the reason on stderr) or no\n"
               "card, 2 bad arguments.\n",
               kKeyOptionsHelp, kSecretsFromInputHelp);
}

int UsageError(const std::string& what) {
  return ReportUsageError("connect", what);
}

int Refuse(const std::string& message) {
  std::fprintf(stderr, "tessalyctl connect: %s\n", message.c_str());
  return kExitFailed;
}

std::optional<std::string> ParseOptions(const Args& args, ConnectOptions& options) {
  options.target = args[0];
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (option == "--shared") {
      options.shared = true;
      continue;
    }
    // The next argument is taken as it stands, so a value may start with a dash: '--ssid --shared'
    // names a network '--shared' and does not turn on shared-key authentication.
    if (i + 1 >= args.size()) return option + " needs a value";
    const std::string& value = args[++i];
    const KeyOptionResult key = TakeKeyOption(option, value, options);
    if (key.error) return key.error;
    if (key.taken) continue;
    if (option != "--ssid") return "unknown option '" + option + "'";
    options.ssid = value;
  }
  // Secrets given as '-' are read once all the options have parsed, so a mistyped option consumes
  // no input, and before the length check, which needs the real texts.
  if (auto error = ReadKeySecrets(options)) return error;
  if (auto error = CheckKeyOptionLengths(options)) return error;
  if (options.ssid) {
    if (auto problem = sitesurvey::HiddenSsidProblem(*options.ssid, resources::Language::English)) {
      return "--ssid: " + *problem;
    }
  }
  // WEP keys together with --eap count once: '--wep-key' with '--eap' gives 1 and passes. '--psk'
  // with '--leap-user' gives 2 and is refused, and so is '--shared' with '--eap' when there is no
  // WEP key.
  const int kinds = (options.HasPsk() ? 1 : 0) + ((options.HasWepKeys() || options.shared) ? 1 : 0) +
                    (options.HasLeap() ? 1 : 0) + (options.eap && !options.HasWepKeys() ? 1 : 0);
  if (kinds > 1) return "give one kind of security: --psk, --wep-key, --leap-user or --eap";
  return std::nullopt;
}

// The row the user means: by BSSID; else the strongest of that SSID; else,
// with --ssid, the strongest hidden network.
std::optional<Bytes> FindEntry(const std::vector<Bytes>& entries, const ConnectOptions& options) {
  // A target that reads as a MAC address is tried as a BSSID first, but it can still match an SSID
  // spelled that way when no entry has the address.
  const std::optional<platform::MacAddress> bssid = platform::ParseMacText(options.target);
  std::optional<Bytes> best;
  std::int32_t bestRssi = 0;
  const auto consider = [&](Bytes entry) {
    const scanlist::BssEntry decoded = scanlist::DecodeEntry(entry);
    // `!best` takes the first candidate whatever its strength, since bestRssi starts at 0 and
    // signal strengths are normally negative. The strict comparison keeps the earlier of two
    // equals: of -70, -55 and -55 the second entry wins.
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
  // Hidden networks are searched only with --ssid, so a mistyped name without it ends as not found
  // instead of picking a network at random.
  if (best || !options.ssid) return best;
  for (Bytes entry : entries) {
    const scanlist::BssEntry decoded = scanlist::DecodeEntry(entry);
    if (decoded.infrastructureMode == driver::kNetworkInfrastructure && scanlist::DeclaredSsid(entry).empty()) {
      consider(entry);
    }
  }
  return best;
}

}  // namespace

int RunConnectCommand(const Args& args) {
  if (WantsHelp(args)) {
    PrintUsage(stdout);
    return kExitOk;
  }
  if (args.empty()) return UsageError("missing the network's SSID or BSSID");
  ConnectOptions options;
  // The arguments are checked in full before a session is opened, so bad usage never reaches the
  // card.
  if (auto error = ParseOptions(args, options)) return UsageError(*error);

  std::string error;
  auto session = CliSession::Open(error);
  if (!session) return Refuse(error);
  if (!session->BringUpCard("connect")) return kExitFailed;
  if (!CardManager(*session).AllowsConfiguring("connect")) return kExitFailed;

  // The network is one of the scan, as on the page; a list a scan delivered
  // a moment ago serves when it holds the network.
  ScanListState state = ScanListState::kNew;
  // A fresh list that lacks the network leads to a real scan, not to a refusal. A missing entry
  // below therefore always follows a scan, and `state` then holds that scan's result, not the kNew
  // it starts with.
  if (!session->HasFreshScanList() || !FindEntry(scanlist::WalkBssList(session->card().bssListBuffer), options)) {
    if (!session->ScanForNetworks("connect", state)) return kExitFailed;
  }
  const std::vector<Bytes> entries = scanlist::WalkBssList(session->card().bssListBuffer);
  const std::optional<Bytes> entry = FindEntry(entries, options);
  if (!entry && (state == ScanListState::kEmpty || state == ScanListState::kRadioOff)) {
    return Refuse("no network '" + PrintableText(options.target) + "' in the scan: no networks found" +
                  (state == ScanListState::kRadioOff
                       ? std::string(" (the radio is off)")
                       : " within " + std::to_string(ScanWaitLimits::kLimit.count() / 1000) + " s"));
  }
  if (!entry) {
    // The hint about --ssid is given only when the scan holds a hidden network and no name was
    // given; otherwise it would not help.
    const bool hidden = std::any_of(entries.begin(), entries.end(), [](Bytes e) {
      return sitesurvey::IsHiddenNetwork(sitesurvey::NetworkOfEntry(e, resources::Language::English));
    });
    return Refuse("no network '" + PrintableText(options.target) + "' in the scan" +
                  (hidden && !options.ssid ? " (a hidden network is found with --ssid NAME)" : ""));
  }
  const SurveyNetwork network = sitesurvey::NetworkOfEntry(*entry, resources::Language::English);

  std::optional<driver::SsidRecord> entered;
  if (sitesurvey::IsHiddenNetwork(network)) {
    // A hidden network picked by its BSSID can get here without a name; one found through the
    // hidden search already has --ssid.
    if (!options.ssid) return Refuse(NetworkName(network) + " hides its SSID: name it with --ssid");
    entered = driver::SsidFromText(*options.ssid);
  } else if (options.ssid) {
    return Refuse(NetworkName(network) + " announces its SSID; --ssid is for hidden networks");
  }
  // SupplicantAvailable prints a note when the library is missing. A network that does not need
  // the supplicant asks quietly, so joining it brings no warning about WPA.
  const bool supplicant =
      sitesurvey::NeedsSupplicant(network) ? session->SupplicantAvailable() : session->supplicant().IsAvailable();
  if (sitesurvey::NeedsSupplicant(network) && !supplicant) {
    return Refuse(NetworkName(network) + " uses WPA, which needs the 802.1X supplicant");
  }
  std::optional<editor::SecurityDialogResult> answer;
  if (sitesurvey::NeedsSecurityDialog(network)) {
    const editor::SecurityEnvironment environment{supplicant, session->card().osVersionCode};
    answer.emplace();
    if (auto problem = AnswerSecurityDialog(
            network, options, environment, driver::ReadCcx2Control(session->registry(), session->card().adapterKeyPath),
            *answer)) {
      return Refuse(*problem);
    }
  } else if (options.HasSecurity()) {
    // Dropping the key silently would join an unencrypted network while the user expects a
    // protected one.
    return Refuse(NetworkName(network) + " is an open network; it takes no key");
  }

  sitesurvey::SurveyConnection connection =
      sitesurvey::BuildSurveyConnection(network, entered, answer ? &*answer : nullptr, supplicant);
  {
    // The block ends the lock before the long waits. CompleteActivation can take 15 s for the
    // queue and 10 s or more for the authentication, while another command waits only 5 s for the
    // lock and then goes on without it.
    const auto lock = session->LockActivations();
    shell::QueueSurveyCommands(session->queue())
        .Activate(std::make_unique<profiles::ConnectRequest>(std::move(connection.request)));
    session->activation().SetProfileActivated(false);
  }
  if (const int result = session->CompleteActivation("connect"); result != kExitOk) return result;

  driver::CardQueries queries(session->channel());
  // An unanswered question counts as no link yet, so the polling goes on for up to 10 s. The cause
  // is sorted out only afterwards: silence first, then a missing device, then a card that simply
  // reports no link.
  const bool linked = session->PollUntil([&] { return queries.Connected().value_or(false); }, kLinkLimit);
  if (!linked) {
    if (session->CardSilent()) {
      CliSession::ReportSilentCard("connect");
      return kExitFailed;
    }
    if (!session->channel().IsDevicePresent()) return Refuse("the card went away");
    return Refuse("the card reported no link to " + NetworkName(network) + " within " +
                  std::to_string(kLinkLimit.count() / 1000) + " s");
  }
  // Only connection.request was moved from, so targetSsid can still be read. The BSSID comes from
  // the card, which may have joined another access point than the chosen entry; that entry's
  // address is the fallback when the card gives none.
  const std::string joined = driver::SsidText(connection.targetSsid);
  std::printf("connected %s %s\n", PrintableText(joined).c_str(),
              platform::MacText(queries.Bssid().value_or(network.bssid)).c_str());
  return kExitOk;
}

}  // namespace tessaly::cli
