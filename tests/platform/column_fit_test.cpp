/*
 * Checks FitColumnWidths with a table of exact results and with a sweep over list widths. Both
 * tests hold that no column ends up narrower than its need, even where the needs together exceed
 * the list. The sweep adds that the total stays within the list as long as the needs fit.
 */
#include "platform/column_fit.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace tessaly::platform {
namespace {

struct Case {
  std::string name;
  std::vector<int> preferred;
  std::vector<int> needed;
  int available;
  std::vector<int> widths;
};

int Sum(const std::vector<int>& widths) {
  return std::accumulate(widths.begin(), widths.end(), 0);
}

TEST(ColumnFit, WidthsCoverTheNeedAndFitWhereTheyCan) {
  const std::vector<Case> cases = {
      {"preferred widths that fit stay", {100, 50, 50}, {40, 30, 20}, 200, {100, 50, 50}},
      {"room left over stays unused", {60, 40}, {10, 10}, 300, {60, 40}},
      {"a narrow column grows to its need", {100, 20, 50}, {40, 45, 20}, 300, {100, 45, 50}},
      // 205 wanted in 200: the 5 come from the room of columns 0 and 2 (60 and 30).
      {"the excess comes from the room to spare", {100, 20, 50}, {40, 55, 20}, 200, {96, 55, 49}},
      {"needs beyond the width: each gets its need", {100, 20, 50}, {120, 60, 70}, 200, {120, 60, 70}},
      {"no room to spare anywhere", {30, 30}, {30, 30}, 50, {30, 30}},
      {"rounding leftovers come from the left", {10, 10, 10}, {0, 0, 0}, 28, {9, 9, 10}},
      {"negative needs read as none", {10, -5}, {-1, -5}, 5, {5, 0}},
  };
  // In the row with 205 wanted in 200, the excess of 5 is shared by room, 3.33 to 1.67. The whole
  // parts 3 and 1 leave one unit, which the leftmost column gives up, so 100 and 50 become 96 and
  // 49.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<int> widths = FitColumnWidths(c.preferred, c.needed, c.available);
    ASSERT_EQ(widths.size(), c.preferred.size());
    for (std::size_t i = 0; i < widths.size(); ++i) EXPECT_GE(widths[i], std::max(c.needed[i], 0)) << i;
    EXPECT_EQ(widths, c.widths);
  }
}

// Whatever the figures, the result never needs a scroll bar while the needs fit.
TEST(ColumnFit, NeverWiderThanTheListWhileTheNeedsFit) {
  const std::vector<int> preferred = {161, 154, 56, 49, 91, 91, 112};
  const std::vector<int> needed = {80, 120, 48, 62, 70, 131, 92};
  // The sweep starts at 603, where no column has room to spare, and ends at 799, past the 767
  // wanted once each column has grown to its need.
  for (int available = Sum(needed); available <= 800; available += 7) {
    SCOPED_TRACE(available);
    const std::vector<int> widths = FitColumnWidths(preferred, needed, available);
    EXPECT_LE(Sum(widths), available);
    for (std::size_t i = 0; i < widths.size(); ++i) EXPECT_GE(widths[i], needed[i]) << i;
  }
}

}  // namespace
}  // namespace tessaly::platform
