/*
 * Keeps the action texts in a constant table and picks one by identifier and language.
 * SetupLanguageOfLocale supplies the language from a locale name, with English for whatever is
 * neither Traditional Chinese nor Japanese.
 */
#include "installer/setup_strings.h"

#include <array>

#include "platform/user_locale.h"

namespace tessaly::installer {
namespace {

struct SetupStringRow {
  SetupStringId id;
  std::string_view english;
  std::string_view chinese;  // UTF-8
  std::string_view japanese;
};

// The returned views point at these literals, which live as long as the program. A new identifier
// needs a row here and a larger array size.
constexpr std::array<SetupStringRow, 2> kSetupStrings{{
    {SetupStringId::kCompleteUninstall, "Complete uninstall it.", "解除安裝完成。", "Complete uninstall it."},
    {SetupStringId::kInstallDriver, "Install Driver...", "正在安裝驅動程式...", "Install Driver..."},
}};

}  // namespace

std::string_view SetupString(SetupStringId id, SetupLanguage language) {
  for (const SetupStringRow& row : kSetupStrings) {
    if (row.id != id) continue;
    switch (language) {
      case SetupLanguage::kTraditionalChinese:
        return row.chinese;
      case SetupLanguage::kJapanese:
        return row.japanese;
      case SetupLanguage::kEnglish:
        return row.english;
    }
  }
  // Reached when no row carries the identifier; the caller then gets an empty text.
  return {};
}

SetupLanguage SetupLanguageOfLocale(std::string_view locale) {
  if (platform::IsTraditionalChineseLocale(locale)) return SetupLanguage::kTraditionalChinese;
  if (platform::IsJapaneseLocale(locale)) return SetupLanguage::kJapanese;
  return SetupLanguage::kEnglish;
}

}  // namespace tessaly::installer
