#pragma once
// The user's locale as the environment names it, and the language families
// the programs' string tables offer. Shared so that the utility and the
// installer library choose their texts by the same rule.
#include <string>
#include <string_view>

namespace tessaly::platform {

// LC_ALL, then LC_MESSAGES, then LANG: the first one set and not empty;
// empty when none is.
std::string UserLocale();

// zh_TW, zh_HK, zh_MO and zh_Hant locales (any case, "-" or "_", any
// encoding or modifier).
bool IsTraditionalChineseLocale(std::string_view locale);

// ja and ja_JP locales, with any encoding or modifier.
bool IsJapaneseLocale(std::string_view locale);

}  // namespace tessaly::platform
