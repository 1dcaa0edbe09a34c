/*
 * Checks how a driver's BSS list becomes survey rows: WalkBssList cuts the buffer into entries,
 * DescribeEntry turns an entry into display texts, and ClassifyAuthentication reads the security
 * class back out of the authentication text. The list tests build a buffer with the builder's
 * helpers, often with a false length, count or byte, and compare the resulting rows. The channel
 * tables, the signal scale and the tab-separated SurveyLines are checked as well.
 */
#include "survey/bss_list.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "survey/bss_list_builder.h"
#include "survey/survey_rows.h"

namespace tessaly::survey {
namespace {

using resources::Language;
using testing::BuildBssList;
using testing::Concat;
using testing::RawElement;
using testing::RsnElement;
using testing::SsidElement;
using testing::TestBssEntry;
using testing::WpaElement;

// These are the last bytes of the suites, after the three OUI bytes. The cases below show kWrap
// and kCcmp both as "AES".
constexpr std::uint8_t kTkip = 2, kWrap = 3, kCcmp = 4;
constexpr std::uint8_t kAkm8021x = 1, kAkmPsk = 2;

std::vector<BssRow> Rows(const std::vector<std::uint8_t>& buffer, Language language = Language::English) {
  std::vector<BssRow> rows;
  // The entries point into `buffer`, which therefore has to stay alive and unchanged during the
  // loop.
  for (Bytes entry : WalkBssList(buffer)) rows.push_back(DescribeEntry(entry, language));
  return rows;
}

BssRow OnlyRow(const TestBssEntry& entry) {
  const auto rows = Rows(BuildBssList({entry}));
  EXPECT_EQ(rows.size(), 1u);
  return rows.empty() ? BssRow{} : rows[0];
}

TestBssEntry WithElements(std::vector<std::uint8_t> elements, std::uint32_t infrastructure = 1) {
  TestBssEntry entry;
  entry.elements = std::move(elements);
  entry.infrastructure = infrastructure;
  return entry;
}

// The expected values fit two lines of 2.6 points per dB with fractions cut off: 2.6 * (rssi + 90)
// below -80, and 24 + 2.6 * (rssi + 80) from there on. So -81 gives 23.4, shown as 23, and -65
// gives 24 + 39 = 63. At -50 the second line reaches 102 and is held at 100. INT_MIN and INT_MAX
// would overflow such arithmetic unless the ends are handled first.
TEST(SignalPercent, ThresholdsAndExtremes) {
  const std::pair<std::int32_t, int> cases[] = {
      {0, 100}, {-50, 100}, {-51, 99}, {-65, 63},    {-80, 24},      {-81, 23},
      {-89, 2}, {-90, 0},   {-91, 0},  {INT_MIN, 0}, {INT_MAX, 100},
  };
  for (const auto& [rssi, percent] : cases) EXPECT_EQ(SignalPercent(rssi), percent) << rssi;
}

TEST(ChannelTable, EndsAndLookups) {
  const auto& table = ChannelTable();
  ASSERT_EQ(table.size(), 41u);
  EXPECT_EQ(table.front().channel, 1u);
  EXPECT_EQ(table.front().frequency_khz, 2412000u);
  EXPECT_EQ(table[12].frequency_khz, 2472000u);
  // Channel 14 breaks the 5 MHz step: 2472 + 5 would be 2477, but it lies at 2484.
  EXPECT_EQ(table[13].channel, 14u);
  EXPECT_EQ(table[13].frequency_khz, 2484000u);
  EXPECT_EQ(table[14].channel, 34u);
  EXPECT_EQ(table[14].frequency_khz, 5170000u);
  EXPECT_EQ(table.back().channel, 161u);
  EXPECT_EQ(table.back().frequency_khz, 5805000u);
  // The round trip also fails if two rows share a channel or a frequency but differ in the other.
  for (const ChannelRow& row : table) {
    EXPECT_EQ(ChannelOfFrequency(row.frequency_khz), row.channel);
    EXPECT_EQ(FrequencyOfChannel(row.channel), row.frequency_khz);
  }
  EXPECT_EQ(ChannelOfFrequency(2437000), 6u);
  EXPECT_EQ(ChannelOfFrequency(5745000), 149u);
  EXPECT_FALSE(ChannelOfFrequency(2414000));  // 2 MHz above channel 1: no tolerance
  EXPECT_FALSE(ChannelOfFrequency(0));
  EXPECT_FALSE(FrequencyOfChannel(15));
  EXPECT_FALSE(FrequencyOfChannel(0));
}

std::vector<std::uint32_t> Span(std::uint32_t first, std::uint32_t last) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t c = first; c <= last; ++c) out.push_back(c);
  return out;
}

