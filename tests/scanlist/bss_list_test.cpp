/*
 * Runs hand-built scan buffers through the whole reading path: WalkBssList splits a buffer into
 * entries, DecodeEntry turns one entry into facts, and DescribeEntry turns the facts into display
 * texts. The first tests cover well-formed entries, then come the rules of the element scan, and
 * the last ones feed in wrong counts, lengths and random damage. Entries are views into the buffer
 * they came from, so the buffer has to outlive them, while rows are used after it is gone. Where
 * security is checked, the class taken from the decoded flags is also compared with the class read
 * back from the row's text.
 */
#include "scanlist/bss_list.h"

#include <gtest/gtest.h>

#include <cstring>

#include "scanlist/bss_list_builder.h"
#include "scanlist/survey_rows.h"

namespace tessaly::scanlist {
namespace {

using resources::Language;
using testing::BuildBssList;
using testing::Concat;
using testing::RawElement;
using testing::RsnElement;
using testing::SsidElement;
using testing::TestBssEntry;
using testing::WpaElement;

// WRAP is shown as "AES", the same text as CCMP, so the cases below cannot tell the two apart by
// the encryption column.
constexpr std::uint8_t kTkip = 2, kWrap = 3, kCcmp = 4;
constexpr std::uint8_t kAkm8021x = 1, kAkmPsk = 2;

// Buffer to rows in one call, in list order. Callers pass temporaries, so a row must own its texts
// and not point into the buffer.
std::vector<BssRow> Rows(const std::vector<std::uint8_t>& buffer, Language language = Language::English) {
  std::vector<BssRow> rows;
  for (Bytes entry : WalkBssList(buffer)) rows.push_back(DescribeEntry(DecodeEntry(entry), language));
  return rows;
}

// For lists of one entry. A wrong count is reported with EXPECT, because gtest's fatal ASSERT
// cannot be used in a function that returns a value; the empty row then keeps the caller from
// indexing an empty vector.
BssRow OnlyRow(const TestBssEntry& entry) {
  const auto rows = Rows(BuildBssList({entry}));
  EXPECT_EQ(rows.size(), 1u);
  return rows.empty() ? BssRow{} : rows[0];
}

// Privacy stays 0 here, so a case that expects "WEP" when no cipher is found has to set it itself.
TestBssEntry WithElements(std::vector<std::uint8_t> elements, std::uint32_t infrastructure = 1) {
  TestBssEntry entry;
  entry.elements = std::move(elements);
  entry.infrastructure = infrastructure;
  return entry;
}

TEST(BssList, PlainEntriesDecodeInDriverOrderWithDuplicates) {
  TestBssEntry wep;
  wep.ssid = "Office";
  wep.mac = {0x00, 0x0a, 0xbc, 0xde, 0xf0, 0x01};
  wep.privacy = 1;
  wep.rssi = -51;
  wep.dsConfig = 2412000;
  // Same SSID and address as the first entry, so the two rows also show that duplicates are
  // neither merged nor sorted by signal.
  TestBssEntry open = wep;
  open.privacy = 0;
  open.infrastructure = 0;
  // Lies between the centres of channel 1 (2412000) and channel 2 (2417000), so the channel column
  // must stay empty and not be rounded to a neighbour.
  open.dsConfig = 2414000;
  open.rssi = -95;

  const auto list = BuildBssList({wep, open});
  const auto entries = WalkBssList(list);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(DecodeEntry(entries[0]), (BssEntry{"Office", wep.mac, -51, 2412000, true, 1, {}}));
  EXPECT_EQ(DecodeEntry(entries[1]), (BssEntry{"Office", wep.mac, -95, 2414000, false, 0, {}}));
  const auto rows = Rows(list);
  ASSERT_EQ(rows.size(), 2u);
  // With no elements the privacy flag alone decides the encryption text: "WEP" when set, "None"
  // when clear. Authentication is "Unknown" in both rows.
  EXPECT_EQ(rows[0], (BssRow{"Office", "00-0A-BC-DE-F0-01", "99%", "1", "WEP", "Unknown", "Infrastructure"}));
  EXPECT_EQ(rows[1], (BssRow{"Office", "00-0A-BC-DE-F0-01", "0%", "", "None", "Unknown", "Ad hoc"}));
}

TEST(BssList, SsidIsCutAtNulAndAtItsLength) {
  TestBssEntry entry;
  // The explicit size 5 keeps the bytes behind the NUL; the entry carries all five and the row
  // shows two.
  entry.ssid = std::string("ab\0cd", 5);
  EXPECT_EQ(OnlyRow(entry).ssid, "ab");
  entry.ssid = "abcdef";
  // Only SsidLength changes; all six characters are still in the field, so the result shows that
  // the length is obeyed.
  entry.ssidLength = 3;
  EXPECT_EQ(OnlyRow(entry).ssid, "abc");
  entry.ssidLength = 0;  // hidden network
  EXPECT_EQ(OnlyRow(entry).ssid, "");
  entry.ssid = std::string(32, 'z');
  entry.ssidLength = 0xFFFFFFFF;  // never beyond the 32 SSID bytes
  EXPECT_EQ(OnlyRow(entry).ssid, std::string(32, 'z'));
  entry.ssid = "\xE5\x8F\xB0\xFF";  // 8-bit bytes pass as they are
  entry.ssidLength.reset();
  EXPECT_EQ(OnlyRow(entry).ssid, "\xE5\x8F\xB0\xFF");
}

TEST(BssList, NetworkTypeTexts) {
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0, "Ad hoc"}, {1, "Infrastructure"}, {2, "Auto"}, {7, "Unknown"}};
  for (const auto& [mode, text] : cases) {
    TestBssEntry entry;
    entry.infrastructure = mode;
    EXPECT_EQ(OnlyRow(entry).networkType, text);
  }
}

