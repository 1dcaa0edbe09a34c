// The library's own texts follow the user's language.
#include <gtest/gtest.h>

#include <fstream>

#include "fakes.h"
#include "installer/setup_strings.h"
#include "support/test_root.h"

namespace tessaly::installer {
namespace {

using testing::Fakes;

// Matching ignores case and takes _ or - after the language, but the language must be whole: jam
// is not ja. Mainland zh_CN falls back to English, and a modifier such as @ja_JP does not count.
TEST(SetupStrings, LanguageOfLocale) {
  const std::pair<const char*, SetupLanguage> cases[] = {
      {"zh_TW.UTF-8", SetupLanguage::kTraditionalChinese},
      {"zh-hk", SetupLanguage::kTraditionalChinese},
      {"zh_Hant_SG", SetupLanguage::kTraditionalChinese},
      {"ja_JP.UTF-8", SetupLanguage::kJapanese},
      {"ja", SetupLanguage::kJapanese},
      {"jam", SetupLanguage::kEnglish},
      {"zh_CN.UTF-8", SetupLanguage::kEnglish},
      {"C", SetupLanguage::kEnglish},
      {"", SetupLanguage::kEnglish},
      {"de_DE@ja_JP", SetupLanguage::kEnglish},
  };
  for (const auto& [locale, language] : cases) EXPECT_EQ(SetupLanguageOfLocale(locale), language) << locale;
}

TEST(SetupStrings, ChineseTextsAndAJapaneseTableThatRepeatsTheEnglish) {
  for (const SetupStringId id : {SetupStringId::kCompleteUninstall, SetupStringId::kInstallDriver}) {
    const std::string_view english = SetupString(id, SetupLanguage::kEnglish);
    EXPECT_FALSE(english.empty());
    EXPECT_EQ(SetupString(id, SetupLanguage::kJapanese), english);
    // A Chinese entry equal to the English one fails here, so an id added to this list needs a
    // translation.
    EXPECT_NE(SetupString(id, SetupLanguage::kTraditionalChinese), english);
  }
  EXPECT_EQ(SetupString(SetupStringId::kInstallDriver, SetupLanguage::kEnglish), "Install Driver...");
  EXPECT_EQ(SetupString(SetupStringId::kCompleteUninstall, SetupLanguage::kEnglish), "Complete uninstall it.");
}

TEST(SetupStrings, ActionTextsFromTheTableAreInTheUsersLanguage) {
  tessaly::testing::TestRoot root;
  // The temporary stream closes at the end of this statement, so the file is complete on disk
  // before Cardsetup reads it.
  std::ofstream(root / "Cardsetup.INI") << "[PREV_INST_PRODUCT_CODE]\nPRODUCT_NUM=1\n1={A}\n";
  Fakes fakes;
  fakes.language = SetupLanguage::kTraditionalChinese;
  fakes.properties = {{"SourceDir", root.path().string() + "/"}, {"SETUPEXEDIR", root.path().string()}};
  // {A} has to count as installed, or UnInstallPrevious would skip it and never report the removal
  // text.
  fakes.products = {{"{A}", ProductState::kDefault}};
  LibraryState state;
  Cardsetup setup(state, fakes.Services());
  setup.Install();
  setup.UnInstallPrevious();
  setup.ReInstall();
  const std::string chinese =
      "ACTIONSTART|WlanInstall|" + std::string(SetupString(SetupStringId::kInstallDriver, fakes.language)) + "|";
  // Exactly one, because Install reports the table's text and ReInstall must not add a second.
  EXPECT_EQ(fakes.Count(chinese), 1u);
  EXPECT_EQ(fakes.Count("ACTIONSTART|WlanInstall|" +
                        std::string(SetupString(SetupStringId::kCompleteUninstall, fakes.language)) + "|"),
            1u);
  // Re-installation reports its fixed English text, not the table's.
  EXPECT_EQ(fakes.Count("ACTIONSTART|WlanInstall|Install Driver...|"), 1u);
}

}  // namespace
}  // namespace tessaly::installer
