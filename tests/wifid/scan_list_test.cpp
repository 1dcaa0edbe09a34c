/*
 * Covers the way from a scan result to the BSS list the utility reads. Three tests fill a
 * ScannedBss with hand-made 802.11 elements, build a list or an entry from it and read that back
 * with the scanlist functions, so writer and reader have to agree on the layout. The other two
 * feed text to ParseBssReply and ParseMac, including input they must refuse.
 */
#include "wifi/scan_list.h"

#include <gtest/gtest.h>

#include "scanlist/bss_list.h"

namespace tessaly::wifi {
namespace {

using Bytes8 = std::vector<std::uint8_t>;

// An element is an id, a length and the body. The length is a single byte, so a body may have at
// most 255 bytes: the cast would cut a larger size while the copy still took the whole body.
Bytes8 Element(std::uint8_t id, const Bytes8& body) {
  Bytes8 out(2 + body.size());
  out[0] = id;
  out[1] = static_cast<std::uint8_t>(body.size());
  std::copy(body.begin(), body.end(), out.begin() + 2);
  return out;
}

Bytes8 Ssid(const std::string& text) {
  return Element(0, Bytes8(text.begin(), text.end()));
}

// The cipher body of a WPA or RSN element as access points send it.
Bytes8 CipherBody(std::uint8_t o1, std::uint8_t o2, std::uint8_t o3, std::uint8_t cipher, std::uint8_t akm) {
  // A two-byte version, the group cipher, a count of one with the pairwise cipher, and a count of
  // one with the key management suite, with counts and version little-endian. Group and pairwise
  // share one cipher, so a case shows either TKIP or CCMP, not both.
  return {1, 0, o1, o2, o3, cipher, 1, 0, o1, o2, o3, cipher, 1, 0, o1, o2, o3, akm};
}

Bytes8 Rsn(std::uint8_t cipher, std::uint8_t akm) {
  Bytes8 body = CipherBody(0x00, 0x0F, 0xAC, cipher, akm);
  // The two zero bytes are the RSN capabilities, which end this element; the WPA element below has
  // no such field.
  body.insert(body.end(), {0, 0});
  return Element(48, body);
}

Bytes8 Wpa(std::uint8_t cipher, std::uint8_t akm) {
  // Element 221 is open to any vendor, so the body must start with the OUI and type that mark it
  // as WPA.
  Bytes8 body = {0x00, 0x50, 0xF2, 0x01};
  const Bytes8 rest = CipherBody(0x00, 0x50, 0xF2, cipher, akm);
  body.insert(body.end(), rest.begin(), rest.end());
  return Element(221, body);
}

Bytes8 Join(std::initializer_list<Bytes8> parts) {
  Bytes8 out;
  for (const Bytes8& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

const Bytes8 kRates = Element(1, {0x82, 0x84, 0x8B, 0x96, 0x0C, 0x12, 0x18, 0x24});

TEST(WifiScanList, SecurityClassesComeFromTheElementsTheAccessPointsSent) {
  struct Case {
    const char* name;
    std::uint16_t capabilities;
    Bytes8 elements;
    std::string ssid;  // as the utility decodes it
    bool privacy;
    scanlist::BssSecurityClass securityClass;
    bool tkip, ccmp;
  };
  const std::string control = std::string("Ctl\x01\x1b", 5) + "x";
  // The capabilities 0x0401 and 0x0411 differ in bit 0x0010, the privacy bit. The WEP row has that
  // bit but no WPA or RSN element, so its class is None like an open network's, and privacy alone
  // tells them apart. Five zero bytes as SSID count as hidden and read as empty, while other
  // control bytes come through unchanged.
  const Case cases[] = {
      {"open", 0x0401, Join({Ssid("Lobby"), kRates}), "Lobby", false, scanlist::BssSecurityClass::None, false, false},
      {"wep", 0x0411, Join({Ssid("Wep64"), kRates}), "Wep64", true, scanlist::BssSecurityClass::None, false, false},
      {"wpa tkip", 0x0411, Join({Ssid("HomeWPA"), kRates, Wpa(2, 2)}), "HomeWPA", true,
       scanlist::BssSecurityClass::WpaPsk, true, false},
      {"rsn aes", 0x0411, Join({Ssid("OfficeWPA2"), kRates, Rsn(4, 2)}), "OfficeWPA2", true,
       scanlist::BssSecurityClass::Wpa2Psk, false, true},
      {"rsn 802.1x", 0x0411, Join({Ssid("CorpNet"), kRates, Rsn(4, 1)}), "CorpNet", true,
       scanlist::BssSecurityClass::Wpa2, false, true},
      {"hidden, empty element", 0x0401, Join({Ssid(""), kRates}), "", false, scanlist::BssSecurityClass::None, false,
       false},
      {"hidden, zeroed element", 0x0401, Join({Element(0, Bytes8(5, 0)), kRates}), "", false,
       scanlist::BssSecurityClass::None, false, false},
      {"control bytes", 0x0401, Join({Ssid(control), kRates}), control, false, scanlist::BssSecurityClass::None, false,
       false},
  };
  for (const Case& c : cases) {
    ScannedBss bss;
    bss.bssid = {0x02, 0, 0, 0, 1, 0};
    bss.frequencyMhz = 2437;
    bss.capabilities = c.capabilities;
    bss.levelDbm = -41;
    bss.elements = c.elements;
    const std::vector<std::uint8_t> list = BuildBssList({bss});
    const auto entries = scanlist::WalkBssList(list);
    ASSERT_EQ(entries.size(), 1u) << c.name;
    EXPECT_EQ(ReadU32Le(list, 0), 1u);
    // The elements have odd lengths in several cases, so this holds only if entries are padded to
    // a multiple of four.
    EXPECT_EQ(entries[0].size() % 4, 0u) << c.name;
    const scanlist::BssEntry entry = scanlist::DecodeEntry(entries[0]);
    EXPECT_EQ(scanlist::DeclaredSsid(entries[0]), c.ssid) << c.name;
    EXPECT_EQ(entry.privacy, c.privacy) << c.name;
    EXPECT_EQ(entry.rssi, -41) << c.name;
    EXPECT_EQ(entry.frequencyKhz, 2437000u) << c.name;
    EXPECT_EQ(entry.bssid, bss.bssid) << c.name;
    EXPECT_EQ(entry.infrastructureMode, 1u) << c.name;
    EXPECT_EQ(scanlist::SecurityClassOf(entry.security), c.securityClass) << c.name;
    EXPECT_EQ(entry.security.tkip, c.tkip) << c.name;
    EXPECT_EQ(entry.security.ccmp, c.ccmp) << c.name;
    // The elements travel byte for byte after the fixed IEs.
    const std::uint32_t ieLength = ReadU32Le(entries[0], scanlist::kEntryIeLengthOffset);
    // Must hold before the comparison below, which reads that many bytes from the entry.
    ASSERT_EQ(ieLength, scanlist::kFixedIeSize + c.elements.size()) << c.name;
    EXPECT_TRUE(std::equal(c.elements.begin(), c.elements.end(),
                           entries[0].begin() + scanlist::kEntryIeOffset + scanlist::kFixedIeSize))
        << c.name;
  }
}

TEST(WifiScanList, IbssCellsAndMalformedElements) {
  ScannedBss cell;
  // Bit 0x0002 marks an IBSS, where the access points above have bit 0x0001; the mode therefore
  // reads 0 instead of 1.
  cell.capabilities = 0x0002;
  cell.frequencyMhz = 2412;
  // The second element claims more bytes than there are: it is dropped.
  cell.elements = Join({Ssid("Picnic"), Element(6, {0x0A, 0x00}), Bytes8{50, 9, 1}});
  const auto entry = BuildBssEntry(cell);
  EXPECT_EQ(scanlist::DecodeEntry(entry).infrastructureMode, 0u);
  EXPECT_EQ(ReadU32Le(entry, 68), 10u);  // the ATIM window from the IBSS parameter set
  // "Picnic" takes 2 + 6 = 8 bytes and the next element 2 + 2 = 4. The last one claims 9 bytes but
  // has 1, and adds nothing to the length.
  EXPECT_EQ(ReadU32Le(entry, scanlist::kEntryIeLengthOffset), scanlist::kFixedIeSize + 8 + 4);
  EXPECT_EQ(ReadU32Le(entry, 56), 1u);  // no OFDM rates heard: DS
}

TEST(WifiScanList, ParsesTheSupplicantsBssReply) {
  const std::string reply =
      "id=3\nbssid=02:00:00:00:01:00\nfreq=2437\nbeacon_int=100\ncapabilities=0x0411\nqual=0\nnoise=-92\n"
      "level=-38\ntsf=0000000012345678\nage=2\nie=00054c6f626279010482848b96\nflags=[ESS]\nssid=Lobby\n";
  const auto bss = ParseBssReply(reply);
  ASSERT_TRUE(bss);
  EXPECT_EQ(bss->bssid, (Mac{0x02, 0, 0, 0, 0x01, 0}));
  EXPECT_EQ(bss->frequencyMhz, 2437u);
  EXPECT_EQ(bss->capabilities, 0x0411);
  EXPECT_EQ(bss->levelDbm, -38);
  // The tsf is read as decimal despite its leading zeros, while the capabilities are hex with a 0x
  // prefix.
  EXPECT_EQ(bss->tsf, 12345678u);
  // The SSID element gives 2 + 5 bytes and the rates element 2 + 4, together 13.
  EXPECT_EQ(bss->elements.size(), 13u);
  // Refused in turn: no bssid at all, one that is too short, a character that is not hex, and an
  // odd number of hex digits.
  for (const char* bad :
       {"", "bssid=02:00:00\n", "bssid=02:00:00:00:01:00\nie=0g\n", "bssid=02:00:00:00:01:00\nie=0\n"}) {
    EXPECT_FALSE(ParseBssReply(bad)) << bad;
  }
}

TEST(WifiScanList, ReadsColonSeparatedAddressesOnly) {
  EXPECT_EQ(ParseMac("0a:Bc:00:00:01:ff"), (Mac{0x0A, 0xBC, 0, 0, 0x01, 0xFF}));
  // The second address has a single wrong separator in the middle, so checking the first one would
  // not be enough.
  for (const char* bad : {"0a-bc-00-00-01-ff", "0a:bc:00-00:01:ff", "0a:bc:00:00:01", "0a:bc:00:00:01:fg", ""}) {
    EXPECT_FALSE(ParseMac(bad)) << bad;
  }
}

TEST(WifiScanList, KeepsWhatFitsTheUtilitysBuffer) {
  ScannedBss big;
  big.elements = Join({Ssid("Big"), Element(221, Bytes8(250, 0x11))});
  // The elements of one network come to 5 + 16 * 252 = 4037 bytes, so at most 16 of the 100 can
  // fit into 65536 bytes.
  for (int i = 0; i < 15; ++i) big.elements = Join({big.elements, Element(221, Bytes8(250, 0x22))});
  const std::vector<ScannedBss> many(100, big);
  const auto list = BuildBssList(many);
  EXPECT_LE(list.size(), 65536u);
  // The count in the header must match the entries that can be walked: networks are left out
  // whole, and the last one kept is not cut short.
  EXPECT_EQ(scanlist::WalkBssList(list).size(), ReadU32Le(list, 0));
  EXPECT_LT(ReadU32Le(list, 0), 100u);
}

}  // namespace
}  // namespace tessaly::wifi