// Cipher and WPA names stay the same in both languages. ClassifyAuthentication depends on that,
// since it searches the authentication text for them.
TEST(BssList, LanguageChangesOnlyTableTexts) {
  TestBssEntry wep;
  wep.privacy = 1;
  const auto zh =
      Rows(BuildBssList({wep, WithElements(WpaElement(kTkip, {kTkip}, {kAkmPsk}))}), Language::TraditionalChinese);
  ASSERT_EQ(zh.size(), 2u);
  EXPECT_EQ(zh[0].encryption, resources::LoadString(resources::str::kWep, Language::TraditionalChinese));
  EXPECT_EQ(zh[0].authentication, resources::LoadString(resources::str::kUnknown, Language::TraditionalChinese));
  // Without this the comparison above would also pass if both languages held the same text.
  EXPECT_NE(zh[0].authentication, "Unknown");
  EXPECT_EQ(zh[1].encryption, "TKIP");
  EXPECT_EQ(zh[1].authentication, "WPA-PSK");
}

// One element area and what must be read from it. The infrastructure value matters because mode 0
// turns the key-management result into a NONE variant, and privacy supplies "WEP" or "None" when
// the scan finds no cipher.
struct ElementCase {
  const char* name;
  std::vector<std::uint8_t> elements;
  std::uint32_t infrastructure;
  std::uint32_t privacy;
  const char* encryption;
  const char* authentication;
  BssSecurityClass securityClass;
};

