/*
 * Checks the conversion of signal strength to a percentage at its limits and between them.
 */
#include "scanlist/signal.h"

#include <gtest/gtest.h>

#include <climits>
#include <utility>

namespace tessaly::scanlist {
namespace {

// The scale bends between -80 and -81, and both int extremes must clamp without overflowing.
TEST(SignalPercent, ThresholdsAndExtremes) {
  const std::pair<std::int32_t, int> cases[] = {
      {0, 100}, {-50, 100}, {-51, 99}, {-65, 63},    {-80, 24},      {-81, 23},
      {-89, 2}, {-90, 0},   {-91, 0},  {INT_MIN, 0}, {INT_MAX, 100},
  };
  for (const auto& [rssi, percent] : cases) EXPECT_EQ(SignalPercent(rssi), percent) << rssi;
}

}  // namespace
}  // namespace tessaly::scanlist
