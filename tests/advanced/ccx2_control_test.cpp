/*
 * Checks how the CCX settings are packed into one 32-bit word and read back. The upper half holds
 * the limit, the next byte the threshold without its sign and the low byte the options: 0x01F44B3F
 * is 500, -75 and six options on. Packing also drops options whose parent is off.
 */
#include "advanced/ccx2_control.h"

#include <gtest/gtest.h>

namespace tessaly::advanced {
namespace {

// Filled by position: six options, then threshold, then limit.
CcxSettings AllOn(std::int32_t roamDbm, std::int32_t limitMs) {
  return {true, true, true, true, true, true, roamDbm, limitMs};
}

TEST(Ccx2Control, WordsBothWays) {
  struct Case {
    std::uint32_t word;
    CcxSettings settings;
  };
  const Case cases[] = {
      {0x00FA4600, CcxSettings{}},
      {0x01F44B3F, AllOn(-75, 500)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PackCcx2Control(c.settings), c.word) << std::hex << c.word;
    EXPECT_EQ(UnpackCcx2Control(c.word), c.settings) << std::hex << c.word;
  }
  EXPECT_EQ(kCcx2AllOff, 0x00FA4600u);
}

TEST(Ccx2Control, OptionsArePackedOnlyUnderTheOnesTheyDependOn) {
  struct Case {
    CcxSettings settings;
    std::uint32_t word;
  };
  // Expected as 0x00FA5020: limit 250 instead of 1000, 0x50 for -80, and 0x20 as the only option
  // left.
  CcxSettings withoutCcx = AllOn(-80, 1000);
  withoutCcx.ccx = false;
  CcxSettings withoutMeasurements = AllOn(-80, 1000);
  withoutMeasurements.radioMeasurements = false;
  CcxSettings withoutRoaming = AllOn(-80, 1000);
  withoutRoaming.fastRoaming = false;
  const Case cases[] = {
      // Without CCX only fast roaming counts, and the limit is the default.
      {withoutCcx, 0x00FA5020},
      // Non-serving measurements need radio measurements.
      {withoutMeasurements, 0x03E85033},
      // Without fast roaming the threshold is the default 70.
      {withoutRoaming, 0x03E8461F},
  };
  for (const Case& c : cases) EXPECT_EQ(PackCcx2Control(c.settings), c.word) << std::hex << c.word;
}

TEST(Ccx2Control, ThresholdBytesOutsideTheRangeReadAsMinus70) {
  struct Case {
    std::uint32_t byte;
    std::int32_t dbm;
  };
  const Case cases[] = {{59, -70}, {60, -60}, {75, -75}, {90, -90}, {91, -70}, {0, -70}, {255, -70}};
  for (const Case& c : cases) {
    // The byte goes into bits 8 to 15; 75 gives 0x00FA4B00.
    EXPECT_EQ(UnpackCcx2Control(0x00FA0000u | (c.byte << 8)).roamDbm, c.dbm) << c.byte;
  }
}

}  // namespace
}  // namespace tessaly::advanced
