/*
 * Checks the fixed table that pairs channels with frequencies, and the list of channels allowed
 * for a region and wireless mode. Lookups must match exactly in both directions. The allowed lists
 * are compared in order, with 2.4 GHz channels ahead of 5 GHz ones.
 */
#include "driver/channel_plan.h"

#include <gtest/gtest.h>

namespace tessaly::driver {
namespace {

TEST(ChannelTable, EndsAndLookups) {
  const auto& table = ChannelTable();
  ASSERT_EQ(table.size(), 41u);
  EXPECT_EQ(table.front().channel, 1u);
  EXPECT_EQ(table.front().frequencyKhz, 2412000u);
  EXPECT_EQ(table[12].frequencyKhz, 2472000u);
  // Indexes 0 to 12 hold channels 1 to 13, so channel 14 sits at index 13 and the 5 GHz rows start
  // at 14.
  EXPECT_EQ(table[13].channel, 14u);
  EXPECT_EQ(table[13].frequencyKhz, 2484000u);
  EXPECT_EQ(table[14].channel, 34u);
  EXPECT_EQ(table[14].frequencyKhz, 5170000u);
  EXPECT_EQ(table.back().channel, 161u);
  EXPECT_EQ(table.back().frequencyKhz, 5805000u);
  for (const ChannelRow& row : table) {
    EXPECT_EQ(ChannelOfFrequency(row.frequencyKhz), row.channel);
    EXPECT_EQ(FrequencyOfChannel(row.channel), row.frequencyKhz);
  }
  EXPECT_EQ(ChannelOfFrequency(2437000), 6u);
  EXPECT_EQ(ChannelOfFrequency(5745000), 149u);
  EXPECT_FALSE(ChannelOfFrequency(2414000));  // 2 MHz above channel 1: no tolerance
  EXPECT_FALSE(ChannelOfFrequency(0));
  EXPECT_FALSE(FrequencyOfChannel(15));
  EXPECT_FALSE(FrequencyOfChannel(0));
}

// Both ends are included: Span(3, 9) gives seven channels.
std::vector<std::uint32_t> Span(std::uint32_t first, std::uint32_t last) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t c = first; c <= last; ++c) out.push_back(c);
  return out;
}

TEST(AllowedChannels, RegionsAndModes) {
  const std::vector<std::uint32_t> a = {36, 40, 44, 48, 52, 56, 60, 64, 149, 153, 157, 161};
  auto withA = [&](std::vector<std::uint32_t> channels) {
    channels.insert(channels.end(), a.begin(), a.end());
    return channels;
  };
  // Modes 0 and 1 give the region's 2.4 GHz list, 2 just the 5 GHz list and 3 both; mode 9 acts
  // like 0. Regions 8 and 0xFFFFFFFF get channels 1 to 11, as region 0 does.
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
      {4, 3, withA(Span(10, 13))},
      {5, 3, withA({14})},
      {3, 9, {10, 11}},
  };
  for (const auto& c : cases) EXPECT_EQ(AllowedChannels(c.region, c.mode), c.expected) << c.region << "/" << c.mode;
}

}  // namespace
}  // namespace tessaly::driver
