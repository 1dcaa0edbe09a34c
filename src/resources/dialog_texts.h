#pragma once
// Texts that dialogs carry in their templates rather than in the string
// table (the card selection dialog, the one-time password dialog), and the
// few message texts written into the code, each in both languages.
#include <span>
#include <string>
#include <vector>

#include "resources/string_table.h"

namespace tessaly::resources {

// Control id of a static label that the code never addresses.
inline constexpr int kUnaddressedLabel = -1;

struct DialogText {
  int control;
  const char* english;
  const char* chinese;  // UTF-8

  std::string Text(Language language) const { return language == Language::TraditionalChinese ? chinese : english; }
};

struct DialogTemplate {
  int id;
  DialogText caption;                    // control 0
  std::span<const DialogText> controls;  // in template order
};

inline constexpr int kSelectCardDialog = 177;
inline constexpr int kOneTimePasswordDialog = 236;
inline constexpr int kAdvancedDialog = 190;

inline constexpr int kAuthSecuPage = 132;
inline constexpr int kAuthSecuDialog = 194;
inline constexpr int kDot1xAuthPage = 199;
inline constexpr int kDot1xCaServerPage = 200;
inline constexpr int kSelectCertDialog = 201;

// The template `id`, or nullptr when no template of that id carries texts.
const DialogTemplate* FindDialogTemplate(int id);

// The Advanced page's initial country region list (codes 0 to 7 in order).
std::span<const DialogText> CountryRegionListTexts();

// The entries a template gives one of its drop-down lists, in order. A list
// whose entries depend on another choice names that choice as `variant`
// (the inner method list: by the outer method's code).
std::vector<std::string> TemplateListItems(int dialogId, int controlId, int variant, Language language);

enum class FixedMessage {
  MustInputIdentity,    // one-time password dialog, empty identity
  MustInputPassword,    // one-time password dialog, empty password
  InternalCodeFormat,   // card start-up: printf format taking str::kInternalCodeLabel and the code
  EepromMismatch,       // appended to the above when bit 0 of the code is set
  SecretsUnrevealable,  // the configuration in force holds secrets the protection key cannot reveal
  IntegerBetween,       // a number field out of range: "%1" and "%2" take the bounds
  TooManyCharacters,    // a text field over its limit; %1: the limit
  TooManyBytes,         // an SSID over its limit, which counts UTF-8 bytes; %1: the limit
  RegOpenKeyFailed,     // printf format taking the key path
  ProfileNotStored,     // the profile editor's OK could not store the profile
  NeedsAdministrator,   // why profiles cannot be added or edited: who counts as an administrator
  ProfileGone,          // Edit of a profile deleted elsewhere; %s: the name
  // The profile editor will not open (or store) a profile whose stored
  // secrets it cannot reveal; %1: the profile's name, %2: the value names.
  ProfileSecretsUnreadable,
  // The profile was changed or removed by someone else while it was edited.
  ProfileChangedMeanwhile,
};

std::string FixedMessageText(FixedMessage message, Language language);

}  // namespace tessaly::resources
