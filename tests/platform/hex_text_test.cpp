// Hex digits, byte text and adapter addresses, read and written the one way
// keys, thumbprints, OID payloads and BSSIDs use.
#include "platform/hex_text.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

namespace tessaly::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(HexText, OnlyTheSixteenDigitsInEitherCase) {
  EXPECT_TRUE(IsHexText("0123456789abcdefABCDEF"));
  EXPECT_TRUE(IsHexText(""));
  // The last two texts hold bytes above 0x7F, which are negative where char is signed and must
  // still be refused.
  for (const char* text : {"01234567x9", "X0", "0g", " 0", "0-", "\xff", "\xc3\xa9"}) {
    EXPECT_FALSE(IsHexText(text)) << text;
  }
  for (int c = 0; c < 256; ++c) {
    const auto value = HexDigitValue(static_cast<char>(c));
    EXPECT_EQ(value.has_value(), IsHexDigit(static_cast<char>(c))) << c;
    if (value) {
      // Ties the value to the digit it came from: 'B' gives 11, LowerHex writes "0b", and its last
      // character equals the lower-case 'b'.
      EXPECT_EQ(LowerHex(Bytes{static_cast<std::uint8_t>(*value)}).back(), std::tolower(c)) << c;
    }
  }
}

TEST(HexText, BytesBothWays) {
  struct Case {
    const char* name;
    std::string text;
    // No value means the text is refused, which differs from the empty list that an empty text
    // gives.
    std::optional<Bytes> bytes;
  };
  const Case cases[] = {
      {"empty", "", Bytes{}},
      {"every nibble", "000fa0ff", Bytes{0x00, 0x0f, 0xa0, 0xff}},
      {"upper case reads alike", "000FA0FF", Bytes{0x00, 0x0f, 0xa0, 0xff}},
      {"odd count", "abc", std::nullopt},
      {"a non-digit", "0g", std::nullopt},
      {"a sign", "-1", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseHexBytes(c.text), c.bytes) << c.name;
    if (c.bytes) {
      // Compares bytes and not text, because upper-case input comes back in lower case.
      EXPECT_EQ(ParseHexBytes(LowerHex(*c.bytes)), c.bytes) << c.name;
    }
  }
  EXPECT_EQ(LowerHex(Bytes{0x00, 0x0f, 0xa0, 0xff}), "000fa0ff");
}

TEST(MacText, UpperCaseWithDashesAndReadBack) {
  const MacAddress address{0x00, 0x1a, 0x2b, 0xc3, 0xd4, 0xff};
  EXPECT_EQ(MacText(address), "00-1A-2B-C3-D4-FF");
  EXPECT_EQ(ParseMacText(MacText(address)), address);
  struct Case {
    const char* name;
    std::string text;
    std::optional<MacAddress> address;
  };
  // Either separator may stand at each place, even mixed. The row with the sign has the right
  // length of 17, so only a check of each digit catches it; a number parser that takes signs would
  // read "-F".
  const Case cases[] = {
      {"colons and lower case", "00:1a:2b:c3:d4:ff", address},
      {"mixed separators", "00-1a:2b-c3:d4-FF", address},
      {"too short", "00-1A-2B-C3-D4-F", std::nullopt},
      {"too long", "00-1A-2B-C3-D4-FF-", std::nullopt},
      {"another separator", "00.1A.2B.C3.D4.FF", std::nullopt},
      {"a non-digit", "00-1A-2B-C3-D4-FG", std::nullopt},
      {"a sign where a digit goes", "00-1A-2B-C3-D4--F", std::nullopt},
      {"an SSID", "Cafe Lobby 17 ab", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseMacText(c.text), c.address) << c.name;
}

// Eight digits fill 32 bits, and a ninth would not fit. The prefix is not counted, so "0x0D010102"
// passes with ten characters.
TEST(HexText, HexWordsTakeAnOptionalPrefixAndAtMostEightDigits) {
  struct Case {
    const char* name;
    std::string_view text;
    std::optional<std::uint32_t> value;
  };
  const Case cases[] = {
      {"with 0x", "0x0D010102", 0x0D010102},
      {"with 0X, lower-case digits", "0Xff", 0xFF},
      {"no prefix", "1a", 0x1A},
      {"eight digits", "FFFFFFFF", 0xFFFFFFFF},
      {"nine digits", "123456789", std::nullopt},
      {"the prefix alone", "0x", std::nullopt},
      {"empty", "", std::nullopt},
      {"a sign", "-1", std::nullopt},
      {"a stray letter", "0x12g4", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseHexWord(c.text), c.value) << c.name;
}

TEST(HexText, EscapesAndDigitsAreUpperCase) {
  EXPECT_EQ(HexEscape(0x00), "\\x00");
  EXPECT_EQ(HexEscape(0xAB), "\\xAB");
  // 0x5C is the backslash itself, which gets the same two-digit form as other bytes.
  EXPECT_EQ(HexEscape(0x5C), "\\x5C");
  EXPECT_EQ(UpperHexDigit(0x0F), 'F');
  // 0x3A loses its upper half and leaves 0x0A, hence 'A'.
  EXPECT_EQ(UpperHexDigit(0x3A), 'A') << "only the low four bits count";
}

}  // namespace
}  // namespace tessaly::platform