TEST(BssList, ElementScanRules) {
  // Carries the WPA organisation identifier but type 2, so it is not a WPA element. Its size makes
  // the scan stop, where the small vendor element in a later case is stepped over.
  const std::vector<std::uint8_t> vendor24 =
      RawElement(221, {0x00, 0x50, 0xF2, 0x02, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  std::vector<std::uint8_t> foreignPairwise = RsnElement(kTkip, {kCcmp, kTkip}, {kAkmPsk});
  // Index 11: header 2, version 2, group suite 4, pairwise count 2, then the second identifier
  // byte. CCMP is lost, and TKIP still shows because the group suite has it. The key-management
  // suite is found by the pairwise count, not by where the loop stopped, so WPA2-PSK remains.
  foreignPairwise[2 + 2 + 4 + 2 + 1] = 0x99;  // first pairwise suite under another OUI
  std::vector<std::uint8_t> foreignGroup = RsnElement(kTkip, {kCcmp}, {kAkmPsk});
  // Index 5 is the second identifier byte of the group suite. This ends the scan of the whole
  // area, so the valid WPA element placed behind it in the case goes unread.
  foreignGroup[2 + 2 + 1] = 0x99;
  std::vector<std::uint8_t> foreignAkm = WpaElement(kTkip, {kTkip}, {kAkmPsk});
  // Index 20: header 2, identifier and type 4, version 2, group 4, pairwise count 2, one pairwise
  // suite 4, key-management count 2. That is the first identifier byte of the key-management
  // suite, so the ciphers are kept and authentication stays "Unknown".
  foreignAkm[2 + 4 + 2 + 4 + 2 + 4 + 2] = 0x01;

  // Two results are easy to misread. An RSN element in an ad hoc cell shows "WPA2-NONE" but has
  // the class Wpa2, as there is no separate class for it, and key-management type 0 counts as PSK.
  const ElementCase cases[] = {
      {"rsn psk", RsnElement(kTkip, {kCcmp}, {kAkmPsk}), 1, 1, "TKIP;AES", "WPA2-PSK", BssSecurityClass::Wpa2Psk},
      {"wpa and rsn psk",
       Concat({SsidElement("x"), WpaElement(kTkip, {kTkip}, {kAkmPsk}), RsnElement(kCcmp, {kCcmp}, {kAkmPsk})}), 1, 1,
       "TKIP;AES", "WPA-PSK;WPA2-PSK", BssSecurityClass::Wpa2Psk},
      {"wpa 802.1x wrap", WpaElement(kWrap, {kWrap}, {kAkm8021x}), 1, 1, "AES", "WPA", BssSecurityClass::Wpa},
      {"psk type 0", WpaElement(kTkip, {}, {0}), 2, 1, "TKIP", "WPA-PSK", BssSecurityClass::WpaPsk},
      {"wpa ad hoc", WpaElement(kTkip, {kTkip}, {kAkmPsk}), 0, 1, "TKIP", "WPA-NONE", BssSecurityClass::WpaNone},
      {"rsn ad hoc", RsnElement(kCcmp, {kCcmp}, {kAkmPsk}), 0, 1, "AES", "WPA2-NONE", BssSecurityClass::Wpa2},
      {"only first akm read", WpaElement(kTkip, {kTkip}, {kAkmPsk, kAkm8021x}), 1, 1, "TKIP", "WPA-PSK",
       BssSecurityClass::WpaPsk},
      {"unknown cipher types", RsnElement(1, {5}, {kAkm8021x}), 1, 1, "WEP", "WPA2", BssSecurityClass::Wpa2},
      {"large non-wpa vendor element ends scan", Concat({vendor24, WpaElement(kTkip, {kTkip}, {kAkmPsk})}), 1, 1, "WEP",
       "Unknown", BssSecurityClass::None},
      {"small vendor element is passed over",
       Concat({RawElement(221, {0x00, 0x10, 0x18, 0x02, 0, 0}), WpaElement(kTkip, {kTkip}, {kAkmPsk})}), 1, 1, "TKIP",
       "WPA-PSK", BssSecurityClass::WpaPsk},
      {"zero length after first ends scan",
       Concat({SsidElement("x"), RawElement(3, {}), RsnElement(kCcmp, {kCcmp}, {kAkmPsk})}), 1, 0, "None", "Unknown",
       BssSecurityClass::None},
      {"zero length first element does not", Concat({SsidElement(""), RsnElement(kCcmp, {kCcmp}, {kAkmPsk})}), 1, 0,
       "AES", "WPA2-PSK", BssSecurityClass::Wpa2Psk},
      {"foreign pairwise suite ends pairwise loop only", foreignPairwise, 1, 1, "TKIP", "WPA2-PSK",
       BssSecurityClass::Wpa2Psk},
      {"foreign group suite stops the scan", Concat({foreignGroup, WpaElement(kTkip, {kTkip}, {kAkmPsk})}), 1, 1, "WEP",
       "Unknown", BssSecurityClass::None},
      {"foreign akm sets nothing", foreignAkm, 1, 1, "TKIP", "Unknown", BssSecurityClass::None},
      {"short rsn element passed over",
       Concat({RawElement(48, {1, 0, 0, 0x0F, 0xAC, 4, 0, 0, 0, 0, 0}), WpaElement(kTkip, {kTkip}, {kAkmPsk})}), 1, 1,
       "TKIP", "WPA-PSK", BssSecurityClass::WpaPsk},
  };
  for (const ElementCase& c : cases) {
    TestBssEntry entry = WithElements(c.elements, c.infrastructure);
    entry.privacy = c.privacy;
    const BssRow row = OnlyRow(entry);
    EXPECT_EQ(row.encryption, c.encryption) << c.name;
    EXPECT_EQ(row.authentication, c.authentication) << c.name;
    // Encoded again without a list around it, to reach the decoded flags that the row no longer
    // holds.
    const auto bytes = testing::EncodeBssEntry(entry);
    EXPECT_EQ(SecurityClassOf(DecodeEntry(bytes).security), c.securityClass) << c.name;
    // The class must be the same whether it is taken from the flags or from the displayed text.
    EXPECT_EQ(ClassifyAuthentication(row.authentication), c.securityClass) << c.name;
  }
}

TEST(BssList, ShortFormShowsFixedFieldsOnlyAndWalkContinues) {
  TestBssEntry shortEntry;
  // The entry ends after 104 bytes, with no IELength and no elements. Its Length says 104, so the
  // next entry must be found right there.
  shortEntry.shortForm = true;
  shortEntry.privacy = 1;
  shortEntry.ssid = "old";
  TestBssEntry next = WithElements(RsnElement(kCcmp, {kCcmp}, {kAkmPsk}));
  next.ssid = "new";
  const auto rows = Rows(BuildBssList({shortEntry, next}));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (BssRow{"old", "00-11-22-33-44-55", "76%", "6", "WEP", "Unknown", "Infrastructure"}));
  EXPECT_EQ(rows[1].ssid, "new");
  EXPECT_EQ(rows[1].authentication, "WPA2-PSK");
}

TEST(BssList, MalformedListsEndTheWalkSafely) {
  TestBssEntry good;
  const std::size_t goodSize = testing::EncodeBssEntry(good).size();
  // Changes the Length field only. The entry keeps its real size in the buffer, so an entry placed
  // after it is intact and goes unread only because the walk stops.
  auto withLength = [&](std::uint32_t length) {
    TestBssEntry e;
    e.length = length;
    return e;
  };
  // The walk gives up at the first bad Length, since without it the next entry has no known
  // position. The count word takes 4 of the 65536 bytes, so 65532 is the largest Length that fits
  // and 65533 is refused. 110 is also refused: longer than the 104-byte form but too short for the
  // long one.
  const struct {
    const char* name;
    std::vector<std::uint8_t> buffer;
    std::size_t entries;
  } cases[] = {
      {"never filled", std::vector<std::uint8_t>(65536, 0), 0},
      {"count beyond entries, zero Length", BuildBssList({good, good}, 5), 2},
      {"Length 0", BuildBssList({good, withLength(0), good}), 1},
      {"Length below fixed fields", BuildBssList({good, withLength(60)}), 1},
      {"Length between the forms", BuildBssList({good, withLength(110)}), 1},
      {"Length past the buffer", BuildBssList({good, withLength(0xFFFFFFF0)}), 1},
      {"Length to the last byte", BuildBssList({withLength(65532)}), 1},
      {"Length one past the last byte", BuildBssList({withLength(65533)}), 0},
      {"buffer shorter than a count", std::vector<std::uint8_t>{1, 0}, 0},
      {"buffer shorter than an entry",
       [&] {
         auto list = BuildBssList({good});
         // Leaves 100 bytes after the count, 4 fewer than the short form needs.
         list.resize(4 + 100);
         return list;
       }(),
       0},
  };
  for (const auto& c : cases) {
    const auto entries = WalkBssList(c.buffer);
    EXPECT_EQ(entries.size(), c.entries) << c.name;
    for (Bytes entry : entries) {
      EXPECT_GE(entry.size(), kShortEntrySize) << c.name;
      EXPECT_TRUE(entry.data() >= c.buffer.data() && entry.data() + entry.size() <= c.buffer.data() + c.buffer.size());
      // The result is dropped on purpose; the call is made so that decoding runs over entries with
      // odd but accepted lengths.
      DescribeEntry(DecodeEntry(entry), Language::English);
    }
  }
  // A huge count over a buffer full of entries is bounded by the buffer.
  const auto full = BuildBssList(std::vector<TestBssEntry>(65536 / goodSize + 5, good), 0xFFFFFFFF);
  // The list holds more entries than fit, so the builder cuts the last one off at the buffer's
  // end. That partial entry must not be counted.
  EXPECT_EQ(WalkBssList(full).size(), (65536 - 4) / goodSize);
}

TEST(BssList, ElementLengthsBeyondTheirAreaStayInside) {
  // Each entry's bytes are copied into a buffer of exactly its size so the
  // sanitizer sees any read past the entry.
  std::vector<std::uint8_t> rsn = RsnElement(kTkip, {kCcmp}, {kAkmPsk});
  std::vector<std::uint8_t> hugePairwise = rsn;
  // Together with the next line this makes the pairwise count 65535. The one real CCMP suite is
  // still read, but the key-management suite would now start far past the element, hence
  // "Unknown".
  hugePairwise[2 + 2 + 4] = 0xFF;
  hugePairwise[2 + 2 + 4 + 1] = 0xFF;
  std::vector<std::uint8_t> longClaim = WpaElement(kTkip, {kTkip}, {kAkmPsk});
  // The element claims 255 bytes and is the last in its area, so the scan has to limit it to what
  // is there. Its real content is complete, and the result is the same as for an undamaged
  // element.
  longClaim[1] = 0xFF;

  const struct {
    const char* name;
    TestBssEntry entry;
    const char* encryption;
    const char* authentication;
  } cases[] = {
      {"pairwise count past element", WithElements(hugePairwise), "TKIP;AES", "Unknown"},
      {"element length past area", WithElements(longClaim), "TKIP", "WPA-PSK"},
      {"IELength past entry",
       [&] {
         TestBssEntry e = WithElements(rsn);
         e.ieLength = 0xFFFFFFFF;
         return e;
       }(),
       "TKIP;AES", "WPA2-PSK"},
      {"IELength cuts the element",
       [&] {
         TestBssEntry e = WithElements(rsn);
         // The 10 bytes are header 2, version 2, group suite 4 and pairwise count 2, so only the
         // group cipher TKIP can be reported.
         e.ieLength = 12 + 10;  // group suite and pairwise count only
         return e;
       }(),
       "TKIP", "Unknown"},
      {"IELength cuts the group suite",
       [&] {
         TestBssEntry e = WithElements(rsn);
         // Five bytes end one byte into the group suite. Nothing can be read from it, and with
         // privacy clear the text falls back to "None".
         e.ieLength = 12 + 5;
         return e;
       }(),
       "None", "Unknown"},
  };
  for (const auto& c : cases) {
    const std::vector<std::uint8_t> bytes = testing::EncodeBssEntry(c.entry);
    // EncodeBssEntry shrinks its vector with resize, which keeps the old capacity. Without this
    // copy, a read just past the entry could land in that spare memory and go unnoticed.
    const std::vector<std::uint8_t> exact(bytes.begin(), bytes.end());
    const BssRow row = DescribeEntry(DecodeEntry(exact), Language::English);
    EXPECT_EQ(row.encryption, c.encryption) << c.name;
    EXPECT_EQ(row.authentication, c.authentication) << c.name;
  }
}

TEST(BssList, PseudoRandomBuffersDecodeWithinBounds) {
  // Damage a well-formed list byte by byte; every result must stay inside the
  // buffer (the sanitizer build checks the reads).
  const auto base = BuildBssList({WithElements(Concat({SsidElement("abc"), WpaElement(kTkip, {kTkip}, {kAkmPsk}),
                                                       RsnElement(kCcmp, {kCcmp, kTkip}, {kAkmPsk})})),
                                  TestBssEntry{}, WithElements(RsnElement(kCcmp, {kCcmp}, {kAkm8021x}))});
  // A fixed seed repeats the same damage on each run, so a failing round can be reproduced.
  std::uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (int round = 0; round < 2000; ++round) {
    // Takes a short prefix because most of the 65536 bytes are zero fill, where damage would
    // seldom change anything.
    std::vector<std::uint8_t> buffer(base.begin(), base.begin() + 600);
    // The new value comes from the top byte, since the low bits of a generator of this kind repeat
    // after short periods.
    for (int i = 0; i < 4; ++i) buffer[next() % buffer.size()] = static_cast<std::uint8_t>(next() >> 24);
    for (Bytes bytes : WalkBssList(buffer)) {
      ASSERT_LE(bytes.data() + bytes.size(), buffer.data() + buffer.size());
      const BssEntry entry = DecodeEntry(bytes);
      const BssRow row = DescribeEntry(entry, Language::English);
      // Holds even when the damage hits SsidLength, because the length is limited to the 32-byte
      // field.
      ASSERT_LE(row.ssid.size(), 32u);
      ASSERT_EQ(ClassifyAuthentication(row.authentication), SecurityClassOf(entry.security));
    }
  }
}

}  // namespace
}  // namespace tessaly::scanlist
