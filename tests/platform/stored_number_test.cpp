/*
 * Runs three readers of stored text over one table, so that their differences stand side by side.
 * Two take the digits at the start and cap at 4294967295; the third takes the whole text as a
 * signed 64-bit number, or nothing.
 */
#include "platform/stored_number.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tessaly::platform {
namespace {

struct Case {
  std::string text;
  // Empty when the text does not begin with a digit; LeadingDigits gives 0 there.
  std::optional<std::uint32_t> orAbsent;
  std::uint32_t leading;
  std::optional<std::int64_t> strict;
};

TEST(StoredNumber, EachRuleOnTheSameTexts) {
  const std::vector<Case> cases = {
      {"12", 12, 12, 12},
      {"12abc", 12, 12, std::nullopt},
      {"abc", std::nullopt, 0, std::nullopt},
      {"", std::nullopt, 0, std::nullopt},
      {" 7 ", std::nullopt, 0, 7},
      {"-3", std::nullopt, 0, -3},
      {"007", 7, 7, 7},
      {"4294967295", 4294967295u, 4294967295u, 4294967295},
      {"99999999999999", 4294967295u, 4294967295u, 99999999999999},
      {"999999999999999999999", 4294967295u, 4294967295u, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.text + "'");
    EXPECT_EQ(ReadNumberOrAbsent(c.text), c.orAbsent);
    EXPECT_EQ(LeadingDigits(c.text), c.leading);
    EXPECT_EQ(StrictNumber(c.text), c.strict);
  }
}

}  // namespace
}  // namespace tessaly::platform
