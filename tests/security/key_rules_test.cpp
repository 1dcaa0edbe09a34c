/*
 * Checks the rules for wireless keys by direct calls: key text is validated or converted, decoded
 * or mapped to key bytes, and laid out in the records meant for the card. Validators return an
 * empty optional for a good key and a number for a bad one, whereas the key record builders return
 * an empty optional when they refuse. Expected records are written out byte by byte, so a shifted
 * field shows up even if an encoder and its decoder agree with each other. The tests share no
 * state.
 */
#include "security/key_rules.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tessaly::security {
namespace {

// Reads two digits at a time, so "f42c" gives 0xF4 and 0x2C. The bound i + 1 < size drops an odd
// last digit instead of reading past the end, and std::stoi throws if a pair does not start with a
// digit.
std::vector<std::uint8_t> Hex(std::string_view text) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

template <typename Container>
std::vector<std::uint8_t> AsVector(const Container& bytes) {
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

WepKeySlot Ascii(std::string text) {
  return {kWepFormAscii, "", std::move(text)};
}
WepKeySlot HexSlot(std::string text) {
  return {kWepFormHex, std::move(text), ""};
}

// The result tells the form of the failing slot: 320 for hex, 197 for ASCII. The default slot must
// hold a key, while other slots may be empty. Accepted lengths are 10 or 26 hex digits and 5 or 13
// characters. In "default checked before slot 1", slot 1 alone would give 197, so the expected 320
// proves that the slot at index 1 is examined first.
TEST(ValidateWepKeys, DefaultSlotFirstThenSlotsInOrder) {
  const WepKeySlot emptyHex = HexSlot("");
  const WepKeySlot emptyAscii = Ascii("");
  const struct {
    const char* name;
    std::array<WepKeySlot, 4> slots;
    int defaultIndex;
    std::optional<int> expected;
  } cases[] = {
      {"slot 1 hex of 11 digits, default ascii 13",
       {HexSlot("0123456789a"), emptyHex, Ascii("abcdefghijklm"), emptyHex},
       2,
       320},
      {"all empty, default hex", {emptyHex, emptyHex, emptyHex, emptyHex}, 0, 320},
      {"all empty, default ascii", {emptyHex, emptyAscii, emptyHex, emptyHex}, 1, 197},
      {"default checked before slot 1", {Ascii("abc"), HexSlot("012"), emptyHex, emptyHex}, 1, 320},
      {"valid lengths",
       {Ascii("abcde"), HexSlot(std::string(26, 'a')), Ascii("abcdefghijklm"), HexSlot("0123456789")},
       3,
       std::nullopt},
      {"ascii of 10 is wrong", {Ascii("abcdefghij"), HexSlot("0123456789"), emptyHex, emptyHex}, 1, 197},
      {"hex of 13 is wrong", {HexSlot("0123456789abc"), Ascii("abcde"), emptyHex, emptyHex}, 1, 320},
      {"form decides which text counts",
       {WepKeySlot{kWepFormAscii, "012", "abcde"}, emptyHex, emptyHex, emptyHex},
       0,
       std::nullopt},
      {"unknown form has no length rule",
       {WepKeySlot{7, "1", "2"}, WepKeySlot{7, "", ""}, emptyHex, emptyHex},
       1,
       std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ValidateWepKeys(c.slots, c.defaultIndex), c.expected) << c.name;
}

// Hex is 0-9, a-f and A-F (platform/hex_text): a key with any other
// character is refused, never sent with that character read as some digit.
TEST(HexText, EveryKeyRuleRefusesANonDigit) {
  const WepKeySlot emptyHex = HexSlot("");
  EXPECT_EQ(ValidateWepKeys({HexSlot("01234567x9"), emptyHex, emptyHex, emptyHex}, 0), std::optional<int>(320));
  // 25 digits and an X make 26 characters, a permitted length, so the digit test alone must refuse
  // this slot, although it is not the default one.
  EXPECT_EQ(ValidateWepKeys({HexSlot("0123456789"), emptyHex, HexSlot(std::string(25, 'a') + "X"), emptyHex}, 0),
            std::optional<int>(320));
  EXPECT_EQ(StoredHexToAsciiKey("41424344x5"), std::nullopt);
  EXPECT_EQ(BuildWepKeyRecord(0, "01234567x9", true), std::nullopt);
  EXPECT_EQ(BuildWpaNoneKeyRecord(std::string(63, 'a') + "x", "Picnic"), std::nullopt);
}

// A passphrase has 8 to 63 characters, blanks included. Text of exactly 64 characters must consist
// of hex digits, and 65 is too long.
TEST(ValidatePreSharedKey, LengthsAndHex) {
  const std::string hex64 = "0123456789abcdefABCDEF0123456789abcdefABCDEF0123456789abcdef0123";
  ASSERT_EQ(hex64.size(), 64u);
  std::string bad64 = hex64;
  bad64[40] = 'g';
  const std::pair<std::string, bool> cases[] = {
      {"", false},
      {"1234567", false},
      {"12345678", true},
      {std::string(63, '~'), true},
      {hex64, true},
      {bad64, false},
      {std::string(65, 'a'), false},
      {"pass phrase with spaces", true},
  };
  for (const auto& [key, ok] : cases) {
    EXPECT_EQ(ValidatePreSharedKey(key), ok ? std::nullopt : std::optional<int>(236)) << key;
  }
}

TEST(KeyText, AsciiAndStoredHexConvertBothWays) {
  EXPECT_EQ(AsciiKeyToStoredHex("Ab1?~"), "4162313f7e");
  // The explicit length 3 is needed because a C string would end at the NUL. The byte 0xFF has to
  // be treated as unsigned to come out as two digits.
  EXPECT_EQ(AsciiKeyToStoredHex(std::string("\xff\x00\x10", 3)), "ff0010");
  EXPECT_EQ(AsciiKeyToStoredHex(""), "");
  for (const std::string ascii : {"Ab1?~", "thirteenchars"}) {
    EXPECT_EQ(StoredHexToAsciiKey(AsciiKeyToStoredHex(ascii)), ascii);
  }
  EXPECT_EQ(StoredHexToAsciiKey("4142434445"), "ABCDE");
  EXPECT_EQ(StoredHexToAsciiKey("414243444546"), std::nullopt);  // 12 digits have no ASCII form
  EXPECT_EQ(StoredHexToAsciiKey(""), std::nullopt);
}

// A character that is no hex digit counts as 255 and the sum is cut to one byte: "x0" gives 16*255
// + 0 = 4080, and 4080 % 256 = 240, or 0xF0. The result has n bytes whatever the text's length,
// and surplus digits are ignored.
TEST(DecodeHexBytes, DigitsAndTheValue255Rule) {
  const struct {
    const char* text;
    std::size_t n;
    std::vector<std::uint8_t> expected;
  } cases[] = {
      {"00ffAB7c", 4, {0x00, 0xFF, 0xAB, 0x7C}},
      {"x0", 1, {0xF0}},
      {"0x", 1, {0xFF}},
      {"xx", 1, {0xEF}},  // (16*255 + 255) % 256
      {"a", 1, {0x9F}},   // a missing digit counts as a non-digit
      {"", 2, {0xEF, 0xEF}},
      {"1234", 0, {}},
      {"123456", 2, {0x12, 0x34}},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeHexBytes(c.text, c.n), c.expected) << c.text;
}

TEST(WepKeyRecord, BytesOfDefaultAndOtherSlots) {
  const auto record = BuildWepKeyRecord(1, "0a1B2c3D4e", true);
  ASSERT_TRUE(record);
  // Length is 39 plus the key length, here 39 + 5 = 44. The default slot is marked by 0x80 in byte
  // 7, the top bit of the little-endian index. The key starts at offset 32, with zeros before it
  // and seven more after it.
  std::vector<std::uint8_t> expected = {44, 0, 0, 0, 1, 0, 0, 0x80, 5, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  expected.resize(32, 0);
  for (std::uint8_t b : {0x0a, 0x1b, 0x2c, 0x3d, 0x4e}) expected.push_back(b);
  expected.resize(44, 0);
  EXPECT_EQ(*record, expected);

  const std::string hex26 = "000102030405060708090a0b0c";
  const auto slot4 = BuildWepKeyRecord(3, hex26, false);
  ASSERT_TRUE(slot4);
  ASSERT_EQ(slot4->size(), 52u);
  EXPECT_EQ(AsVector(std::vector<std::uint8_t>(slot4->begin(), slot4->begin() + 12)),
            (std::vector<std::uint8_t>{52, 0, 0, 0, 3, 0, 0, 0, 13, 0, 0, 0}));
  EXPECT_EQ(std::vector<std::uint8_t>(slot4->begin() + 32, slot4->begin() + 45), Hex(hex26));
  EXPECT_EQ(std::vector<std::uint8_t>(slot4->begin() + 45, slot4->end()), std::vector<std::uint8_t>(7, 0));

  EXPECT_FALSE(BuildWepKeyRecord(0, "", true));
  EXPECT_FALSE(BuildWepKeyRecord(4, "0123456789", false));
  EXPECT_FALSE(BuildWepKeyRecord(-1, "0123456789", false));
  EXPECT_EQ(BuildKeyRecordFromBytes(2, {'a', 'b', 'c', 'd', 'e'}, false), BuildWepKeyRecord(2, "6162636465", false));
  EXPECT_FALSE(BuildKeyRecordFromBytes(2, {}, false));
}

TEST(RemoveKeyRecord, Bytes) {
  EXPECT_EQ(AsVector(BuildRemoveKeyRecord(2)),
            (std::vector<std::uint8_t>{16, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}));
}

TEST(DerivePassphraseKey, Ieee80211iVectors) {
  const struct {
    const char* passphrase;
    const char* ssid;
    const char* key;
  } cases[] = {
      {"password", "IEEE", "f4283b8e6940bc1d97d04814799eeff98ed1b904ac01079fbff2591de6862e91"},
      {"ThisIsAPassword", "ThisIsASSID", "0dc6e368c20ad8b091d39484626366da2481302443ee8419b473201c1b64a0b6"},
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ",
       // the limits: 63 characters, 32 SSID bytes (reference value from an independent PBKDF2)
       "2d43d0dabfdd635377172efa1fc4b4b87dbfc4219193909ded9a7cfb89a3097b"},
  };
  for (const auto& c : cases) {
    const auto key = DerivePassphraseKey(c.passphrase, c.ssid);
    ASSERT_TRUE(key) << c.passphrase;
    EXPECT_EQ(AsVector(*key), Hex(c.key)) << c.passphrase;
  }
}

TEST(DerivePassphraseKey, RefusesBeyondLimits) {
  EXPECT_FALSE(DerivePassphraseKey(std::string(64, 'a'), "ssid"));
  EXPECT_FALSE(DerivePassphraseKey("password", std::string(33, 's')));
  EXPECT_FALSE(DerivePassphraseKey("password", nullptr, 4));
  // SSID bytes are taken by length, NUL included, not as C text.
  const std::uint8_t withNul[] = {'a', 0, 'b'};
  const auto key = DerivePassphraseKey("password", withNul, 3);
  ASSERT_TRUE(key);
  // Cutting the SSID at its NUL would leave "a" and make both keys equal, so the difference shows
  // that all three bytes count.
  EXPECT_NE(key, DerivePassphraseKey("password", "a"));
  EXPECT_TRUE(DerivePassphraseKey("password", nullptr, 0));
}

TEST(WpaNoneKeyRecord, HexKeyIsDecodedAndPassphraseIsMapped) {
  const std::string hex64 = "f42c6fc52df0ebef9ebb4b90b38a5f902e83fe1b135a70e23aed762e9710a12E";
  // A 64-digit key is decoded as it stands and the SSID plays no part, which is why an unrelated
  // one can be passed.
  const auto fromHex = BuildWpaNoneKeyRecord(hex64, "other-ssid");
  ASSERT_TRUE(fromHex);
  EXPECT_EQ(std::vector<std::uint8_t>(fromHex->begin(), fromHex->begin() + 32),
            (std::vector<std::uint8_t>{71,   0,    0, 0, 0, 0, 0, 0x80, 32, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,
                                       0xFF, 0xFF, 0, 0, 0, 0, 0, 0,    0,  0, 0, 0, 0,    0,    0,    0}));
  EXPECT_EQ(std::vector<std::uint8_t>(fromHex->begin() + 32, fromHex->begin() + 64), Hex(hex64));
  EXPECT_EQ(std::vector<std::uint8_t>(fromHex->begin() + 64, fromHex->end()), std::vector<std::uint8_t>(7, 0));

  const auto fromPassphrase = BuildWpaNoneKeyRecord("password", "IEEE");
  ASSERT_TRUE(fromPassphrase);
  EXPECT_EQ(std::vector<std::uint8_t>(fromPassphrase->begin() + 32, fromPassphrase->begin() + 64),
            Hex("f4283b8e6940bc1d97d04814799eeff98ed1b904ac01079fbff2591de6862e91"));
  EXPECT_FALSE(BuildWpaNoneKeyRecord("password", std::string(40, 's')));
}

TEST(LeapConfigBlock, BytesAndRoundTrip) {
  const auto bytes = EncodeLeapConfigBlock(MakeLeapConfigBlock(true, 0x3, "alice", "s3cret"));
  // Each text sits in a 256-byte field followed by its length: the user name at 4 with its length
  // at 4 + 256 = 260, the password at 264 with its length at 264 + 256 = 520.
  std::array<std::uint8_t, kLeapBlockSize> expected{};
  expected[0] = 1;
  expected[1] = 1;
  std::memcpy(&expected[4], "alice", 5);
  expected[260] = 5;
  std::memcpy(&expected[264], "s3cret", 6);
  expected[520] = 6;
  EXPECT_EQ(bytes, expected);

  const LeapConfigBlock back = DecodeLeapConfigBlock(bytes.data(), bytes.size());
  EXPECT_TRUE(back.enabled);
  EXPECT_TRUE(back.cckm);
  EXPECT_EQ(back.userName, "alice");
  EXPECT_EQ(back.password, "s3cret");
}

// A disabled block is all zeros, names included. Bit 0x2 of the flags sets byte 1, so 0x1 alone
// leaves it 0.
TEST(LeapConfigBlock, DisabledCarriesNothingAndLongTextKeepsTerminator) {
  const auto disabled = EncodeLeapConfigBlock(MakeLeapConfigBlock(false, 0x2, "alice", "s3cret"));
  EXPECT_EQ(disabled, (std::array<std::uint8_t, kLeapBlockSize>{}));

  const auto noCckm = EncodeLeapConfigBlock(MakeLeapConfigBlock(true, 0x1, "u", "p"));
  EXPECT_EQ(noCckm[1], 0);

  // 300 and 256 characters are each cut to 255, so the last byte of either field stays 0 as the
  // terminator and the stored length is 255, not the original one.
  const auto longText =
      EncodeLeapConfigBlock(MakeLeapConfigBlock(true, 0, std::string(300, 'u'), std::string(256, 'p')));
  EXPECT_EQ(longText[4 + 254], 'u');
  EXPECT_EQ(longText[4 + 255], 0);
  EXPECT_EQ(longText[260], 255);
  EXPECT_EQ(longText[264 + 255], 0);
  EXPECT_EQ(longText[520], 255);
  EXPECT_FALSE(DecodeLeapConfigBlock(longText.data(), 100).enabled);
}

}  // namespace
}  // namespace tessaly::security
