#pragma once
// The utility's string table: every user-visible text by its number, in
// English and Traditional Chinese.
#include <string>
#include <string_view>

namespace tessaly::resources {

enum class Language { English = 1033, TraditionalChinese = 1028 };

// The text of string `id` in `language`; empty for an unknown number.
std::string LoadString(int id, Language language);

// zh_TW, zh_HK, zh_MO and zh_Hant locales read Traditional Chinese; every
// other locale reads English.
Language LanguageFromLocale(std::string_view locale);

// The user's language from LC_ALL, LC_MESSAGES, then LANG (first one set).
Language CurrentLanguage();

}  // namespace tessaly::resources
