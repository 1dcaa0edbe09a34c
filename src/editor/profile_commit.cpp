/*
 * Takes an edited profile through a fixed series of checks and, if none objects, into the store.
 * Commit stops at the first obstacle and has Fail pack the result, the editor page to turn to, the
 * message and its icon. Checks on the editor's own state and the field lengths come before the
 * profile rules, and the user is asked about a new name only once those have passed. The store is
 * written in a single call near the end, whose own refusals are turned into the same kind of
 * outcome. The text helpers put values into the placeholders of localized messages.
 */
#include "editor/profile_commit.h"

#include "editor/profile_rows.h"
#include "editor/sys_config.h"
#include "resources/dialog_texts.h"

namespace tessaly::editor {

namespace {

using profiles::ProfileCheck;

// Leap has no page of its own here and, like Ok, leaves the editor on the page it is on.
EditorPage PageOf(ProfileCheck check) {
  switch (check) {
    case ProfileCheck::Name:
    case ProfileCheck::Ssid:
      return EditorPage::SystemConfiguration;
    case ProfileCheck::Dot1x:
    case ProfileCheck::PreSharedKey:
    case ProfileCheck::WepKeys:
      return EditorPage::Security;
    case ProfileCheck::Leap:
    case ProfileCheck::Ok:
      break;
  }
  return EditorPage::Unchanged;
}

}  // namespace

MessageIcon CheckMessageIcon(ProfileCheck check) {
  return check == ProfileCheck::PreSharedKey || check == ProfileCheck::WepKeys ? MessageIcon::Plain
                                                                               : MessageIcon::Error;
}

namespace {

// Only the first "%1" is replaced, and a translation without one is returned unchanged. With a
// limit of 32, "at most %1" becomes "at most 32".
std::string LimitText(resources::FixedMessage message, std::size_t limit, resources::Language language) {
  std::string text = resources::FixedMessageText(message, language);
  if (const std::size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, std::to_string(limit));
  return text;
}

}  // namespace

std::string TooManyCharactersText(std::size_t limit, resources::Language language) {
  return LimitText(resources::FixedMessage::TooManyCharacters, limit, language);
}

std::string TooManyBytesText(std::size_t limit, resources::Language language) {
  return LimitText(resources::FixedMessage::TooManyBytes, limit, language);
}

std::string ProfileGoneText(std::string_view name, resources::Language language) {
  std::string text = resources::FixedMessageText(resources::FixedMessage::ProfileGone, language);
  if (const std::size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, name);
  return text;
}

std::string UnreadableSecretsText(const std::string& profileName, const std::vector<std::string>& valueNames,
                                  resources::Language language) {
  std::string names;
  // The separator goes before each name but the first, so two names a and b give "a, b".
  for (const std::string& name : valueNames) names += (names.empty() ? "" : ", ") + name;
  std::string text = resources::FixedMessageText(resources::FixedMessage::ProfileSecretsUnreadable, language);
  // The name goes in last, so that a "%2" inside it stays as it is.
  if (const std::size_t at = text.find("%2"); at != std::string::npos) text.replace(at, 2, names);
  if (const std::size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, profileName);
  return text;
}

CommitOutcome ProfileCommitter::Fail(CommitResult result, EditorPage page, std::string message,
                                     MessageIcon icon) const {
  CommitOutcome outcome;
  outcome.result = result;
  outcome.page = page;
  outcome.message = std::move(message);
  outcome.icon = icon;
  return outcome;
}

CommitOutcome ProfileCommitter::Commit(profiles::StationProfile& profile, const CommitMode& mode,
                                       const ConfirmNewName& confirm) const {
  // An edit saved over a profile deleted meanwhile would bring it back with
  // whatever the editor held (a blank one joins any network).
  if (!mode.addMode &&
      store_.ProfileExists(profiles::TrimBlanks(mode.startName)) == profiles::ProfilePresence::Absent) {
    // Only a definite Absent ends the edit here. When the store cannot tell, the commit goes on
    // and leaves the decision to the save.
    return Fail(CommitResult::kProfileGone, EditorPage::Unchanged, ProfileGoneText(mode.startName, language_),
                MessageIcon::Error);
  }
  // Refused before anything is written, since saving would replace stored secrets that the editor
  // could not read and so cannot show.
  if (!mode.unreadableSecrets.empty()) {
    return Fail(CommitResult::kSecretsUnreadable, EditorPage::Security,
                UnreadableSecretsText(mode.startName, mode.unreadableSecrets, language_), MessageIcon::Error);
  }
  // What the fields take at all: the name counts characters, the SSID bytes.
  if (editor::Utf8Characters(profile.name) > editor::kMaxNameCharacters) {
    return Fail(CommitResult::kTooLong, EditorPage::SystemConfiguration,
                TooManyCharactersText(editor::kMaxNameCharacters, language_), MessageIcon::Plain);
  }
  if (profile.ssid.size() > editor::kMaxSsidBytes) {
    return Fail(CommitResult::kTooLong, EditorPage::SystemConfiguration,
                TooManyBytesText(editor::kMaxSsidBytes, language_), MessageIcon::Plain);
  }
  // Trimmed before the rules, the name comparison and the save, so that all three see the same
  // name. The caller's profile keeps the trimmed name even if the commit fails later.
  profile.name = profiles::TrimBlanks(profile.name);
  if (const profiles::CheckResult check = profiles::CheckProfile(profile); !check.ok()) {
    CommitOutcome outcome = Fail(CommitResult::kCheckFailed, PageOf(check.check),
                                 profiles::CheckMessageText(check, language_), CheckMessageIcon(check.check));
    outcome.check = check.check;
    return outcome;
  }

  profiles::SaveMode saveMode = profiles::SaveMode::kOverwrite;
  // An edit under its old name skips this block and overwrites. Adding, or editing under a
  // different name, creates a profile, so the name has to be free.
  if (mode.addMode || !SameProfileName(profile.name, mode.startName)) {
    // Only a renamed edit asks; add mode goes straight to the duplicate check. A missing confirm
    // callback counts as a no, and the cancelled outcome carries no message.
    if (!mode.addMode &&
        !(confirm && confirm(resources::LoadString(resources::str::kCreateAnotherProfile, language_)))) {
      return Fail(CommitResult::kCancelled, EditorPage::SystemConfiguration, {}, MessageIcon::Error);
    }
    // A store that cannot be asked does not stop the save; the save itself
    // then refuses to take over a profile of that name.
    if (store_.ProfileExists(profile.name) == profiles::ProfilePresence::Exists) {
      return Fail(CommitResult::kDuplicateName, EditorPage::SystemConfiguration,
                  resources::LoadString(resources::str::kDuplicateProfileName, language_), MessageIcon::Error);
    }
    // Makes the store itself refuse a taken name, which also covers a profile that appears after
    // the check above.
    saveMode = profiles::SaveMode::kCreateNew;
  }

  CommitOutcome outcome;
  // The values loaded at the start are handed over only when the same profile is overwritten,
  // letting the store notice a change made since. A new profile has nothing to compare with, so it
  // passes null.
  const bool sameProfile = saveMode == profiles::SaveMode::kOverwrite && mode.loadedValues;
  outcome.save = store_.SaveProfile(profile, saveMode, sameProfile ? &*mode.loadedValues : nullptr);
  if (outcome.save.result == profiles::SaveResult::kNameTaken) {
    outcome = Fail(CommitResult::kDuplicateName, EditorPage::SystemConfiguration,
                   resources::LoadString(resources::str::kDuplicateProfileName, language_), MessageIcon::Error);
    return outcome;
  }
  if (outcome.save.result == profiles::SaveResult::kChangedMeanwhile) {
    // Fail builds a fresh outcome, so the store's answer is set aside and put back for the caller.
    const profiles::SaveOutcome save = outcome.save;
    outcome = Fail(CommitResult::kChangedMeanwhile, EditorPage::Unchanged,
                   resources::FixedMessageText(resources::FixedMessage::ProfileChangedMeanwhile, language_),
                   MessageIcon::Error);
    outcome.save = save;
    return outcome;
  }
  // Catches the remaining save failures; the two with messages of their own have to be tested
  // before it.
  if (!outcome.save.ok()) {
    const profiles::SaveOutcome save = outcome.save;
    outcome =
        Fail(CommitResult::kNotStored, EditorPage::Unchanged,
             resources::FixedMessageText(resources::FixedMessage::ProfileNotStored, language_), MessageIcon::Error);
    outcome.save = save;
    return outcome;
  }
  outcome.result = CommitResult::kStored;
  outcome.message.clear();
  return outcome;
}

}  // namespace tessaly::editor
