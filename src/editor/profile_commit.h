#pragma once
// The profile editor's OK routine after the pages have handed over their
// values: the field limits, the profile checks in the editor's order, the
// rules for a new or renamed profile, and the save. The editor window and
// `tessalyctl profile add/edit` both store profiles through it, so the two
// refuse the same profiles with the same messages.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "profiles/profile_rules.h"
#include "profiles/profile_store.h"
#include "resources/string_table.h"

namespace tessaly::editor {

// The editor page that holds the field a failure is about.
enum class EditorPage : std::uint8_t { Unchanged, SystemConfiguration, Security };

enum class MessageIcon : std::uint8_t { Plain, Error };
// The key messages come in a plain box, every other one with the error icon.
MessageIcon CheckMessageIcon(profiles::ProfileCheck check);

enum class CommitResult : std::uint8_t {
  kStored,
  kTooLong,            // the name or SSID is over its limit
  kCheckFailed,        // a profile check (see `check`)
  kCancelled,          // "Create another profile?" answered Cancel
  kDuplicateName,      // another profile has this name
  kNotStored,          // the store refused; nothing was written (see `save`)
  kProfileGone,        // edit mode: the profile was deleted meanwhile; nothing was written
  kSecretsUnreadable,  // the stored profile holds secrets that could not be revealed
  kChangedMeanwhile,   // the stored profile is no longer as it was loaded
};

struct CommitOutcome {
  CommitResult result = CommitResult::kNotStored;
  profiles::ProfileCheck check = profiles::ProfileCheck::Ok;
  EditorPage page = EditorPage::Unchanged;  // the page to show after a failure
  std::string message;                      // empty when nothing is shown
  MessageIcon icon = MessageIcon::Error;
  profiles::SaveOutcome save;

  bool stored() const { return result == CommitResult::kStored; }
};

// How the profile came to the editor.
struct CommitMode {
  CommitMode() = default;
  CommitMode(std::string startName, bool addMode) : startName(std::move(startName)), addMode(addMode) {}

  std::string startName;  // the name the editor started with
  bool addMode = false;
  // Edit: the stored secrets that could not be revealed when the profile was
  // loaded (LoadedProfile::unrevealableSecrets). The editor holds empty
  // values in their place, which must never replace them: while there are
  // any, the commit refuses before anything else.
  std::vector<std::string> unreadableSecrets;
  // Edit under the start name: the values the profile was loaded from. When
  // given, the profile is stored only while it is still exactly as loaded, so
  // an edit never undoes a change stored meanwhile (kChangedMeanwhile).
  std::optional<std::vector<platform::RegValue>> loadedValues;
};

class ProfileCommitter {
 public:
  // Asked, in edit mode, before a profile is stored under a new name.
  using ConfirmNewName = std::function<bool(const std::string& question)>;

  ProfileCommitter(const profiles::ProfileStore& store, resources::Language language)
      : store_(store), language_(language) {}

  // Checks and stores `profile` (its name is trimmed first). Nothing is
  // written unless the result is kStored.
  CommitOutcome Commit(profiles::StationProfile& profile, const CommitMode& mode, const ConfirmNewName& confirm) const;

  // The text of a failed profile check.

 private:
  CommitOutcome Fail(CommitResult result, EditorPage page, std::string message, MessageIcon icon) const;

  const profiles::ProfileStore& store_;
  resources::Language language_;
};

// Why a profile whose stored secrets `valueNames` cannot be revealed is not
// edited, naming them, in `language`.
std::string UnreadableSecretsText(const std::string& profileName, const std::vector<std::string>& valueNames,
                                  resources::Language language);

// "Please enter no more than N characters." in `language`.
std::string TooManyCharactersText(std::size_t limit, resources::Language language);
// The same for a field that counts UTF-8 bytes (an SSID).
std::string TooManyBytesText(std::size_t limit, resources::Language language);
// Edit of a profile that no longer exists.
std::string ProfileGoneText(std::string_view name, resources::Language language);

}  // namespace tessaly::editor
