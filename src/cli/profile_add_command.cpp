// tessalyctl profile add: a new profile with the profile editor's starting
// values for everything not given, checked and stored by the editor's OK
// routine, and refused with the editor's messages.
#include <cstdio>
#include <string>

#include "cli/cli_session.h"
#include "cli/cli_text.h"
#include "cli/commands.h"
#include "cli/profile_editing.h"
#include "profiles/profile_rules.h"

namespace tessaly::cli {
namespace {

constexpr const char* kCommand = "profile add";

void PrintUsage(std::FILE* out) {
  std::fprintf(out,
               "Usage: tessalyctl profile add NAME [OPTIONS]\n"
               "Stores a new profile; what is not given keeps the value a new profile starts with\n"
               "(infrastructure, any network, Open, no encryption, automatic power settings).\n"
               "%s"
               "Exit status: 0 stored, 1 refused (the reason on stderr) or no card, 2 bad arguments.\n",
               kProfileOptionsUsage);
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

}  // namespace

int RunProfileAddCommand(const Args& args) {
  if (WantsHelp(args)) {
    PrintUsage(stdout);
    return kExitOk;
  }
  if (args.empty()) return UsageError("missing profile NAME");
  editor::ProfileOptions options;
  if (auto error = editor::ParseProfileOptions(Args(args.begin() + 1, args.end()), options)) return UsageError(*error);
  if (!ReadSecretsFromInput(options)) return UsageError("a secret given as '-' needs a line on standard input");
  if (options.channel && options.networkType.value_or(1) != 0) {
    return UsageError("--channel applies to ad hoc profiles (--adhoc) only");
  }

  std::string error;
  auto session = CliSession::Open(error);
  if (!session) return Refuse(error);
  if (!session->BringUpCard(kCommand)) return kExitFailed;

  profiles::StationProfile profile;
  profile.name = args[0];
  if (!IsPlainProfileName(profiles::TrimBlanks(profile.name))) {
    return Refuse("a profile name may not hold a backslash or control characters");
  }
  if (auto problem = editor::ApplyProfileOptions(options, OptionContextOf(*session), profile)) return Refuse(*problem);
  return StoreProfile(*session, profile, {profiles::TrimBlanks(profile.name), true}, kCommand, "added");
}

}  // namespace tessaly::cli