// Modes 0 and 1 give only the region's 2.4 GHz channels, 2 only the 5 GHz list `a`, and 3 both,
// with the 2.4 GHz ones first. Mode 9 falls back to the 2.4 GHz channels, and regions 8 and
// 0xFFFFFFFF to 1 to 11. The order counts, since whole vectors are compared.
TEST(AllowedChannels, RegionsAndModes) {
  const std::vector<std::uint32_t> a = {36, 40, 44, 48, 52, 56, 60, 64, 149, 153, 157, 161};
  auto with_a = [&](std::vector<std::uint32_t> channels) {
    channels.insert(channels.end(), a.begin(), a.end());
    return channels;
  };
  const struct {
    std::uint32_t region, mode;
    std::vector<std::uint32_t> expected;
  } cases[] = {
      {0, 0, Span(1, 11)},
      {1, 1, Span(1, 11)},
      {2, 0, Span(1, 13)},
      {3, 0, {10, 11}},
      {4, 1, Span(10, 13)},
      {5, 0, {14}},
      {6, 0, Span(1, 14)},
      {7, 0, Span(3, 9)},
      {8, 0, Span(1, 11)},
      {0xFFFFFFFF, 1, Span(1, 11)},
      {2, 2, a},
      {4, 3, with_a(Span(10, 13))},
      {5, 3, with_a({14})},
      {3, 9, {10, 11}},
  };
  for (const auto& c : cases) EXPECT_EQ(AllowedChannels(c.region, c.mode), c.expected) << c.region << "/" << c.mode;
}

TEST(BssList, PlainEntriesDecodeInDriverOrderWithDuplicates) {
  TestBssEntry wep;
  wep.ssid = "Office";
  wep.mac = {0x00, 0x0a, 0xbc, 0xde, 0xf0, 0x01};
  wep.privacy = 1;
  wep.rssi = -51;
  wep.ds_config = 2412000;
  // Copied so that SSID and MAC repeat: both rows must survive. The 2414000 kHz set below is in no
  // table row, so its channel is an empty text.
  TestBssEntry open = wep;
  open.privacy = 0;
  open.infrastructure = 0;
  open.ds_config = 2414000;
  open.rssi = -95;

  const auto rows = Rows(BuildBssList({wep, open}));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (BssRow{"Office", "00-0A-BC-DE-F0-01", "99%", "1", "WEP", "Unknown", "Infrastructure"}));
  EXPECT_EQ(rows[1], (BssRow{"Office", "00-0A-BC-DE-F0-01", "0%", "", "None", "Unknown", "Ad hoc"}));
}

TEST(BssList, SsidIsCutAtNulAndAtItsLength) {
  TestBssEntry entry;
  // The explicit 5 keeps the bytes after the NUL; from the plain literal the string would end at
  // "ab".
  entry.ssid = std::string("ab\0cd", 5);
  EXPECT_EQ(OnlyRow(entry).ssid, "ab");
  entry.ssid = "abcdef";
  entry.ssid_length = 3;
  EXPECT_EQ(OnlyRow(entry).ssid, "abc");
  entry.ssid_length = 0;  // hidden network
  EXPECT_EQ(OnlyRow(entry).ssid, "");
  entry.ssid = std::string(32, 'z');
  entry.ssid_length = 0xFFFFFFFF;  // never beyond the 32 SSID bytes
  EXPECT_EQ(OnlyRow(entry).ssid, std::string(32, 'z'));
  entry.ssid = "\xE5\x8F\xB0\xFF";  // 8-bit bytes pass as they are
  entry.ssid_length.reset();
  EXPECT_EQ(OnlyRow(entry).ssid, "\xE5\x8F\xB0\xFF");
}

