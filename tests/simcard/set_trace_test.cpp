/*
 * Checks the bounded record of sets a card has received and the text written from it. Add drops
 * the oldest entries to stay within a byte limit and an entry limit, and counts what it dropped.
 * FormatTraceLine and TraceLineBytes have to agree, because the byte limit is measured in
 * formatted text. WriteTraceText hands that text to a callback in chunks, with key and password
 * bytes already replaced by stars.
 */
#include "card/set_trace.h"

#include <gtest/gtest.h>

#include <random>

namespace tessaly::sim {
namespace {

constexpr std::uint32_t kTxPowerSet = 0x0DF10118;

// Fills the payload with the low byte of n, so sets with different numbers below 256 can be told
// apart in the text unless they are empty.
TraceEntry SetOf(std::uint32_t n, std::size_t bytes, bool refused = false) {
  return {kTxPowerSet, std::vector<std::uint8_t>(bytes, static_cast<std::uint8_t>(n)), refused};
}

TEST(SetTrace, DropsTheOldestSetsToStayWithinItsBytes) {
  const std::size_t limit = kMinTraceLimitBytes + 1000;
  SetTrace trace(limit);
  std::vector<TraceEntry> sent;
  std::mt19937 random(3);
  for (std::uint32_t n = 0; n < 200; ++n) {
    sent.push_back(SetOf(n, random() % 20000, n % 3 == 0));
    trace.Add(sent.back());
    // Checked after each Add, so trimming has to happen there and not later when the trace is
    // read.
    ASSERT_LE(trace.bytes(), limit) << "after set " << n;
  }
  const auto& kept = trace.entries();
  ASSERT_FALSE(kept.empty());
  // Needed further down as well: with nothing dropped, the index dropped() - 1 would wrap around.
  ASSERT_GT(trace.dropped(), 0u);
  ASSERT_EQ(trace.dropped() + kept.size(), sent.size());
  // The newest sets stay, in the order received; the counted bytes are the
  // bytes of their text.
  std::size_t text = 0;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const std::string line = FormatTraceLine(kept[i]);
    // Dropping takes entries from the front only, so kept[i] is sent[dropped + i]. With 190
    // dropped, kept[0] is set 190.
    EXPECT_EQ(line, FormatTraceLine(sent[trace.dropped() + i])) << i;
    text += line.size() + 1;
  }
  EXPECT_EQ(text, trace.bytes());
  // The newest dropped set must not fit beside those kept, otherwise the trace threw away more
  // than it had to.
  EXPECT_GT(text + TraceLineBytes(sent[trace.dropped() - 1]), limit) << "a dropped set would have fitted";

