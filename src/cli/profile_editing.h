#pragma once
// What tessalyctl profile add and profile edit share: the options' usage
// text, the context the options are checked against, and storing a profile
// through the editor's OK routine with its messages.
#include <cstdio>
#include <optional>
#include <string>

#include "cli/cli_session.h"
#include "cli/profile_options.h"
#include "editor/profile_commit.h"

namespace tessaly::cli {

// The options both commands take, for their usage texts.
extern const std::string kProfileOptionsUsage;

// One of the two commands: its name ("profile add") and its usage text.
struct ProfileCommand {
  const char* name;
  void (*printUsage)(std::FILE* out);

  // Prints the problem and the usage on stderr; the exit code.
  int UsageError(const std::string& what) const;
  // Prints why the command refused on stderr; the exit code.
  int Refuse(const std::string& message) const;
};

// Handles --help, NAME and the options (secrets given as "-" read from
// standard input): an exit code when the command ends here, nothing when
// it goes on.
std::optional<int> ParseProfileCommand(const ProfileCommand& command, const Args& args, ProfileOptions& options);

// The card's channel plan and what the security lists offer on it.
OptionContext OptionContextOf(CliSession& session);

// A name the store can hold: no backslash, no control characters.
bool IsPlainProfileName(const std::string& name);

// Stores `profile` with the editor's rules (the editor's OK routine); the
// outcome, for a caller that may try again.
editor::CommitOutcome CommitProfile(CliSession& session, profiles::StationProfile& profile,
                                    const editor::CommitMode& mode);

// Reports a commit: prints "<verb> NAME" on success and the reason on stderr
// (prefixed with `command`) otherwise. The exit code.
int ReportCommit(CliSession& session, const profiles::StationProfile& profile, const editor::CommitOutcome& outcome,
                 const char* command, const char* verb);

// Both of the above.
int StoreProfile(CliSession& session, profiles::StationProfile& profile, const editor::CommitMode& mode,
                 const char* command, const char* verb);

}  // namespace tessaly::cli
