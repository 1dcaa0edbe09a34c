/*
 * Takes the locale name from the environment and tests a name for its language by the lowered part
 * before any encoding or modifier.
 */
#include "platform/user_locale.h"

#include <cstdlib>

#include "platform/ascii_case.h"

namespace tessaly::platform {
namespace {

// The language and region part, lowered: "zh_TW.UTF-8@euro" gives "zh_tw";
// encoding and modifier do not decide the language.
std::string LanguagePart(std::string_view locale) {
  // Without a dot or at sign find_first_of gives npos, and substr then takes the whole name.
  return AsciiLowerCase(locale.substr(0, locale.find_first_of(".@")));
}

bool IsSeparator(char c) {
  return c == '_' || c == '-';
}

}  // namespace

std::string UserLocale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] != '\0') return value;
  }
  return {};
}

bool IsTraditionalChineseLocale(std::string_view locale) {
  const std::string lower = LanguagePart(locale);
  // The shortest match has five characters, as in "zh_tw"; the size test also guards lower[2].
  if (lower.size() < 5 || !lower.starts_with("zh") || !IsSeparator(lower[2])) return false;
  const std::string_view rest = std::string_view(lower).substr(3);
  for (const std::string_view traditional : {"tw", "hk", "mo", "hant"}) {
    if (rest.starts_with(traditional)) return true;
  }
  return false;
}

bool IsJapaneseLocale(std::string_view locale) {
  const std::string lower = LanguagePart(locale);
  // The separator keeps out longer codes that merely start with ja, such as "jam".
  return lower == "ja" || (lower.size() > 2 && lower.starts_with("ja") && IsSeparator(lower[2]));
}

}  // namespace tessaly::platform
