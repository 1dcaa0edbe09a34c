#pragma once
// What tessalyctl profile add and profile edit share: the options' usage
// text, the context the options are checked against, and storing a profile
// through the editor's OK routine with its messages.
#include <cstdio>
#include <string>

#include "cli/cli_session.h"
#include "editor/profile_commit.h"
#include "editor/profile_options.h"

namespace tessaly::cli {

// The options both commands take, for their usage texts.
extern const char* const kProfileOptionsUsage;

// The card's channel plan and what the security lists offer on it.
editor::OptionContext OptionContextOf(CliSession& session);

// Reads every secret given as "-" from standard input; false when a line is missing.
bool ReadSecretsFromInput(editor::ProfileOptions& options);

// A name the store can hold: no backslash, no control characters.
bool IsPlainProfileName(const std::string& name);

// Stores `profile` with the editor's rules; prints "<verb> NAME" on success
// and the reason on stderr (prefixed with `command`) otherwise. The exit code.
int StoreProfile(CliSession& session, profiles::StationProfile& profile, const editor::CommitMode& mode,
                 const char* command, const char* verb);

}  // namespace tessaly::cli
