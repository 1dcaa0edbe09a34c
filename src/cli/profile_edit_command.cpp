// tessalyctl profile edit: changes the given settings of a stored profile
// and stores it again through the editor's OK routine, so an edit is refused
// exactly where the editor would refuse it. Settings not given keep their
// stored values.
#include <cstdio>
#include <string>

#include "cli/cli_session.h"
#include "cli/cli_text.h"
#include "cli/commands.h"
#include "cli/profile_editing.h"
#include "editor/profile_rows.h"

namespace tessaly::cli {
namespace {

constexpr const char* kCommand = "profile edit";

void PrintUsage(std::FILE* out) {
  std::fprintf(out,
               "Usage: tessalyctl profile edit NAME [OPTIONS]\n"
               "Changes the given settings of the stored profile NAME (any letter case); the\n"
               "others keep their stored values. The profile in force is not re-sent: run\n"
               "'tessalyctl profile activate NAME' for that.\n"
               "%s"
               "Exit status: 0 stored, 1 refused (the reason on stderr), no such profile or no card,\n"
               "2 bad arguments.\n",
               kProfileOptionsUsage.c_str());
}

constexpr ProfileCommand kEdit{kCommand, &PrintUsage};

}  // namespace

int RunProfileEditCommand(const Args& args) {
  editor::ProfileOptions options;
  if (auto done = ParseProfileCommand(kEdit, args, options)) return *done;

  std::string error;
  auto session = CliSession::Open(error);
  if (!session) return kEdit.Refuse(error);
  if (!session->BringUpCard(kCommand)) return kExitFailed;
  const profiles::ProfileStore store = session->Store();

  std::string stored;
  for (const std::string& name : store.ListProfiles()) {
    if (editor::SameProfileName(name, args[0])) stored = name;
  }
  profiles::StationProfile profile;
  if (stored.empty() || !store.LoadProfile(stored, profile)) return kEdit.Refuse("no profile named '" + args[0] + "'");
  profile.name = stored;
  if (auto problem = editor::ApplyProfileOptions(options, OptionContextOf(*session), profile))
    return kEdit.Refuse(*problem);
  return StoreProfile(*session, profile, {stored, false}, kCommand, "edited");
}

}  // namespace tessaly::cli
