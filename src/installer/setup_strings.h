#pragma once
// The installer library's own string table. Its texts reach the installation
// as action texts, in the language of the user who runs the installation:
// Traditional Chinese, Japanese (which repeats the English texts) or English.
#include <string_view>

namespace tessaly::installer {

enum class SetupStringId { kCompleteUninstall = 3, kInstallDriver = 4 };

enum class SetupLanguage { kEnglish, kTraditionalChinese, kJapanese };

std::string_view SetupString(SetupStringId id, SetupLanguage language);

SetupLanguage SetupLanguageOfLocale(std::string_view locale);

}  // namespace tessaly::installer