  trace.Clear();
  EXPECT_TRUE(trace.entries().empty());
  EXPECT_EQ(trace.dropped(), 0u);
  EXPECT_EQ(trace.bytes(), 0u);
}

TEST(SetTrace, AlwaysKeepsTheNewestSetWhateverTheLimit) {
  SetTrace trace(1);
  trace.Add(SetOf(1, 10));
  // The largest payload, refused, takes exactly kMinTraceLimitBytes as text. That leaves no room
  // for the first set's 36 bytes, so the first one goes.
  trace.Add(SetOf(2, platform::kMaxFramePayload, true));
  ASSERT_EQ(trace.entries().size(), 1u);
  EXPECT_EQ(trace.dropped(), 1u);
  EXPECT_EQ(TraceLineBytes(trace.entries().back()), kMinTraceLimitBytes);
}

TEST(SetTrace, WritesTheDroppedCountFirstThenTheLinesInBoundedChunks) {
  constexpr std::size_t kChunk = 300;
  // The second argument caps the number of entries at 4. Seven sets are added in all, far below
  // the byte limit, so this cap alone drops three.
  SetTrace trace(kDefaultTraceLimitBytes, 4);
  const auto written = [&trace](std::vector<std::string>& chunks) {
    return WriteTraceText(
        trace,
        [&chunks](std::string_view chunk) {
          chunks.emplace_back(chunk);
          return true;
        },
        kChunk);
  };
  std::vector<std::string> chunks;
  ASSERT_TRUE(written(chunks));
  EXPECT_TRUE(chunks.empty()) << "an empty trace writes nothing";

  trace.Add(SetOf(1, 2));
  ASSERT_TRUE(written(chunks));
  EXPECT_EQ(chunks, std::vector<std::string>{"SET 0x0DF10118 0101\n"}) << "no dropped line while nothing dropped";

  for (std::uint32_t n = 2; n <= 7; ++n) trace.Add(SetOf(n, 100));
  chunks.clear();
  ASSERT_TRUE(written(chunks));
  std::string text;
  for (const std::string& chunk : chunks) {
    // A chunk may pass kChunk by less than one line. A line here is 15 + 200 + 1 = 216 bytes, so
    // each chunk stays below 516, and the 887 bytes of text need at least two.
    EXPECT_LT(chunk.size(), kChunk + TraceLineBytes(SetOf(0, 100)));
    text += chunk;
  }
  EXPECT_GT(chunks.size(), 1u);
  std::string expected = "# 3 older sets dropped\n";
  for (std::uint32_t n = 4; n <= 7; ++n) expected += FormatTraceLine(SetOf(n, 100)) + "\n";
  EXPECT_EQ(text, expected);

  int calls = 0;
  // More than one chunk is waiting, so a single call shows that the false stopped the writing; it
  // also becomes the return value.
  EXPECT_FALSE(WriteTraceText(
      trace,
      [&calls](std::string_view) {
        ++calls;
        return false;
      },
      kChunk));
  EXPECT_EQ(calls, 1) << "a client gone stops the writing";
}

TEST(SetTrace, KeysAndPasswordsShowAsStars) {
  constexpr std::uint32_t kAddKeySet = 0x0D81011D;
  constexpr std::uint32_t kLeapSet = 0x0DF1011C;
  // A key record: 32 bytes of header (0x11), then the key (0xAB).
  std::vector<std::uint8_t> keyRecord(32, 0x11);
  keyRecord.resize(44, 0xAB);
  // A LEAP block: flags and user name (0x22), password (0xCD), 4 bytes (0x33).
  std::vector<std::uint8_t> leap(264, 0x22);
  leap.resize(520, 0xCD);
  leap.resize(524, 0x33);
  struct Case {
    const char* name;
    TraceEntry entry;
    std::string expected;
  };
  // The star run is always eight long, so it does not give away the length of the secret: 12 key
  // bytes and 36 or 256 password bytes look alike. A record cut before its secret begins gets no
  // stars.
  const Case cases[] = {
      {"key record", {kAddKeySet, keyRecord, false}, "SET 0x0D81011D " + std::string(64, '1') + "********"},
      {"refused key record",
       {kAddKeySet, keyRecord, true},
       "SET 0x0D81011D " + std::string(64, '1') + "******** refused"},
      {"key record cut inside its header",
       {kAddKeySet, std::vector<std::uint8_t>(3, 0x11), false},
       "SET 0x0D81011D 111111"},
      {"LEAP block",
       {kLeapSet, leap, false},
       "SET 0x0DF1011C " + std::string(528, '2') + "********" + std::string(8, '3')},
      {"LEAP block cut inside its password",
       {kLeapSet, std::vector<std::uint8_t>(leap.begin(), leap.begin() + 300), false},
       "SET 0x0DF1011C " + std::string(528, '2') + "********"},
      {"nothing secret", {kTxPowerSet, std::vector<std::uint8_t>{0xAB, 0xCD}, false}, "SET 0x0DF10118 abcd"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatTraceLine(c.entry), c.expected) << c.name;
    // The size must count the stars and not the hidden bytes. The first row gives 15 + 64 + 8 + 1
    // = 88.
    EXPECT_EQ(TraceLineBytes(c.entry), c.expected.size() + 1) << c.name;
  }
  SetTrace trace;
  trace.Add(cases[0].entry);
  std::string text;
  WriteTraceText(trace, [&text](std::string_view chunk) {
    text += chunk;
    return true;
  });
  EXPECT_EQ(text, cases[0].expected + "\n");
  // Payload digits are lower case, so a leaked 0xAB would show as "ab"; the upper-case OID cannot
  // match by accident.
  EXPECT_EQ(text.find("ab"), std::string::npos) << "no key byte in the output";
}

}  // namespace
}  // namespace tessaly::sim
