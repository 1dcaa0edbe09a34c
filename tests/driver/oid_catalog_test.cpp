/*
 * Pins the byte layout and edge cases of the driver record helpers. The tests build raw buffers
 * with the little-endian writers, decode them, encode records back and compare words at literal
 * offsets, so a field moved in both encoder and decoder is still noticed. Each test makes its own
 * buffers and shares no state, so their order does not matter.
 */
#include "driver/oid_catalog.h"

#include <gtest/gtest.h>

namespace tessaly::driver {
namespace {

TEST(OidCatalog, SetFormOrsTheFlagOnce) {
  // The flag is bit 0x00800000. ORing leaves an OID that already has it unchanged, so callers may
  // pass either form.
  EXPECT_EQ(SetFormOf(OID_CARD_TX_POWER), 0x0DF10118u);
  EXPECT_EQ(SetFormOf(OID_802_11_ADD_KEY), OID_802_11_ADD_KEY_SET);
  EXPECT_EQ(SetFormOf(OID_802_11_ADD_KEY_SET), OID_802_11_ADD_KEY_SET);
  EXPECT_EQ(SetFormOf(OID_GEN_DRIVER_VERSION), 0x00810110u);
}

TEST(OidCatalog, AdvancedConfigKeepsReadOnlyFieldsOnRewrite) {
  std::array<std::uint8_t, kAdvancedConfigRecordSize> queried{};
  WriteU32Le(queried, 20, 1);           // hardware radio on
  WriteU32Le(queried, 24, 0xA5A5A5A5);  // reserved, whatever the driver put there
  WriteU32Le(queried, 28, kInternalErrorEepromMismatch);
  AdvancedConfigRecord record = DecodeAdvancedConfig(queried);
  record.txBurst = 1;
  record.bgProtection = 2;
  record.adhocOfdm = 1;
  // Encoding rewrites the whole record, so the words at 20, 24 and 28 must come through the
  // decoded struct unchanged while the settings around them change.
  const auto written = EncodeAdvancedConfig(record);
  EXPECT_EQ(ReadU32Le(written, 0), 1u);
  EXPECT_EQ(ReadU32Le(written, 8), 2u);
  EXPECT_EQ(ReadU32Le(written, 16), 1u);
  EXPECT_EQ(ReadU32Le(written, 20), 1u);
  EXPECT_EQ(ReadU32Le(written, 24), 0xA5A5A5A5u);
  EXPECT_EQ(ReadU32Le(written, 28), kInternalErrorEepromMismatch);
}

TEST(OidCatalog, StatisticsCountersSitAtTheirOffsets) {
  StatisticsRecord record;
  record.transmittedFragmentCount = 0x0102030405060708ull;
  record.retryCount = 7;
  // Both 32-bit halves are non-zero, so a counter cut to 32 bits would fail the comparison.
  record.fcsErrorCount = 0xFFFFFFFF00000001ull;
  const auto bytes = EncodeStatistics(record);
  EXPECT_EQ(ReadU32Le(bytes, 0), kStatisticsRecordSize);
  // Low byte first: 0x08 lands at offset 8 and the top byte 0x01 at offset 15.
  EXPECT_EQ(bytes[8], 0x08);
  EXPECT_EQ(bytes[15], 0x01);
  EXPECT_EQ(ReadU64Le(bytes, 32), 7u);
  EXPECT_EQ(ReadU64Le(bytes, 96), 0xFFFFFFFF00000001ull);
  const StatisticsRecord back = DecodeStatistics(bytes);
  EXPECT_EQ(back.retryCount, 7u);
  EXPECT_EQ(back.fcsErrorCount, record.fcsErrorCount);
}

TEST(OidCatalog, SsidTextStopsAtNulAndLength) {
  struct Case {
    std::uint32_t length;
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {5, "Lobby", "Lobby"},   {3, "Lobby", "Lob"}, {5, std::string("Lo\0by", 5), "Lo"},
      {200, "Attic", "Attic"},  // a length beyond 32 is cut to the field
      {0, "Hidden", ""},
  };
  for (const Case& c : cases) {
    std::array<std::uint8_t, kSsidRecordSize> raw{};
    WriteU32Le(raw, 0, c.length);
    std::copy(c.bytes.begin(), c.bytes.end(), raw.begin() + 4);
    EXPECT_EQ(SsidText(DecodeSsid(raw)), c.text) << c.bytes;
  }
  EXPECT_EQ(SsidFromText(std::string(40, 'x')).length, 32u);
}

TEST(OidCatalog, NetworkTypesHonourCountAndCap) {
  std::array<std::uint8_t, kNetworkTypesRecordSize> raw{};
  WriteU32Le(raw, 0, 9);  // more than the record can hold
  for (int i = 0; i < 4; ++i) WriteU32Le(raw, 4 + 4 * i, static_cast<std::uint32_t>(i));
  // The claimed 9 is cut to the four entries the buffer holds, so decoding never runs past its
  // end.
  EXPECT_EQ(DecodeNetworkTypes(raw).size(), 4u);
  WriteU32Le(raw, 0, 2);
  EXPECT_EQ(DecodeNetworkTypes(raw), (std::vector<std::uint32_t>{0, 1}));
  EXPECT_TRUE(DecodeNetworkTypes(Bytes{}).empty());
}

TEST(OidCatalog, RateIndexExtraInfoAndNoise) {
  EXPECT_EQ(RxRateMbps(0), 1.0);
  EXPECT_EQ(RxRateMbps(2), 5.5);
  EXPECT_EQ(RxRateMbps(11), 54.0);
  EXPECT_FALSE(RxRateMbps(12).has_value());
  EXPECT_EQ(ExtraInfoStringId(0), 297);
  EXPECT_EQ(ExtraInfoStringId(10), 307);
  EXPECT_FALSE(ExtraInfoStringId(11).has_value());
  EXPECT_EQ(NoiseDbm(50), -93);
}

TEST(OidCatalog, ShortBuffersReadAsZero) {
  const std::uint8_t three[3] = {1, 2, 3};
  // Three bytes cannot hold a 32-bit word, so the result is 0, not a value pieced together from 1,
  // 2 and 3.
  EXPECT_EQ(ReadU32Le(three, 0), 0u);
  EXPECT_EQ(DecodeLinkStatus(Bytes(three, 3)).txRate, 0u);
}

}  // namespace
}  // namespace tessaly::driver
