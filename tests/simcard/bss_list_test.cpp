// The scan result read back with a small independent reader: entry walk by
// Length, fixed fields at their offsets, and the information elements.
#include <gtest/gtest.h>

#include <map>

#include "card/bss_list_builder.h"
#include "simcard/card_harness.h"

namespace tessaly::sim {
namespace {

using namespace std::chrono_literals;
using testing::CardHarness;

struct Element {
  std::uint8_t id;
  std::vector<std::uint8_t> data;
};

struct Entry {
  std::uint32_t length = 0;
  MacAddress bssid{};
  std::string ssid;
  std::uint32_t ssidLength = 0;
  std::uint32_t privacy = 0;
  std::int32_t rssi = 0;
  std::uint32_t dsConfig = 0;
  std::uint32_t infrastructureMode = 0;
  std::uint32_t ieLength = 0;
  std::uint16_t capabilities = 0;
  std::vector<Element> elements;
  // Returns the first element with this id, or null if there is none. The pointer leads into this
  // entry's own vector, so the entry has to outlive it.
  const Element* Find(std::uint8_t id) const {
    for (const Element& e : elements) {
      if (e.id == id) return &e;
    }
    return nullptr;
  }
};

// Reads the list; any field or element reaching past its bounds fails the test.
std::vector<Entry> ReadList(const std::vector<std::uint8_t>& list) {
  std::vector<Entry> entries;
  const Bytes all(list);
  EXPECT_GE(list.size(), 4u);
  // The list is a 32-bit count followed by the entries, the first at offset 4. Each entry's own
  // length leads to the next one.
  const std::uint32_t count = ReadU32Le(all, 0);
  std::size_t at = 4;
  for (std::uint32_t i = 0; i < count; ++i) {
    Entry e;
    e.length = ReadU32Le(all, at);
    EXPECT_GT(e.length, 104u);
    EXPECT_EQ(e.length % 4, 0u);
    // The expectations above only record a failure and carry on, so the bounds are tested again to
    // leave before the subspan could reach past the list. The entries read so far are returned.
    if (e.length <= 104 || at + e.length > list.size()) {
      ADD_FAILURE() << "entry " << i << " does not fit";
      return entries;
    }
    const Bytes entry = all.subspan(at, e.length);
    for (int b = 0; b < 6; ++b) e.bssid[b] = entry[4 + b];
    e.ssidLength = ReadU32Le(entry, 12);
    // The name field has 32 bytes, so a larger length is cut to that here, while ssidLength keeps
    // the value as it was sent.
    e.ssid.assign(entry.begin() + 16, entry.begin() + 16 + std::min<std::uint32_t>(e.ssidLength, 32));
    e.privacy = ReadU32Le(entry, 48);
    e.rssi = ReadI32Le(entry, 52);
    EXPECT_EQ(ReadU32Le(entry, 60), 32u) << "configuration length";
    e.dsConfig = ReadU32Le(entry, 72);
    e.infrastructureMode = ReadU32Le(entry, 92);
    e.ieLength = ReadU32Le(entry, 112);
    EXPECT_LE(116 + e.ieLength, e.length);
    e.capabilities = ReadU16Le(entry, 126);
    // The information area starts at 116. Its first 12 bytes are fixed, with the capabilities in
    // the last two at 126, so the elements begin at 128. Each is an id, a size and a body: an SSID
    // element for "Lobby" has size 5, which puts the next one at 128 + 2 + 5 = 135.
    std::size_t el = 128;
    while (el < 116 + e.ieLength) {
      EXPECT_LE(el + 2, 116 + e.ieLength);
      const std::uint8_t id = entry[el];
      const std::uint8_t size = entry[el + 1];
      EXPECT_LE(el + 2 + size, 116 + e.ieLength) << "element " << int(id);
      const auto body = entry.subspan(el + 2, size);
      e.elements.push_back({id, std::vector<std::uint8_t>(body.begin(), body.end())});
      el += 2 + size;
    }
    entries.push_back(e);
    at += e.length;
  }
  // The entries must use up the list exactly, so a wrong count or stray bytes at the end fail
  // here.
  EXPECT_EQ(at, list.size());
  return entries;
}

struct Suites {
  std::uint8_t group = 0;
  std::vector<std::uint8_t> pairwise;
  std::vector<std::uint8_t> akm;
};

// The body shared by the WPA (after its 4-byte type) and RSN elements.
Suites ReadSuites(const std::vector<std::uint8_t>& body, std::size_t at, const std::vector<std::uint8_t>& oui) {
  // Reads the version (2 bytes), the group suite (4), the pairwise count (2) and suites (4 each),
  // then the key management count (2) and suites (4 each). With one of each, that is 18 bytes.
  // Only the last byte of a suite is kept, as it names the cipher or method.
  Suites s;
  const Bytes b(body);
  EXPECT_EQ(ReadU16Le(b, at), 1u) << "version";
  at += 2;
  EXPECT_EQ(std::vector<std::uint8_t>(body.begin() + at, body.begin() + at + 3), oui);
  s.group = body[at + 3];
  at += 4;
  const std::uint16_t pairwise = ReadU16Le(b, at);
  at += 2;
  for (int i = 0; i < pairwise; ++i, at += 4) {
    EXPECT_EQ(std::vector<std::uint8_t>(body.begin() + at, body.begin() + at + 3), oui);
    s.pairwise.push_back(body[at + 3]);
  }
  const std::uint16_t akm = ReadU16Le(b, at);
  at += 2;
  for (int i = 0; i < akm; ++i, at += 4) s.akm.push_back(body[at + 3]);
  EXPECT_LE(at, body.size());
  return s;
}

// The list stays empty until the scan time has passed, so the simulated clock has to be advanced
// between the request and the query. A failed query is recorded and gives an empty vector.
std::vector<std::uint8_t> ScanAndFetch(CardHarness& h) {
  EXPECT_TRUE(h.Set(driver::OID_802_11_BSSID_LIST_SCAN, {}));
  h.Advance(kScanTime);
  auto list = h.Query(driver::OID_802_11_BSSID_LIST, driver::kBssListBufferSize);
  EXPECT_TRUE(list.has_value());
  return list.value_or(std::vector<std::uint8_t>{});
}

TEST(BssList, AppearsOnlyWhenTheScanTimeHasPassed) {
  CardHarness h;
  auto before = h.Query(driver::OID_802_11_BSSID_LIST, driver::kBssListBufferSize);
  ASSERT_TRUE(before);
  EXPECT_EQ(ReadU32Le(*before, 0), 0u) << "no scan yet";

  ASSERT_TRUE(h.Set(driver::OID_802_11_BSSID_LIST_SCAN, {}));
  // Tests both sides of the boundary: nothing one millisecond early, everything at exactly
  // kScanTime.
  h.Advance(kScanTime - 1ms);
  EXPECT_EQ(ReadU32Le(*h.Query(driver::OID_802_11_BSSID_LIST, 65536), 0), 0u);
  h.Advance(1ms);
  const auto entries = ReadList(*h.Query(driver::OID_802_11_BSSID_LIST, 65536));
  EXPECT_EQ(entries.size(), 10u) << "every network of the default world, 5 GHz included";
  // The utility fetches 2.1 s after starting the scan: well after the list is there.
  EXPECT_LT(kScanTime, 2100ms);
}

// The exact size of the list is the limit. One byte less is refused outright, not answered with a
// shortened list, and fetching does not use the list up.
TEST(BssList, QueryWithATooSmallBufferIsRefused) {
  CardHarness h;
  const auto list = ScanAndFetch(h);
  EXPECT_FALSE(h.Query(driver::OID_802_11_BSSID_LIST, list.size() - 1));
  EXPECT_TRUE(h.Query(driver::OID_802_11_BSSID_LIST, list.size()));
}

TEST(BssList, EntriesCarryFixedFieldsAndElements) {
  CardHarness h;
  const auto entries = ReadList(ScanAndFetch(h));
  // Keyed by BSSID because the names are not usable as keys: a hidden network reports an empty
  // one.
  std::map<std::string, Entry> byBssid;
  for (const Entry& e : entries) byBssid[FormatMacAddress(e.bssid)] = e;

  const Entry& lobby = byBssid.at("02-00-4C-00-00-01");
  EXPECT_EQ(lobby.ssid, "Lobby");
  EXPECT_EQ(lobby.ssidLength, 5u);
  EXPECT_EQ(lobby.privacy, 0u);
  // The frequency is in kHz and has to match the channel in element 3: 2412000 is channel 1, and
  // 5180000 further down is channel 36.
  EXPECT_EQ(lobby.dsConfig, 2412000u);
  EXPECT_EQ(lobby.infrastructureMode, 1u);
  EXPECT_NEAR(lobby.rssi, -52, 3);
  EXPECT_TRUE(lobby.capabilities & 0x0001) << "ESS";
  EXPECT_FALSE(lobby.capabilities & 0x0010) << "no privacy";
  ASSERT_FALSE(lobby.elements.empty());
  EXPECT_EQ(lobby.elements[0].id, 0) << "the SSID element comes first";
  EXPECT_EQ(std::string(lobby.elements[0].data.begin(), lobby.elements[0].data.end()), "Lobby");
  ASSERT_NE(lobby.Find(1), nullptr);
  // The top bit marks a basic rate and the rest counts units of 500 kbit/s, so 0x82 is 2 x 0.5 = 1
  // Mbit/s.
  EXPECT_EQ(lobby.Find(1)->data[0], 0x82) << "1 Mbit/s basic";
  ASSERT_NE(lobby.Find(3), nullptr);
  EXPECT_EQ(lobby.Find(3)->data, std::vector<std::uint8_t>{1});
  // An open network carries neither the RSN element (48) nor the vendor element (221) that holds
  // WPA.
  EXPECT_EQ(lobby.Find(48), nullptr);
  EXPECT_EQ(lobby.Find(221), nullptr);

  const Entry& wep = byBssid.at("02-00-57-00-00-02");
  EXPECT_NE(wep.privacy, 0u);
  EXPECT_TRUE(wep.capabilities & 0x0010);
  EXPECT_EQ(wep.dsConfig, 2437000u);

  const Entry& attic = byBssid.at("02-00-41-00-00-08");
  EXPECT_EQ(attic.ssidLength, 0u) << "hidden";
  EXPECT_EQ(attic.ssid, "");
  // A hidden network still sends its SSID element first, only with an empty body.
  EXPECT_TRUE(attic.elements[0].id == 0 && attic.elements[0].data.empty());

  const Entry& picnic = byBssid.at("02-00-50-00-00-09");
  EXPECT_EQ(picnic.infrastructureMode, 0u);
  EXPECT_TRUE(picnic.capabilities & 0x0002) << "IBSS";

  const Entry& roof = byBssid.at("02-00-52-00-00-0A");
  EXPECT_EQ(roof.dsConfig, 5180000u);
  EXPECT_EQ(roof.Find(3)->data, std::vector<std::uint8_t>{36});
}

// In these suite numbers 2 is TKIP and 4 is CCMP, while for key management 1 is 802.1X and 2 is a
// pre-shared key. "Mixed" therefore carries both elements, each with TKIP as group cipher and both
// pairwise ciphers; "CorpNet" is the one case with 802.1X.
TEST(BssList, SecurityElementsUseRealSuiteEncodings) {
  CardHarness h;
  const auto entries = ReadList(ScanAndFetch(h));
  const std::vector<std::uint8_t> wpaOui = {0x00, 0x50, 0xF2};
  const std::vector<std::uint8_t> rsnOui = {0x00, 0x0F, 0xAC};
  struct Expect {
    const char* ssid;
    bool wpa, rsn;
    std::uint8_t group;
    std::vector<std::uint8_t> pairwise;
    std::uint8_t akm;
  };
  const Expect cases[] = {
      {"HomeWPA", true, false, 2, {2}, 2}, {"OfficeWPA2", false, true, 4, {4}, 2}, {"Mixed", true, true, 2, {2, 4}, 2},
      {"CorpNet", false, true, 4, {4}, 1}, {"Roof5G", false, true, 4, {4}, 2},
  };
  for (const Expect& c : cases) {
    const Entry* entry = nullptr;
    for (const Entry& e : entries) {
      if (e.ssid == c.ssid) entry = &e;
    }
    ASSERT_NE(entry, nullptr) << c.ssid;
    EXPECT_NE(entry->privacy, 0u) << c.ssid;
    const Element* wpa = entry->Find(221);
    const Element* rsn = entry->Find(48);
    ASSERT_EQ(wpa != nullptr, c.wpa) << c.ssid;
    ASSERT_EQ(rsn != nullptr, c.rsn) << c.ssid;
    if (wpa) {
      // 4 type bytes, version 2, group 4, count 2 and one pairwise suite 4 make 16. The RSN
      // element has no type bytes, hence 12 below, and its suites are read from offset 0 instead
      // of 4.
      ASSERT_GE(wpa->data.size(), 16u);
      EXPECT_EQ(std::vector<std::uint8_t>(wpa->data.begin(), wpa->data.begin() + 4),
                (std::vector<std::uint8_t>{0x00, 0x50, 0xF2, 0x01}));
      const Suites s = ReadSuites(wpa->data, 4, wpaOui);
      EXPECT_EQ(s.group, c.group) << c.ssid;
      EXPECT_EQ(s.pairwise, c.pairwise) << c.ssid;
      EXPECT_EQ(s.akm, std::vector<std::uint8_t>{c.akm}) << c.ssid;
    }
    if (rsn) {
      ASSERT_GE(rsn->data.size(), 12u);
      const Suites s = ReadSuites(rsn->data, 0, rsnOui);
      EXPECT_EQ(s.group, c.group) << c.ssid;
      EXPECT_EQ(s.pairwise, c.pairwise) << c.ssid;
      EXPECT_EQ(s.akm, std::vector<std::uint8_t>{c.akm}) << c.ssid;
    }
  }
}

// The scan request still succeeds with the radio off; the result is a well-formed list with a
// count of 0.
TEST(BssList, HardwareRadioOffHearsNothing) {
  CardHarness h;
  h.card.SetHardwareRadio(false);
  EXPECT_TRUE(ReadList(ScanAndFetch(h)).empty());
}

TEST(BssList, FiveGigahertzNeedsAnAbandCard) {
  Scenario scenario = testing::DefaultScenario();
  scenario.card.supports11a = false;
  CardHarness h(scenario);
  for (const Entry& e : ReadList(ScanAndFetch(h))) EXPECT_NE(e.ssid, "Roof5G");
}

TEST(BssList, PinnedSignalShowsInTheNextScanAndOutOfRangeDisappears) {
  CardHarness h;
  const MacAddress lobby = *ParseMacAddress("02-00-4C-00-00-01");
  // A pinned signal has to come back exactly, without the tolerance of 3 used for the default
  // world. At -100 the network drops out of the list altogether, and pinning a BSSID that no
  // network has returns false.
  ASSERT_TRUE(h.card.SetSignal(lobby, -81));
  for (const Entry& e : ReadList(ScanAndFetch(h))) {
    if (e.bssid == lobby) {
      EXPECT_EQ(e.rssi, -81);
    }
  }
  ASSERT_TRUE(h.card.SetSignal(lobby, -100));
  for (const Entry& e : ReadList(ScanAndFetch(h))) EXPECT_NE(e.bssid, lobby);
  EXPECT_FALSE(h.card.SetSignal(*ParseMacAddress("02-00-00-00-99-99"), -50));
}

// The largest world a scenario allows: 256 networks with every element at
// its longest. Their entries together exceed the utility's scan buffer; the
// list must still be deliverable into it.
TEST(BssList, AFullWorldIsCutToWhatTheScanBufferHolds) {
  Scenario scenario = testing::DefaultScenario();
  scenario.networks.clear();
  for (int i = 0; i < 256; ++i) {
    ScenarioNetwork n;
    // 31 letters plus one make the full 32 bytes. The last letter repeats every 26 networks, so it
    // is the BSSID, with i in its last two bytes, that keeps them apart: i = 255 ends in 00-FF.
    n.ssid = std::string(31, 'N') + static_cast<char>('A' + i % 26);
    n.bssid = {0x02, 0x00, 0x00, 0x00, static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i)};
    n.signalDbm = -40;
    n.security = NetworkSecurity::WpaWpa2Psk;
    // The ciphers are repeated to make the suite lists longer, and the mixed security mode calls
    // for both a WPA and an RSN element.
    n.pairwise = {Cipher::Tkip, Cipher::Ccmp, Cipher::Tkip, Cipher::Ccmp};
    n.passphrase = "passphrase";
    scenario.networks.push_back(n);
  }
  CardHarness h(scenario);
  ASSERT_TRUE(h.Set(driver::OID_802_11_BSSID_LIST_SCAN, {}));
  h.Advance(kScanTime);
  const auto list = h.Query(driver::OID_802_11_BSSID_LIST, driver::kBssListBufferSize);
  ASSERT_TRUE(list) << "the list must fit the utility's buffer";
  EXPECT_LE(list->size(), driver::kBssListBufferSize);
  // Reading the shortened list back also checks its count, which must cover just the entries that
  // were kept.
  const auto entries = ReadList(*list);
  // The two bounds belong together: fewer than 256 shows that the list really was cut, more than
  // 200 that it was not cut far below what the buffer holds.
  EXPECT_GT(entries.size(), 200u);
  EXPECT_LT(entries.size(), 256u);
  EXPECT_EQ(entries.front().bssid, scenario.networks.front().bssid) << "kept in order from the first";
}

}  // namespace
}  // namespace tessaly::sim
