// Names compare as the registry compares them: ASCII letters without regard
// to case, every other byte as it is.
#include "platform/ascii_case.h"

#include <gtest/gtest.h>

namespace tessaly::platform {
namespace {

TEST(AsciiCase, OnlyAsciiLettersFold) {
  struct Case {
    const char* name;
    std::string_view a;
    std::string_view b;
    int order;  // the sign of CompareIgnoringCase
  };
  // The order is that of lower case letters: a is 0x61 and [ is 0x5b, so apple sorts after [apple;
  // folding to upper case, with A at 0x41, would turn that round. The signs @ and ` differ by
  // 0x20, just as the two cases of a letter do, yet must stay distinct.
  const Case cases[] = {
      {"same letters in other cases", "Office-Net", "oFFICE-nET", 0},
      {"empty", "", "", 0},
      {"a prefix sorts first", "Office", "office2", -1},
      {"letters before the signs after Z", "apple", "[apple", 1},
      {"non-ASCII bytes are not folded", "caf\xc3\xa9", "CAF\xc3\x89", 1},
      {"the byte after Z is no letter", "@", "`", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EqualsIgnoringCase(c.a, c.b), c.order == 0) << c.name;
    const int order = CompareIgnoringCase(c.a, c.b);
    // Reduced to -1, 0 or 1, so the test does not depend on the size of the result.
    EXPECT_EQ((order > 0) - (order < 0), c.order) << c.name;
    // Swapping the arguments must flip the sign, or sorting by this function would be unreliable.
    const int reverse = CompareIgnoringCase(c.b, c.a);
    EXPECT_EQ((reverse > 0) - (reverse < 0), -c.order) << c.name;
  }
}

TEST(AsciiCase, OnlyAsciiLettersChangeCase) {
  struct Case {
    const char* name;
    std::string_view text;
    std::string_view lower;
    std::string_view upper;
  };
  // The signs @ [ ` { are the direct neighbours of the letter ranges, where a bound off by one
  // would change them.
  const Case cases[] = {
      {"letters of both cases", "Zh_tw", "zh_tw", "ZH_TW"},
      {"digits and signs stay", "0a1B-[`]@{", "0a1b-[`]@{", "0A1B-[`]@{"},
      {"non-ASCII bytes stay", "caf\xc3\xa9 \xc3\x89", "caf\xc3\xa9 \xc3\x89", "CAF\xc3\xa9 \xc3\x89"},
      {"empty", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AsciiLowerCase(c.text), c.lower) << c.name;
    EXPECT_EQ(AsciiUpperCase(c.text), c.upper) << c.name;
  }
}

TEST(AsciiCase, StartsWithIgnoringCaseComparesThePrefixOnly) {
  EXPECT_TRUE(StartsWithIgnoringCase("OfficeWPA2", "office"));
  // An empty prefix fits any text, while a text shorter than the prefix does not match.
  EXPECT_TRUE(StartsWithIgnoringCase("Office", ""));
  EXPECT_FALSE(StartsWithIgnoringCase("Off", "office"));
  EXPECT_FALSE(StartsWithIgnoringCase("caf\xc3\xa9", "CAF\xc3\x89"));
}

}  // namespace
}  // namespace tessaly::platform
