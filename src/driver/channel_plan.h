#pragma once
// Channels and their centre frequencies, and the channels a country region
// allows in a wireless mode: wherever a frequency is shown as a channel or a
// channel is sent as a frequency.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tessaly::driver {

struct ChannelRow {
  std::uint32_t channel;
  std::uint32_t frequencyKhz;
};
inline constexpr std::size_t kChannelTableSize = 41;
// Channels 1-14, then the 5 GHz channels; the first row is the fallback.
const std::array<ChannelRow, kChannelTableSize>& ChannelTable();
// Exact matches only, first row first.
std::optional<std::uint32_t> ChannelOfFrequency(std::uint32_t frequencyKhz);
std::optional<std::uint32_t> FrequencyOfChannel(std::uint32_t channel);

// Channel plan of a country region and wireless mode (0 B/G, 1 B, 2 A, 3 A/B/G).
std::vector<std::uint32_t> AllowedChannels(std::uint32_t regionCode, std::uint32_t wirelessMode);

}  // namespace tessaly::driver
