/*
 * Carries a profile command from its arguments to a stored profile and an exit code.
 * ParseProfileCommand fills the options, OptionContextOf gathers from the session what they are
 * checked against, and StoreProfile commits the finished profile and reports the outcome.
 * Committing and reporting are also separate functions, so a caller can look at an outcome and
 * commit again before anything is printed. Results go to stdout, while refusals and warnings go to
 * stderr.
 */
#include "cli/profile_editing.h"

#include <algorithm>

#include "cli/cli_text.h"
#include "driver/ccx2_control.h"
#include "driver/channel_plan.h"

namespace tessaly::cli {

// Starting from a std::string makes every + below a string concatenation, whatever text type the
// shared help parts have. The ranges and words listed here are checked separately in
// ParseProfileOptions, so a change there must be repeated here.
const std::string kProfileOptionsUsage =
    std::string(
        "  --ssid S                 network name (at most 32 bytes; required for ad hoc)\n"
        "  --adhoc | --infrastructure   network type\n"
        "  --channel N              ad hoc channel (default: the first allowed one)\n"
        "  --auth A                 open | shared | leap | wpa | wpa-psk | wpa-none | wpa2 | wpa2-psk\n"
        "  --encryption E           none | wep (open, shared, leap), tkip | aes (WPA kinds)\n") +
    kKeyOptionsHelp +
    "  --client-cert HEX|off    client certificate by its SHA-1 thumbprint\n"
    "  --server-cert HEX|any|off   validate the server against this authority (any: any trusted one)\n"
    "  --server-name NAME --name-rule exact|domain --intermediate on|off\n"
    "                           the server name the certificate must carry, and how it is matched\n"
    "  --power cam|psm          constantly awake, or power saving (infrastructure)\n"
    "  --cam-on-ac on|off       stay awake on mains power\n"
    "  --preamble auto|long     preamble (ad hoc; infrastructure always uses auto)\n"
    "  --tx-power auto|100|75|50|25|10|lowest   transmit power\n"
    "  --rts N|off              RTS threshold 0-2347\n"
    "  --frag N|off             fragmentation threshold 256-2346\n" +
    kSecretsFromInputHelp;

// Reads the session's card state, so the card's region, wireless mode and OS version must be
// filled in before the call. The network type is not known here; ApplyProfileOptions sets
// security.infrastructure on its own copy.
OptionContext OptionContextOf(CliSession& session) {
  const driver::CardState& card = session.card();
  OptionContext context;
  context.allowedChannels = driver::AllowedChannels(static_cast<std::uint32_t>(card.regionCode),
                                                    static_cast<std::uint32_t>(card.currentWirelessMode));
  context.security.supplicantAvailable = session.SupplicantAvailable();  // notes a missing library once
  context.security.osVersionCode = card.osVersionCode;
  // A control value that cannot be read counts as 0 and is unpacked like a stored one, so a
  // missing entry does not stop the command.
  const std::uint32_t ccx2Control = driver::ReadCcx2Control(session.registry(), card.adapterKeyPath).value_or(0);
  context.security.ccxEnabled = driver::UnpackCcx2Control(ccx2Control).ccx;
  return context;
}

int ProfileCommand::UsageError(const std::string& what) const {
  return ReportUsageError(name, what);
}

// Uses only the name and never printUsage, which lets ReportCommit build a ProfileCommand with a
// null usage function.
int ProfileCommand::Refuse(const std::string& message) const {
  std::fprintf(stderr, "tessalyctl %s: %s\n", name, message.c_str());
  return kExitFailed;
}

// Callers must test whether the result holds a value, not whether it is zero: --help returns
// kExitOk, which ends the command just as an error does.
std::optional<int> ParseProfileCommand(const ProfileCommand& command, const Args& args, ProfileOptions& options) {
  if (WantsHelp(args)) {
    command.printUsage(stdout);
    return kExitOk;
  }
  // This check also protects the args.begin() + 1 below, which needs at least one argument. The
  // first argument is skipped as NAME and is not examined here.
  if (args.empty()) return command.UsageError("missing profile NAME");
  if (auto error = ParseProfileOptions(Args(args.begin() + 1, args.end()), options)) {
    return command.UsageError(*error);
  }
  // Secrets are read only after every option has parsed, so a mistyped option is reported without
  // waiting on standard input.
  if (auto error = ReadKeySecrets(options)) return command.UsageError(*error);
  return std::nullopt;
}

// The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there,
// compare below 0x20 and be refused. An empty name contains no refused character and gives true.
bool IsPlainProfileName(const std::string& name) {
  return std::none_of(name.begin(), name.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '\\'; });
}

editor::CommitOutcome CommitProfile(CliSession& session, profiles::StationProfile& profile,
                                    const editor::CommitMode& mode) {
  const profiles::ProfileStore store = session.Store();
  const editor::ProfileCommitter committer(store, resources::Language::English);
  // A command line renames nothing, so there is nothing to confirm.
  return committer.Commit(profile, mode, {});
}

int StoreProfile(CliSession& session, profiles::StationProfile& profile, const editor::CommitMode& mode,
                 const char* command, const char* verb) {
  const editor::CommitOutcome outcome = CommitProfile(session, profile, mode);
  return ReportCommit(session, profile, outcome, command, verb);
}

int ReportCommit(CliSession& session, const profiles::StationProfile& profile, const editor::CommitOutcome& outcome,
                 const char* command, const char* verb) {
  const std::string& name = profile.name;
  // Checked before the result, so the warning appears whether or not the profile itself was
  // stored.
  if (outcome.save.orphanedSecrets > 0) {
    std::fprintf(stderr,
                 "tessalyctl %s: warning: a new protection key was created while %zu protected values "
                 "exist; they can no longer be revealed\n",
                 command, outcome.save.orphanedSecrets);
  }
  if (outcome.stored()) {
    std::printf("%s %s\n", verb, name.c_str());
    return kExitOk;
  }
  // The committer's own message is used for every refusal except kNotStored, where the text is
  // built here from the save result and, for a protection failure, the key status.
  std::string message = outcome.message;
  if (outcome.result == editor::CommitResult::kNotStored) {
    message = "could not store the profile '" + name + "'";
    if (outcome.save.result == profiles::SaveResult::kProtectionUnavailable) {
      message += ": its secrets cannot be protected: " +
                 ProtectionKeyProblem(outcome.save.keyStatus, session.protection().KeyFile()) + "; nothing was stored";
    }
  }
  return ProfileCommand{command, nullptr}.Refuse(message);
}

}  // namespace tessaly::cli
