// tessalyctl profile list | show | delete | activate (add lives in its own
// file): the stored profiles below the card's adapter key.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "cli/card_manager.h"
#include "cli/cli_session.h"
#include "cli/cli_text.h"
#include "cli/commands.h"
#include "cli/output_format.h"
#include "editor/profile_rows.h"
#include "platform/stored_number.h"
#include "profiles/profile_store.h"
#include "resources/string_table.h"

namespace tessaly::cli {
namespace {

namespace str = resources::str;
constexpr resources::Language kEnglish = resources::Language::English;

void PrintUsage() {
  std::printf(
      "Usage: tessalyctl profile list [--json] [--fields F,...]\n"
      "       tessalyctl profile show NAME [--json]\n"
      "       tessalyctl profile add NAME [OPTIONS]   (tessalyctl profile add --help)\n"
      "       tessalyctl profile edit NAME [OPTIONS]  (tessalyctl profile edit --help)\n"
      "       tessalyctl profile delete NAME\n"
      "       tessalyctl profile activate NAME\n"
      "  list      one line per profile, tab-separated: name, ssid, channel,\n"
      "            authentication, encryption, network-type, and active ('active' for the\n"
      "            profile in force)\n"
      "  show      every stored value as 'Name: value'; secrets show as ********\n"
      "  delete    removes the profile (the configuration in force stays as it is)\n"
      "  activate  makes the profile the configuration in force and sends it to the\n"
      "            card; waits for the network's answer when it authenticates\n"
      "  --fields F,...  only these fields of list, in this order (on a terminal a header\n"
      "            row names them)\n"
      "  --json    list: a JSON array, one object per profile (channel null when\n"
      "            automatic, active true or false); show: one JSON object, secrets\n"
      "            still ********\n"
      "Names compare without regard to case.\n"
      "Exit status: 0 ok, 1 failed, no such profile, no card or no system root,\n"
      "2 bad arguments.\n");
}

constexpr Column kListColumns[] = {{"name"},       {"ssid"},         {"channel"}, {"authentication"},
                                   {"encryption"}, {"network-type"}, {"active"}};

// The stored spelling of a profile name given in any letter case.
std::optional<std::string> StoredName(const profiles::ProfileStore& store, std::string_view name) {
  for (const std::string& stored : store.ListProfiles()) {
    if (editor::SameProfileName(stored, name)) return stored;
  }
  return std::nullopt;
}

bool IsSecretValue(std::string_view name) {
  const profiles::ProfileField* field = profiles::FindProfileField(name);
  return field && field->IsSecret();
}

// A number the profile keeps as text, for JSON; nothing for a text value or
// a damaged number, which show as stored.
std::optional<std::int64_t> StoredNumber(std::string_view name, std::string_view text) {
  const profiles::ProfileField* field = profiles::FindProfileField(name);
  if (!field || field->kind != profiles::ValueKind::Number) return std::nullopt;
  return platform::StrictNumber(text);
}

// Row texts as the profile list shows them when it fills from the store: the
// 802.1X mark only while the supplicant is available.
std::string AuthenticationText(const profiles::StationProfile& p, bool supplicantAvailable) {
  constexpr auto kEnglish = resources::Language::English;
  std::string text = editor::AuthenticationKindText(p.authenType, p.leapEnabled != 0, kEnglish);
  const bool marked = p.use8021x != 0 && supplicantAvailable;
  const std::string mark =
      editor::Dot1xMarkText(p.authenType, marked ? editor::Dot1xMark::StringText : editor::Dot1xMark::None, kEnglish);
  if (!mark.empty()) text += " " + mark;
  return text;
}

int List(CliSession& session, Table& table) {
  const profiles::ProfileStore store = session.Store();
  const std::string current = store.ReadCurrentProfile();
  // Only a profile that would carry the 802.1X mark asks whether the
  // supplicant is available (bringing it up once): a list without one never
  // loads its library.
  auto markable = [&session](const profiles::StationProfile& profile) {
    if (profile.use8021x == 0) return false;
    session.BringUpSupplicant();
    return session.supplicant().IsAvailable();
  };
  for (const std::string& name : store.ListProfiles()) {
    profiles::StationProfile profile;
    // The list shows no secret: none is revealed.
    if (!store.LoadProfileWithoutSecrets(name, profile)) continue;
    const bool automatic = profile.networkType == 1;
    const Cell channel =
        automatic ? Cell(MessageText(str::kAuto), nullptr) : Cell(std::to_string(profile.channel), profile.channel);
    const bool active = editor::SameProfileName(name, current);
    table.AddRow({name, profile.ssid, channel, AuthenticationText(profile, markable(profile)),
                  editor::EncryptionText(profile.encryption, kEnglish),
                  editor::NetworkTypeText(profile.networkType, kEnglish), Cell(active ? "active" : "", active)});
  }
  PrintRendered(table.Render(StdoutIsTerminal()));
  return kExitOk;
}

int Show(CliSession& session, const std::string& name, OutputFormat format) {
  const profiles::ProfileStore store = session.Store();
  const auto stored = StoredName(store, name);
  const auto path = stored ? store.ProfileKeyPath(*stored) : std::nullopt;
  const auto values = path ? session.registry().Values(platform::RegRoot::LocalMachine, *path) : std::nullopt;
  if (!values) {
    std::fprintf(stderr, "tessalyctl profile show: no profile named '%s'\n", PrintableText(name).c_str());
    return kExitFailed;
  }
  Record record(format);
  record.Add("Name", *stored);
  for (const platform::RegValue& value : *values) {
    if (IsSecretValue(value.name)) {
      // Revealed only to tell a set secret from an empty one.
      const auto secret = store.RevealSecret(value);
      record.Add(value.name, std::string(secret && !secret->empty() ? "********" : ""));
    } else if (value.type == platform::RegType::Dword) {
      const std::uint32_t number = value.AsDword().value_or(0);
      record.Add(value.name, Cell(std::to_string(number), number));
    } else if (value.type == platform::RegType::Sz) {
      const std::string text = value.AsText();
      const auto number = StoredNumber(value.name, text);
      record.Add(value.name, number ? Cell(text, *number) : Cell(text));
    } else {
      record.Add(value.name, "(" + std::to_string(value.data.size()) + " bytes)");
    }
  }
  PrintRendered(record.Render());
  return kExitOk;
}

int Delete(CliSession& session, const std::string& name) {
  const profiles::ProfileStore store = session.Store();
  const auto stored = StoredName(store, name);
  if (!stored) {
    std::fprintf(stderr, "tessalyctl profile delete: no profile named '%s'\n", name.c_str());
    return kExitFailed;
  }
  if (!store.DeleteProfile(*stored)) {
    std::fprintf(stderr, "tessalyctl profile delete: could not delete '%s'\n", stored->c_str());
    return kExitFailed;
  }
  std::printf("deleted %s\n", stored->c_str());
  return kExitOk;
}

// The profile list's Activate: the name becomes "CurProfile", the profile's
// values are copied over the configuration in force (all or nothing), and
// that configuration is sent to the card without the adapter-wide settings.
int Activate(CliSession& session, const std::string& name) {
  if (!CardManager(session).AllowsConfiguring("profile activate")) return kExitFailed;
  const profiles::ProfileStore store = session.Store();
  const auto stored = StoredName(store, name);
  const auto path = stored ? store.ProfileKeyPath(*stored) : std::nullopt;
  if (!path) {
    std::fprintf(stderr, "tessalyctl profile activate: no profile named '%s'\n", name.c_str());
    return kExitFailed;
  }
  // Checked before anything changes: the configuration in force stays as it was.
  if (store.UnrevealableSecrets(*path) > 0) {
    ReportUnrevealableSecrets("profile activate", "profile '" + *stored + "'", session.protection());
    return kExitFailed;
  }
  {
    const auto lock = session.LockActivations();
    if (!store.WriteCurrentProfile(*stored) || !store.CopyValues(*path, store.AdapterKeyPath())) {
      std::fprintf(stderr, "tessalyctl profile activate: could not make '%s' the configuration in force\n",
                   stored->c_str());
      return kExitFailed;
    }
    session.activation().SetProfileActivated(true);
    if (session.activation().ApplyAdapterConfiguration(false) == profiles::ActivationResult::kSecretsUnrevealable) {
      ReportUnrevealableSecrets("profile activate", "profile '" + *stored + "'", session.protection());
      return kExitFailed;
    }
  }
  const int result = session.CompleteActivation("profile activate");
  if (result == kExitOk) std::printf("activated %s\n", stored->c_str());
  return result;
}

}  // namespace

int RunProfileCommand(const Args& args) {
  if (WantsHelp(args)) {
    PrintUsage();
    return kExitOk;
  }
  if (args.empty()) return ReportUsageError("profile", "missing sub-command");
  const std::string action = args[0];
  if (action == "add") return RunProfileAddCommand(Args(args.begin() + 1, args.end()));
  if (action == "edit") return RunProfileEditCommand(Args(args.begin() + 1, args.end()));

  const bool takesName = action == "show" || action == "delete" || action == "activate";
  if (action != "list" && !takesName) {
    return ReportUsageError("profile", "unknown sub-command '" + PrintableText(action) + "'");
  }
  const std::string command = "profile " + action;
  if (SubcommandWantsHelp(args)) {
    PrintUsage();
    return kExitOk;
  }
  Args rest(args.begin() + 1, args.end());
  OutputOptions output;
  if (action == "list" || action == "show") {
    const OutputShape shape = action == "list" ? OutputShape::kListing : OutputShape::kRecord;
    if (auto error = TakeOutputOptions(rest, shape, output)) return ReportUsageError(command, *error);
  }
  if (action == "list" && !rest.empty())
    return ReportUsageError(command, "takes no arguments other than --json and --fields");
  if (takesName && rest.size() != 1) return ReportUsageError(command, "takes one profile NAME");
  Table table(kListColumns, output);
  if (table.problem()) return ReportUsageError(command, *table.problem());

  // Listing and showing only read what is there.
  const bool reads = action == "list" || action == "show";
  std::string error;
  auto session = CliSession::Open(error, reads ? CliSession::RootUse::kReadOnly : CliSession::RootUse::kReadWrite);
  if (!session) {
    std::fprintf(stderr, "tessalyctl %s: %s\n", command.c_str(), error.c_str());
    return kExitFailed;
  }
  // Only an activation hands the supplicant anything; the list may show its
  // 802.1X mark and brings it up for that alone.
  const auto supplicantUse =
      action == "activate" ? CliSession::SupplicantUse::kNeeded : CliSession::SupplicantUse::kNotNeeded;
  if (!session->BringUpCard(command.c_str(), supplicantUse)) return kExitFailed;
  if (action == "list") return List(*session, table);
  if (action == "show") return Show(*session, rest[0], output.format);
  if (action == "delete") return Delete(*session, rest[0]);
  return Activate(*session, rest[0]);
}

}  // namespace tessaly::cli
