/*
 * Checks the packing of CCX settings into one 32-bit control word, the unpacking, and the reading
 * of that word from the adapter's registry key. The upper 16 bits hold the time limit in
 * milliseconds, the next byte the roaming threshold as a positive number, and the low byte the
 * option flags. Packing drops options whose parent option is off, so the round trip is checked on
 * the default and the all-on settings.
 */
#include "driver/ccx2_control.h"

#include <gtest/gtest.h>

#include "support/test_root.h"

namespace tessaly::driver {
namespace {

CcxSettings AllOn(std::int32_t roamDbm, std::int32_t limitMs) {
  return {true, true, true, true, true, true, roamDbm, limitMs};
}

TEST(Ccx2Control, WordsBothWays) {
  struct Case {
    std::uint32_t word;
    CcxSettings settings;
  };
  // 0x01F44B3F splits into 0x01F4 = 500 ms, 0x4B = 75 for -75 dBm, and 0x3F for the six options.
  // The defaults split into 0x00FA = 250 ms, 0x46 = 70 and no flags.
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
  // -80 dBm packs as 0x50 and 1000 ms as 0x03E8, both unlike the defaults, so a fallback to 0x46
  // or 0x00FA shows in the word.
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
  // The range is 60 to 90 with both ends included: 60 reads as -60, while 59 and 91 fall back to
  // -70.
  const Case cases[] = {{59, -70}, {60, -60}, {75, -75}, {90, -90}, {91, -70}, {0, -70}, {255, -70}};
  for (const Case& c : cases) {
    EXPECT_EQ(UnpackCcx2Control(0x00FA0000u | (c.byte << 8)).roamDbm, c.dbm) << c.byte;
  }
}

TEST(Ccx2Control, ReadFromTheAdapterKeyOnlyAsADword) {
  using platform::RegRoot;
  constexpr std::string_view kKey = "SYSTEM\\Adapter\\0001";
  struct Case {
    const char* name;
    std::string_view keyPath;
    std::optional<platform::RegValue> stored;
    std::optional<std::uint32_t> read;
  };
  const Case cases[] = {
      {"a dword", kKey, platform::RegValue::Dword("CCX2Control", 0x01F44B3F), 0x01F44B3Fu},
      {"the name in another case", kKey, platform::RegValue::Dword("ccx2control", 3), 3u},
      {"missing", kKey, std::nullopt, std::nullopt},
      {"text is no word", kKey, platform::RegValue::Text("CCX2Control", "3"), std::nullopt},
      {"no adapter key named", "", platform::RegValue::Dword("CCX2Control", 3), std::nullopt},
  };
  for (const Case& c : cases) {
    // A new registry for each case, so the "missing" row cannot find a value stored by an earlier
    // one.
    testing::TestRoot root;
    const auto registry = platform::OpenRegistry(root / "registry.db");
    ASSERT_TRUE(registry);
    ASSERT_TRUE(registry->CreateKey(RegRoot::LocalMachine, kKey));
    if (c.stored) {
      ASSERT_TRUE(registry->SetValue(RegRoot::LocalMachine, kKey, *c.stored)) << c.name;
    }
    EXPECT_EQ(ReadCcx2Control(*registry, c.keyPath), c.read) << c.name;
  }
}

}  // namespace
}  // namespace tessaly::driver
