/*
 * Checks the texts made from decoded entries and the way back from text to security class.
 * DescribeEntry and SecurityText write the names, ClassifyAuthentication searches for them again,
 * and SurveyLines joins the columns into one line per entry. The tests tie these together, so
 * changing a name on one side only makes them fail.
 */
#include "scanlist/survey_rows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "scanlist/bss_list_builder.h"

namespace tessaly::scanlist {
namespace {

using resources::Language;
using testing::BuildBssList;
using testing::RsnElement;
using testing::TestBssEntry;

// "WPA" is contained in all the longer names and "WPA2" in "WPA2-PSK", so the longer names must be
// tried first. WPA2 names also go before WPA ones: "WPA-PSK;WPA2" is Wpa2. Case matters.
TEST(ClassifyAuthentication, SubstringOrder) {
  const std::pair<const char*, BssSecurityClass> cases[] = {
      {"WPA2-PSK", BssSecurityClass::Wpa2Psk},
      {"WPA-PSK;WPA2-PSK", BssSecurityClass::Wpa2Psk},
      {"WPA-PSK;WPA2", BssSecurityClass::Wpa2},
      {"WPA2-NONE", BssSecurityClass::Wpa2},
      {"WPA;WPA-PSK", BssSecurityClass::WpaPsk},
      {"WPA-NONE", BssSecurityClass::WpaNone},
      {"WPA", BssSecurityClass::Wpa},
      {"Unknown", BssSecurityClass::None},
      {"", BssSecurityClass::None},
      {"wpa2-psk", BssSecurityClass::None},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(ClassifyAuthentication(text), expected) << text;
}

TEST(SurveyLines, OneTabSeparatedLinePerEntryWithControlBytesEscaped) {
  constexpr std::uint8_t kCcmp = 4, kAkmPsk = 2;
  TestBssEntry entry;
  entry.elements = RsnElement(kCcmp, {kCcmp}, {kAkmPsk});
  // The explicit length 8 is needed, as the constructor would otherwise stop at the NUL.
  entry.ssid = std::string("a\tb\nc\\\0d", 8);  // the line keeps what follows a NUL
  entry.rssi = -40;
  TestBssEntry hidden;
  hidden.ssidLength = 0;
  hidden.privacy = 1;
  const auto lines = SurveyLines(BuildBssList({entry, hidden}), Language::English);
  ASSERT_EQ(lines.size(), 2u);
  // A raw tab or newline would break the columns or the line. The backslash is escaped as well, so
  // an escape cannot be confused with the same characters in an SSID.
  EXPECT_EQ(lines[0], "a\\x09b\\x0Ac\\x5C\\x00d\t00-11-22-33-44-55\t100%\t6\tAES\tWPA2-PSK\tInfrastructure\t5");
  EXPECT_EQ(lines[1], "\t00-11-22-33-44-55\t76%\t6\tWEP\tUnknown\tInfrastructure\t0");
}

// Privacy only matters for the class None, where it separates "WEP" from "Open".
TEST(SecurityText, NamesTheClassAsTheAuthenticationTextsDo) {
  const struct {
    BssSecurityClass securityClass;
    bool privacy;
    const char* text;
  } cases[] = {
      {BssSecurityClass::None, false, "Open"},       {BssSecurityClass::None, true, "WEP"},
      {BssSecurityClass::Wpa, true, "WPA"},          {BssSecurityClass::WpaPsk, true, "WPA-PSK"},
      {BssSecurityClass::WpaNone, true, "WPA-NONE"}, {BssSecurityClass::Wpa2, true, "WPA2"},
      {BssSecurityClass::Wpa2Psk, true, "WPA2-PSK"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SecurityText(c.securityClass, c.privacy), c.text);
    // A WPA class reads back from its own words.
    if (c.securityClass != BssSecurityClass::None) {
      EXPECT_EQ(ClassifyAuthentication(c.text), c.securityClass);
    }
  }
}

TEST(SurveyRows, AuthenticationTextClassifiesAsTheFlagsDo) {
  // Every mix of the six key-management flags: the class read back from the
  // row's text is the class of the facts.
  for (unsigned mask = 0; mask < 64; ++mask) {
    BssEntry entry;
    // One mask bit per flag, so 64 masks cover all 2^6 mixes, including ones a real network would
    // hardly send.
    entry.security.wpa = (mask & 1) != 0;
    entry.security.wpaPsk = (mask & 2) != 0;
    entry.security.wpaNone = (mask & 4) != 0;
    entry.security.wpa2 = (mask & 8) != 0;
    entry.security.wpa2Psk = (mask & 16) != 0;
    entry.security.wpa2None = (mask & 32) != 0;
    // With mask 0 the authentication text is the translated "Unknown", which must still read back
    // as None.
    for (Language language : {Language::English, Language::TraditionalChinese}) {
      const BssRow row = DescribeEntry(entry, language);
      EXPECT_EQ(ClassifyAuthentication(row.authentication), SecurityClassOf(entry.security)) << mask;
    }
  }
}

}  // namespace
}  // namespace tessaly::scanlist
