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

// The %s takes the option help that profile edit prints too, so both commands describe the options
// alike.
void PrintUsage(std::FILE* out) {
  std::fprintf(out,
               "Usage: tessalyctl profile add NAME [OPTIONS]\n"
               "Stores a new profile; what is not given keeps the value a new profile starts with\n"
               "(infrastructure, any network, Open, no encryption, automatic power settings).\n"
               "%s"
               "Exit status: 0 stored, 1 refused (the reason on stderr) or no card, 2 bad arguments.\n",
               kProfileOptionsUsage.c_str());
}

constexpr ProfileCommand kAdd{kCommand, &PrintUsage};

}  // namespace

// Arguments are checked before the session opens, so a usage error never reaches the card or the
// store.
int RunProfileAddCommand(const Args& args) {
  ProfileOptions options;
  if (auto done = ParseProfileCommand(kAdd, args, options)) return *done;
  // Without a network type given, 1 stands in, the infrastructure default, so --channel alone is
  // refused; only an explicit 0, ad hoc, lets it through.
  if (options.channel && options.networkType.value_or(1) != 0) {
    return kAdd.UsageError("--channel applies to ad hoc profiles (--adhoc) only");
  }

  std::string error;
  auto session = CliSession::Open(error);
  if (!session) return kAdd.Refuse(error);
  if (!session->BringUpCard(kCommand)) return kExitFailed;

  profiles::StationProfile profile;
  // Reads args[0] unchecked: ParseProfileCommand must already have ended the run if no name was
  // given.
  profile.name = args[0];
  // Tests the trimmed name, the same form handed to StoreProfile below.
  if (!IsPlainProfileName(profiles::TrimBlanks(profile.name))) {
    return kAdd.Refuse("a profile name may not hold a backslash or control characters");
  }
  // The options are laid over a freshly constructed profile, so whatever was not given keeps its
  // initial value.
  if (auto problem = ApplyProfileOptions(options, OptionContextOf(*session), profile)) return kAdd.Refuse(*problem);
  return StoreProfile(*session, profile, {profiles::TrimBlanks(profile.name), true}, kCommand, "added");
}

}  // namespace tessaly::cli