TEST(BssList, NetworkTypeTexts) {
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0, "Ad hoc"}, {1, "Infrastructure"}, {2, "Auto"}, {7, "Unknown"}};
  for (const auto& [mode, text] : cases) {
    TestBssEntry entry;
    entry.infrastructure = mode;
    EXPECT_EQ(OnlyRow(entry).network_type, text);
  }
}

TEST(BssList, LanguageChangesOnlyTableTexts) {
  TestBssEntry wep;
  wep.privacy = 1;
  const auto zh =
      Rows(BuildBssList({wep, WithElements(WpaElement(kTkip, {kTkip}, {kAkmPsk}))}), Language::TraditionalChinese);
  ASSERT_EQ(zh.size(), 2u);
  EXPECT_EQ(zh[0].encryption, resources::LoadString(124, Language::TraditionalChinese));
  EXPECT_EQ(zh[0].authentication, resources::LoadString(107, Language::TraditionalChinese));
  // Without this, a lookup that fell back to English would pass the comparison above.
  EXPECT_NE(zh[0].authentication, "Unknown");
  EXPECT_EQ(zh[1].encryption, "TKIP");
  EXPECT_EQ(zh[1].authentication, "WPA-PSK");
}

struct ElementCase {
  const char* name;
  std::vector<std::uint8_t> elements;
  std::uint32_t infrastructure;
  std::uint32_t privacy;
  const char* encryption;
  const char* authentication;
  BssSecurityClass security_class;
};

// The encryption text starts from the privacy flag, "WEP" for 1 and "None" for 0, and recognised
// cipher suites replace it. Suites are gathered over the WPA and RSN elements, each name once:
// TKIP as group and pairwise plus CCMP gives "TKIP;AES". Foreign suites differ in reach: a
// pairwise one ends just that loop, a group one the whole scan.
TEST(BssList, ElementScanRules) {
  // Shares the OUI of a WPA element but has type 2 instead of 1. At this size it ends the scan,
  // while the 6-byte vendor element in the table is skipped.
  const std::vector<std::uint8_t> vendor24 =
      RawElement(221, {0x00, 0x50, 0xF2, 0x02, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  std::vector<std::uint8_t> foreign_pairwise = RsnElement(kTkip, {kCcmp, kTkip}, {kAkmPsk});
  // Offset 11: id and length (2), version (2), group suite (4) and pairwise count (2) come first,
  // then the suite's second OUI byte.
  foreign_pairwise[2 + 2 + 4 + 2 + 1] = 0x99;  // first pairwise suite under another OUI
  std::vector<std::uint8_t> foreign_group = RsnElement(kTkip, {kCcmp}, {kAkmPsk});
  foreign_group[2 + 2 + 1] = 0x99;
  std::vector<std::uint8_t> foreign_akm = WpaElement(kTkip, {kTkip}, {kAkmPsk});
  // Offset 20: a WPA element has 4 bytes of OUI and type before its version, so group suite,
  // pairwise count, one pairwise suite and the AKM count lead to the first OUI byte of the AKM
  // suite.
  foreign_akm[2 + 4 + 2 + 4 + 2 + 4 + 2] = 0x01;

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
      {"foreign pairwise suite ends pairwise loop only", foreign_pairwise, 1, 1, "TKIP", "WPA2-PSK",
       BssSecurityClass::Wpa2Psk},
      {"foreign group suite stops the scan", Concat({foreign_group, WpaElement(kTkip, {kTkip}, {kAkmPsk})}), 1, 1,
       "WEP", "Unknown", BssSecurityClass::None},
      {"foreign akm sets nothing", foreign_akm, 1, 1, "TKIP", "Unknown", BssSecurityClass::None},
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
    EXPECT_EQ(ClassifyAuthentication(row.authentication), c.security_class) << c.name;
  }
}

// The second row proves that the walk steps on correctly from a short entry. MAC, 76% and channel
// 6 come from the defaults of TestBssEntry, so changing those changes this row and the SurveyLines
// texts.
TEST(BssList, ShortFormShowsFixedFieldsOnlyAndWalkContinues) {
  TestBssEntry short_entry;
  short_entry.short_form = true;
  short_entry.privacy = 1;
  short_entry.ssid = "old";
  TestBssEntry next = WithElements(RsnElement(kCcmp, {kCcmp}, {kAkmPsk}));
  next.ssid = "new";
  const auto rows = Rows(BuildBssList({short_entry, next}));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (BssRow{"old", "00-11-22-33-44-55", "76%", "6", "WEP", "Unknown", "Infrastructure"}));
  EXPECT_EQ(rows[1].ssid, "new");
  EXPECT_EQ(rows[1].authentication, "WPA2-PSK");
}

