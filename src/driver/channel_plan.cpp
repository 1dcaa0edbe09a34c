/*
 * Maps channels to centre frequencies and back through one table built at compile time, and lists
 * the channels a region and mode permit. The lookups scan that table and return nothing for a
 * value it lacks. The allowed list comes from its own ranges, so a channel can have a frequency
 * here and still never be offered, such as 100.
 */
#include "driver/channel_plan.h"

#include <iterator>

namespace tessaly::driver {
namespace {

constexpr std::array<ChannelRow, kChannelTableSize> MakeChannelTable() {
  std::array<ChannelRow, kChannelTableSize> table{};
  std::size_t i = 0;
  // Channels 1-13 lie 5 MHz apart, so channel 6 is 2412000 + 25000 = 2437000 kHz. Channel 14
  // breaks the step and gets its own row.
  for (std::uint32_t channel = 1; channel <= 13; ++channel) table[i++] = {channel, 2412000 + 5000 * (channel - 1)};
  table[i++] = {14, 2484000};
  constexpr std::uint32_t k5GHz[] = {34,  36,  38,  40,  42,  44,  46,  48,  52,  56,  60,  64,  100, 104,
                                     108, 112, 116, 120, 124, 128, 132, 136, 140, 149, 153, 157, 161};
  for (std::uint32_t channel : k5GHz) table[i++] = {channel, 5000000 + 5000 * channel};
  return table;
}
constexpr std::array<ChannelRow, kChannelTableSize> kChannelTable = MakeChannelTable();
// The rows are 13 + 1 + 27 = 41. With fewer channels the last row would stay zero and fail here.
static_assert(kChannelTable.back().channel == 161 && kChannelTable.back().frequencyKhz == 5805000);

}  // namespace

const std::array<ChannelRow, kChannelTableSize>& ChannelTable() {
  return kChannelTable;
}

std::optional<std::uint32_t> ChannelOfFrequency(std::uint32_t frequencyKhz) {
  for (const ChannelRow& row : kChannelTable) {
    if (row.frequencyKhz == frequencyKhz) return row.channel;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> FrequencyOfChannel(std::uint32_t channel) {
  for (const ChannelRow& row : kChannelTable) {
    if (row.channel == channel) return row.frequencyKhz;
  }
  return std::nullopt;
}

std::vector<std::uint32_t> AllowedChannels(std::uint32_t regionCode, std::uint32_t wirelessMode) {
  struct Range {
    std::uint32_t first, last;
  };
  static constexpr Range kRegions[] = {{1, 11}, {1, 11}, {1, 13}, {10, 11}, {10, 13}, {14, 14}, {1, 14}, {3, 9}};
  static constexpr std::uint32_t k5GHz[] = {36, 40, 44, 48, 52, 56, 60, 64, 149, 153, 157, 161};
  std::vector<std::uint32_t> channels;
  if (wirelessMode != 2) {
    // Region 4 gives channels 10-13; a code of 8 or more falls back to 1-11. Mode 3 appends the 5
    // GHz list after these, whatever the region.
    const Range range = regionCode < std::size(kRegions) ? kRegions[regionCode] : Range{1, 11};
    for (std::uint32_t channel = range.first; channel <= range.last; ++channel) channels.push_back(channel);
  }
  if (wirelessMode == 2 || wirelessMode == 3) channels.insert(channels.end(), std::begin(k5GHz), std::end(k5GHz));
  return channels;
}

}  // namespace tessaly::driver
