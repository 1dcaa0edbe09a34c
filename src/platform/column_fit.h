#pragma once
// Column widths of a report list: each column gets its preferred width (a
// share of the list) but never less than its contents need, and columns
// with room to spare give it up so that the list needs no horizontal scroll
// bar while the needed widths fit.
#include <span>
#include <vector>

namespace tessaly::platform {

// Widths for `available` pixels: at least `needed[i]` each; from
// max(preferred, needed) the columns above their need give back what the
// sum exceeds `available`, in proportion to their room to spare. When the
// needed widths alone exceed `available`, each column gets its need.
// `preferred` and `needed` have one entry per column.
std::vector<int> FitColumnWidths(std::span<const int> preferred, std::span<const int> needed, int available);

}  // namespace tessaly::platform