// A bad Length ends the walk: entries before it are kept and those after it are lost, so Length 0
// between two good ones leaves 1. The first entry starts at 4, behind the count, so in a buffer of
// 65536 bytes a Length of 65532 just fits and 65533 is one too many. Length 0xFFFFFFF0 would wrap
// round if added to the offset in 32 bits, and then look small enough.
TEST(BssList, MalformedListsEndTheWalkSafely) {
  TestBssEntry good;
  const std::size_t good_size = testing::EncodeBssEntry(good).size();
  auto with_length = [&](std::uint32_t length) {
    TestBssEntry e;
    e.length = length;
    return e;
  };
  const struct {
    const char* name;
    std::vector<std::uint8_t> buffer;
    std::size_t entries;
  } cases[] = {
      {"never filled", std::vector<std::uint8_t>(65536, 0), 0},
      {"count beyond entries, zero Length", BuildBssList({good, good}, 5), 2},
      {"Length 0", BuildBssList({good, with_length(0), good}), 1},
      {"Length below fixed fields", BuildBssList({good, with_length(60)}), 1},
      {"Length between the forms", BuildBssList({good, with_length(110)}), 1},
      {"Length past the buffer", BuildBssList({good, with_length(0xFFFFFFF0)}), 1},
      {"Length to the last byte", BuildBssList({with_length(65532)}), 1},
      {"Length one past the last byte", BuildBssList({with_length(65533)}), 0},
      {"buffer shorter than a count", std::vector<std::uint8_t>{1, 0}, 0},
      {"buffer shorter than an entry",
       [&] {
         auto list = BuildBssList({good});
         // Keeps the count and 100 bytes, so the only entry no longer fits.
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
      // The result is unused; the call is there to make the reads happen.
      DescribeEntry(entry, Language::English);
    }
  }
  // A huge count over a buffer full of entries is bounded by the buffer.
  const auto full = BuildBssList(std::vector<TestBssEntry>(65536 / good_size + 5, good), 0xFFFFFFFF);
  // The division rounds down, since an entry cut off by the end of the buffer does not count.
  EXPECT_EQ(WalkBssList(full).size(), (65536 - 4) / good_size);
}

TEST(BssList, ElementLengthsBeyondTheirAreaStayInside) {
  // Each entry's bytes are copied into a buffer of exactly its size so the
  // sanitizer sees any read past the entry.
  std::vector<std::uint8_t> rsn = RsnElement(kTkip, {kCcmp}, {kAkmPsk});
  std::vector<std::uint8_t> huge_pairwise = rsn;
  // Offsets 8 and 9 are the pairwise count, now 65535. The suite loop has to stop at the element's
  // end, and no AKM suite is left to read after it, hence "Unknown".
  huge_pairwise[2 + 2 + 4] = 0xFF;
  huge_pairwise[2 + 2 + 4 + 1] = 0xFF;
  std::vector<std::uint8_t> long_claim = WpaElement(kTkip, {kTkip}, {kAkmPsk});
  long_claim[1] = 0xFF;

  const struct {
    const char* name;
    TestBssEntry entry;
    const char* encryption;
    const char* authentication;
  } cases[] = {
      {"pairwise count past element", WithElements(huge_pairwise), "TKIP;AES", "Unknown"},
      {"element length past area", WithElements(long_claim), "TKIP", "WPA-PSK"},
      {"IELength past entry",
       [&] {
         TestBssEntry e = WithElements(rsn);
         e.ie_length = 0xFFFFFFFF;
         return e;
       }(),
       "TKIP;AES", "WPA2-PSK"},
      {"IELength cuts the element",
       [&] {
         TestBssEntry e = WithElements(rsn);
         // 12 fixed bytes come before the elements; the 10 are id and length (2), version (2),
         // group suite (4) and pairwise count (2).
         e.ie_length = 12 + 10;  // group suite and pairwise count only
         return e;
       }(),
       "TKIP", "Unknown"},
      {"IELength cuts the group suite",
       [&] {
         TestBssEntry e = WithElements(rsn);
         // Leaves one byte of the group suite, too little to name a cipher.
         e.ie_length = 12 + 5;
         return e;
       }(),
       "None", "Unknown"},
  };
  for (const auto& c : cases) {
    const std::vector<std::uint8_t> bytes = testing::EncodeBssEntry(c.entry);
    const std::vector<std::uint8_t> exact(bytes.begin(), bytes.end());
    const BssRow row = DescribeEntry(exact, Language::English);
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
  std::uint32_t seed = 12345;
  // Unsigned arithmetic wraps at 32 bits, and the fixed seed gives the same bytes in each run, so
  // a failure can be repeated.
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (int round = 0; round < 2000; ++round) {
    // Each round damages a fresh copy, so at most four bytes differ from the good list.
    std::vector<std::uint8_t> buffer(base.begin(), base.begin() + 600);
    // The right side is evaluated first, so one step gives the value, from its top 8 bits, and the
    // next step the position.
    for (int i = 0; i < 4; ++i) buffer[next() % buffer.size()] = static_cast<std::uint8_t>(next() >> 24);
    for (Bytes entry : WalkBssList(buffer)) {
      ASSERT_LE(entry.data() + entry.size(), buffer.data() + buffer.size());
      const BssRow row = DescribeEntry(entry, Language::English);
      ASSERT_LE(row.ssid.size(), 32u);
      ClassifyAuthentication(row.authentication);
    }
  }
}

// "WPA" is part of each longer name, so the order of the tests decides: WPA2-PSK comes first, then
// WPA2, then WPA-PSK, with plain WPA after them. So "WPA-PSK;WPA2" is Wpa2, although WPA-PSK
// stands first in the text. Case counts: "wpa2-psk" matches nothing.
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

// A raw tab or newline in an SSID would break the columns or the line, so they become \x09 and
// \x0A, and the backslash itself becomes \x5C to keep the escapes unambiguous. A hidden network
// leaves its field empty but keeps the tab, so the other columns do not shift.
TEST(SurveyLines, OneTabSeparatedLinePerEntryWithControlBytesEscaped) {
  TestBssEntry entry = WithElements(RsnElement(kCcmp, {kCcmp}, {kAkmPsk}));
  entry.ssid = "a\tb\nc\\";
  entry.rssi = -40;
  TestBssEntry hidden;
  hidden.ssid_length = 0;
  hidden.privacy = 1;
  const auto lines = SurveyLines(BuildBssList({entry, hidden}), Language::English);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "a\\x09b\\x0Ac\\x5C\t00-11-22-33-44-55\t100%\t6\tAES\tWPA2-PSK\tInfrastructure\t5");
  EXPECT_EQ(lines[1], "\t00-11-22-33-44-55\t76%\t6\tWEP\tUnknown\tInfrastructure\t0");
}

}  // namespace
}  // namespace tessaly::survey
