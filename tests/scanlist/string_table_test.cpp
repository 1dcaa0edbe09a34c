/*
 * Checks the numbered text table and the choice of its language. LoadString is asked for known and
 * unknown numbers in both languages, LanguageFromLocale is given locale names directly, and
 * CurrentLanguage is tested through the environment. The last test changes variables of the whole
 * process and puts them back at its end.
 */
#include "resources/string_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace tessaly::resources {
namespace {

TEST(StringTable, QuotedTextsByNumber) {
  const std::pair<int, const char*> cases[] = {
      {107, "Unknown"},
      {120, "Ad hoc"},
      {121, "Infrastructure"},
      {122, "Auto"},
      {123, "None"},
      {124, "WEP"},
      {197, "WEP key requires 5 or 13 characters.(Note: 1 character is 2 hex)"},
      {320, "WEP key requires 10 or 26 Hex characters."},
      {236, "Invalid WPA Pre-Shared key. WPA-PSK used field should use 8-63 ASCII characters or 64 Hex characters."},
      {297, "Link is Up"},
      {304, "Deauthencation because MIC failure"},
      {307, "EAP succeed"},
  };
  for (const auto& [id, text] : cases) {
    EXPECT_EQ(LoadString(id, Language::English), text) << id;
    // The Chinese texts are only required to exist; their wording is not compared.
    EXPECT_FALSE(LoadString(id, Language::TraditionalChinese).empty()) << id;
  }
  for (int id = 297; id <= 307; ++id) EXPECT_FALSE(LoadString(id, Language::English).empty()) << id;
  EXPECT_NE(LoadString(123, Language::TraditionalChinese), LoadString(123, Language::English));
}

TEST(StringTable, UnknownNumbersAreEmpty) {
  // An unknown number gives an empty text in both languages, with no fallback from one to the
  // other.
  for (int id : {0, -1, 99999, 100000, 2147483647}) {
    EXPECT_EQ(LoadString(id, Language::English), "") << id;
    EXPECT_EQ(LoadString(id, Language::TraditionalChinese), "") << id;
  }
}

TEST(StringTable, LanguageFromLocale) {
  // Traditional Chinese needs a matching territory or the Hant script after "zh"; plain "zh" and
  // zh_CN get English. Either separator and lower case are accepted, and a name after "@" does not
  // count.
  const std::pair<const char*, Language> cases[] = {
      {"zh_TW", Language::TraditionalChinese},
      {"zh_TW.UTF-8", Language::TraditionalChinese},
      {"zh_HK.Big5HKSCS", Language::TraditionalChinese},
      {"zh-tw", Language::TraditionalChinese},
      {"zh_MO", Language::TraditionalChinese},
      {"zh_Hant_SG", Language::TraditionalChinese},
      {"zh_CN.UTF-8", Language::English},
      {"zh", Language::English},
      {"en_US.UTF-8", Language::English},
      {"C", Language::English},
      {"", Language::English},
      {"de_DE@zh_TW", Language::English},
  };
  for (const auto& [locale, language] : cases) EXPECT_EQ(LanguageFromLocale(locale), language) << locale;
}

TEST(StringTable, CurrentLanguageFollowsLocaleVariablesInOrder) {
  struct Saved {
    const char* name;
    std::string value;
    // Tells an unset variable from an empty one, which value alone cannot do.
    bool set;
  };
  std::vector<Saved> saved;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    // Copies the text, because the setenv calls below may invalidate the pointer from getenv.
    saved.push_back({name, value ? value : "", value != nullptr});
  }
  ::setenv("LC_ALL", "", 1);
  ::setenv("LC_MESSAGES", "zh_TW.UTF-8", 1);
  ::setenv("LANG", "en_US.UTF-8", 1);
  // LC_ALL is set but empty, so it is skipped and LC_MESSAGES wins over LANG. The check is not
  // fatal, so a failure still reaches the restoring loop.
  EXPECT_EQ(CurrentLanguage(), Language::TraditionalChinese);
  ::setenv("LC_ALL", "C", 1);
  // Once LC_ALL has a value it decides alone, though LC_MESSAGES still names zh_TW.
  EXPECT_EQ(CurrentLanguage(), Language::English);
  ::unsetenv("LC_ALL");
  ::unsetenv("LC_MESSAGES");
  ::setenv("LANG", "zh_HK", 1);
  EXPECT_EQ(CurrentLanguage(), Language::TraditionalChinese);
  for (const Saved& s : saved) {
    if (s.set)
      ::setenv(s.name, s.value.c_str(), 1);
    else
      ::unsetenv(s.name);
  }
}

}  // namespace
}  // namespace tessaly::resources
