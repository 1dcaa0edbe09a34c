// The writer the cards build their scan lists with and the reader the
// utility decodes them with, on the same bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/oid_catalog.h"
#include "scanlist/bss_list.h"
#include "scanlist/bss_list_builder.h"

namespace tessaly::scanlist {
namespace {

using testing::RsnElement;
using testing::SsidElement;
using testing::WpaElement;

// Suite type numbers that RsnElement and WpaElement write after the organisation identifier. The
// same cipher numbers serve both element kinds.
constexpr std::uint8_t kCcmp = 4, kTkip = 2;
// Key-management types overlap the cipher numbers: 2 is PSK here but TKIP above, so only the
// argument position in RsnElement or WpaElement tells them apart.
constexpr std::uint8_t kAkm8021x = 1, kAkmPsk = 2;

std::vector<std::uint8_t> Text(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

TEST(BssEntryWriter, WhatIsWrittenReadsBack) {
  struct Case {
    const char* name;
    BssEntryFields fields;
    BssSecurityClass security;
  };
  // Puts the SSID element first and the security element behind it. For the hidden network the
  // first element is two bytes with a zero length, and the element scan has to step over it to
  // reach the RSN element.
  const auto elementsOf = [](const std::vector<std::uint8_t>& security, const std::string& ssid) {
    std::vector<std::uint8_t> out = SsidElement(ssid);
    out.insert(out.end(), security.begin(), security.end());
    return out;
  };
  // Fields a case leaves out keep the defaults of BssEntryFields and are compared as well, so the
  // defaults have to survive the round trip too.
  const Case cases[] = {
      {"open access point",
       {.bssid = {0x02, 0, 0x4C, 0, 0, 0x01},
        .ssid = Text("Lobby"),
        .rssi = -52,
        .networkType = driver::kTypeOfdm24,
        .frequencyKhz = 2412000,
        .rates = {0x82, 0x84, 0x8B, 0x96, 12, 18},
        .timestamp = 0x0102030405060708,
        .capabilities = kCapabilityEss | kCapabilityShortPreamble,
        .elements = SsidElement("Lobby")},
       BssSecurityClass::None},
      {"hidden WPA2-PSK network",
       {.bssid = {0x02, 0, 0, 0, 0x02, 0},
        .privacy = true,
        .rssi = -70,
        .networkType = driver::kTypeOfdm24,
        .beaconInterval = 200,
        .frequencyKhz = 2437000,
        .capabilities = kCapabilityEss | kCapabilityPrivacy,
        .elements = elementsOf(RsnElement(kCcmp, {kCcmp}, {kAkmPsk}), "")},
       BssSecurityClass::Wpa2Psk},
      {"WPA 802.1X on 5 GHz",
       {.bssid = {0x02, 0, 0, 0, 0x03, 0},
        .ssid = Text("Corp"),
        .privacy = true,
        .rssi = -60,
        .networkType = driver::kTypeOfdm5,
        .frequencyKhz = 5180000,
        .elements = elementsOf(WpaElement(kTkip, {kTkip}, {kAkm8021x}), "Corp")},
       BssSecurityClass::Wpa},
      {"ad hoc cell with an ATIM window",
       {.bssid = {0x02, 0, 0, 0, 0x04, 0},
        .ssid = Text("Picnic"),
        .rssi = -45,
        .networkType = driver::kTypeDs,
        .atimWindow = 3,
        .frequencyKhz = 2462000,
        .infrastructureMode = driver::kNetworkAdHoc,
        .capabilities = kCapabilityIbss,
        .elements = SsidElement("Picnic")},
       BssSecurityClass::None},
      {"SSID longer than the field",
       {.ssid = Text(std::string(40, 'x')), .frequencyKhz = 2484000},
       BssSecurityClass::None},
  };
  for (const Case& c : cases) {
    const BssEntryFields& f = c.fields;
    // The list needs a name of its own: walked entries point into its bytes, so passing a
    // temporary to WalkBssList would leave them dangling.
    const std::vector<std::uint8_t> list = EncodeBssList({EncodeEntry(f)});
    const std::vector<Bytes> entries = WalkBssList(list);
    // Fatal, because entries[0] is read next.
    ASSERT_EQ(entries.size(), 1u) << c.name;
    const Bytes entry = entries[0];
    // EncodeEntry pads to a multiple of four, and the Length field below counts that padding,
    // since Length is what leads a walker to the next entry.
    EXPECT_EQ(entry.size() % 4, 0u) << c.name;
    EXPECT_EQ(ReadU32Le(entry, kEntryLengthOffset), entry.size()) << c.name;

    const BssEntry decoded = DecodeEntry(entry);
    // The SSID field holds 32 bytes, so the case with 40 characters must come back as its first
    // 32.
    const std::size_t ssidLength = std::min<std::size_t>(f.ssid.size(), 32);
    EXPECT_EQ(decoded.ssid, std::string(f.ssid.begin(), f.ssid.begin() + ssidLength)) << c.name;
    EXPECT_EQ(decoded.bssid, f.bssid) << c.name;
    EXPECT_EQ(decoded.rssi, f.rssi) << c.name;
    EXPECT_EQ(decoded.frequencyKhz, f.frequencyKhz) << c.name;
    EXPECT_EQ(decoded.privacy, f.privacy) << c.name;
    EXPECT_EQ(decoded.infrastructureMode, f.infrastructureMode) << c.name;
    EXPECT_EQ(SecurityClassOf(decoded.security), c.security) << c.name;

    // The fields the utility does not decode stand at their named places.
    EXPECT_EQ(ReadU32Le(entry, kEntryNetworkTypeOffset), f.networkType) << c.name;
    EXPECT_EQ(ReadU32Le(entry, kEntryConfigurationOffset), driver::kConfigurationRecordSize) << c.name;
    EXPECT_EQ(ReadU32Le(entry, kEntryBeaconPeriodOffset), f.beaconInterval) << c.name;
    // The interval is stored twice: 32 bits wide in the configuration record and 16 bits wide
    // here, in the fixed bytes ahead of the elements (timestamp 8, interval 2, capabilities 2).
    EXPECT_EQ(ReadU16Le(entry, kEntryBeaconIntervalOffset), f.beaconInterval) << c.name;
    EXPECT_EQ(ReadU32Le(entry, kEntryAtimWindowOffset), f.atimWindow) << c.name;
    EXPECT_EQ(ReadU64Le(entry, kEntryTimestampOffset), f.timestamp) << c.name;
    EXPECT_EQ(ReadU16Le(entry, kEntryCapabilitiesOffset), f.capabilities) << c.name;
    // Compares only as many rate bytes as the case gave; what fills the rest of the rates field is
    // not checked.
    const std::vector<std::uint8_t> rates(entry.begin() + kEntryRatesOffset,
                                          entry.begin() + kEntryRatesOffset + f.rates.size());
    EXPECT_EQ(rates, f.rates) << c.name;
    // IELength leaves out the padding. The element for "Lobby" is 2 + 5 = 7 bytes, so the field
    // holds the fixed size plus 7 even though the entry itself is rounded up.
    EXPECT_EQ(ReadU32Le(entry, kEntryIeLengthOffset), kFixedIeSize + f.elements.size()) << c.name;
    const std::vector<std::uint8_t> elements(entry.begin() + kEntryElementsOffset,
                                             entry.begin() + kEntryElementsOffset + f.elements.size());
    EXPECT_EQ(elements, f.elements) << c.name;
  }
}

TEST(BssEntryWriter, ListKeepsTheEntriesThatFitTheBuffer) {
  BssEntryFields fields;
  fields.ssid = Text("net");
  fields.elements = std::vector<std::uint8_t>(2000, 0xDD);  // one vendor-free padding run
  const std::vector<std::uint8_t> entry = EncodeEntry(fields);
  const std::vector<std::vector<std::uint8_t>> many(100, entry);
  const std::vector<std::uint8_t> list = EncodeBssList(many);
  // The count word takes 4 bytes and the entries are all the same size, so a plain division gives
  // the number of whole entries that fit.
  const std::size_t fitting = (kBssListBufferSize - 4) / entry.size();
  EXPECT_LE(list.size(), kBssListBufferSize);
  // The count must state the entries actually written, not the 100 passed in, or a reader would
  // look for entries past the end.
  EXPECT_EQ(ReadU32Le(list, 0), fitting);
  EXPECT_EQ(WalkBssList(list).size(), fitting);
}

// An element's length is one byte. Storing 300 in it unchecked would leave 300 - 256 = 44, and a
// reader would take the remaining data for further elements, so the data is cut to 255 to match
// the byte.
TEST(BssEntryWriter, ElementsLongerThanALengthByteAreCut) {
  std::vector<std::uint8_t> out;
  AppendElement(out, kElementVendor, std::vector<std::uint8_t>(300, 0xAA));
  ASSERT_EQ(out.size(), 2u + 255u);
  EXPECT_EQ(out[0], kElementVendor);
  EXPECT_EQ(out[1], 255);
}

}  // namespace
}  // namespace tessaly::scanlist
