// tessalyctl profile edit: changes the given settings of a stored profile
// and stores it again through the editor's OK routine, so an edit is refused
// exactly where the editor would refuse it. Settings not given keep their
// stored values. A profile with secrets the protection key cannot reveal is
// not edited, and an edit never stores over a change it did not see.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_session.h"
#include "cli/cli_text.h"
#include "cli/commands.h"
#include "cli/profile_editing.h"
#include "editor/profile_rows.h"

namespace tessaly::cli {
namespace {

constexpr const char* kCommand = "profile edit";

// An edit that finds the profile changed under it loads it again and lays
// its options over what is stored now; one that loses this many times in a
// row gives up.
constexpr int kAttempts = 20;
constexpr std::chrono::milliseconds kMaxPause{40};

void PrintUsage(std::FILE* out) {
  std::fprintf(out,
               "Usage: tessalyctl profile edit NAME [OPTIONS]\n"
               "Changes the given settings of the stored profile NAME (any letter case); the\n"
               "others keep their stored values. The profile in force is not re-sent: run\n"
               "'tessalyctl profile activate NAME' for that. A profile whose stored keys or\n"
               "passwords cannot be revealed with the protection key is not edited. Edits of one\n"
               "profile at the same time each apply to what the other stored.\n"
               "%s"
               "Exit status: 0 stored, 1 refused (the reason on stderr), no such profile or no card,\n"
               "2 bad arguments.\n",
               kProfileOptionsUsage.c_str());
}

constexpr ProfileCommand kEdit{kCommand, &PrintUsage};

std::string StoredName(const profiles::ProfileStore& store, const std::string& name) {
  std::string stored;
  for (const std::string& listed : store.ListProfiles()) {
    if (editor::SameProfileName(listed, name)) stored = listed;
  }
  return stored;
}

// The values named cannot be revealed, so the edit would write empty ones
// in their place: refused before anything is changed.
int RefuseUnreadableSecrets(const CliSession& session, const std::string& name,
                            const std::vector<std::string>& values) {
  std::string list;
  for (const std::string& value : values) list += (list.empty() ? "" : ", ") + value;
  const std::string problem = ProtectionKeyProblem(session.protection().CheckKey(), session.protection().KeyFile());
  return kEdit.Refuse("the stored values " + list + " of profile '" + name +
                      "' cannot be revealed with the current protection key (" +
                      (problem.empty() ? std::string("they were stored with another key") : problem) +
                      "); nothing was stored, since storing the profile would replace them with empty values. Put "
                      "the right key back, or delete the profile and add it again with its keys and passwords.");
}

}  // namespace

int RunProfileEditCommand(const Args& args) {
  ProfileOptions options;
  if (auto done = ParseProfileCommand(kEdit, args, options)) return *done;

  std::string error;
  auto session = CliSession::Open(error);
  if (!session) return kEdit.Refuse(error);
  if (!session->BringUpCard(kCommand)) return kExitFailed;
  const profiles::ProfileStore store = session->Store();
  std::optional<OptionContext> context;  // asked once, when a profile is there to change

  // Load, change and store as one: the store takes the profile only while
  // it still holds what was loaded, checked in the transaction that writes
  // it; otherwise another command stored it meanwhile, and the edit starts
  // over from what that one stored.
  std::minstd_rand pauses(static_cast<std::minstd_rand::result_type>(::getpid()));
  std::size_t orphaned = 0;
  for (int attempt = 1;; ++attempt) {
    const std::string stored = StoredName(store, args[0]);
    profiles::StationProfile profile;
    profiles::LoadedProfile loaded;
    if (stored.empty() || !store.LoadProfile(stored, profile, &loaded))
      return kEdit.Refuse("no profile named '" + args[0] + "'");
    profile.name = stored;
    if (!loaded.unrevealableSecrets.empty())
      return RefuseUnreadableSecrets(*session, stored, loaded.unrevealableSecrets);
    if (!context) context = OptionContextOf(*session);
    if (auto problem = ApplyProfileOptions(options, *context, profile)) return kEdit.Refuse(*problem);

    editor::CommitMode mode{stored, false};
    mode.loadedValues = std::move(loaded.values);
    editor::CommitOutcome outcome = CommitProfile(*session, profile, mode);
    orphaned += outcome.save.orphanedSecrets;  // a key made by an attempt that lost is made once
    if (outcome.result == editor::CommitResult::kChangedMeanwhile) {
      if (attempt < kAttempts) {
        std::this_thread::sleep_for(std::chrono::milliseconds(pauses() % (kMaxPause.count() + 1)));
        continue;
      }
      outcome.message = "the profile '" + stored + "' was changed by others every time this edit was about to " +
                        "store it (" + std::to_string(kAttempts) + " tries); nothing was stored";
    }
    outcome.save.orphanedSecrets = orphaned;
    return ReportCommit(*session, profile, outcome, kCommand, "edited");
  }
}

}  // namespace tessaly::cli
