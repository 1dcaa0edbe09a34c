#include "platform/column_fit.h"

#include <algorithm>
#include <cstdint>

namespace tessaly::platform {

std::vector<int> FitColumnWidths(std::span<const int> preferred, std::span<const int> needed, int available) {
  const std::size_t count = std::min(preferred.size(), needed.size());
  std::vector<int> widths(count);
  std::int64_t total = 0;
  std::int64_t spare = 0;
  for (std::size_t i = 0; i < count; ++i) {
    widths[i] = std::max({preferred[i], needed[i], 0});
    total += widths[i];
    spare += widths[i] - std::max(needed[i], 0);
  }
  const std::int64_t excess = total - available;
  if (excess <= 0 || spare == 0) return widths;
  const std::int64_t giveBack = std::min(excess, spare);
  // Each column gives its share rounded down; the rest is taken one pixel at
  // a time from the columns that still have room, left to right.
  std::int64_t given = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::int64_t room = widths[i] - std::max(needed[i], 0);
    const std::int64_t share = room * giveBack / spare;
    widths[i] -= static_cast<int>(share);
    given += share;
  }
  for (std::size_t i = 0; i < count && given < giveBack; ++i) {
    if (widths[i] > std::max(needed[i], 0)) {
      --widths[i];
      ++given;
    }
  }
  return widths;
}

}  // namespace tessaly::platform
