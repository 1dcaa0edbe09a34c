/*
 * Checks how JSON text becomes a Scenario: what the default file holds, which input is refused and
 * how MAC addresses are read and written. ParseScenario takes text and LoadScenarioFile a path,
 * and both report through a bool and an error string. The refusal tests rely on two rules: the
 * error names the offending field, and the caller's Scenario stays as it was. Another test parses
 * randomly damaged copies of the default file, where surviving the call is the main result.
 */
#include "card/scenario.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "simcard/card_harness.h"
#include "support/test_root.h"

namespace tessaly::sim {
namespace {

// Returns a pointer into scenario.networks, so it is valid only while that scenario lives and its
// list is unchanged. The first match wins, and nullptr means no network has that name.
const ScenarioNetwork* Find(const Scenario& scenario, const std::string& ssid) {
  for (const ScenarioNetwork& n : scenario.networks) {
    if (n.ssid == ssid) return &n;
  }
  return nullptr;
}

TEST(Scenario, DefaultWorldHoldsTheNetworksANewcomerMeets) {
  const Scenario s = testing::DefaultScenario();
  EXPECT_EQ(s.card.mac[0] & 0x02, 0x02) << "the card's address is locally administered";
  EXPECT_EQ(s.card.region, 0);
  EXPECT_FALSE(s.card.regionFixed);
  EXPECT_TRUE(s.card.supports11a);
  EXPECT_EQ(s.card.driverVersion, 0x0501);

  const ScenarioNetwork* wep64 = Find(s, "Wep64");
  ASSERT_NE(wep64, nullptr);
  // Five bytes are the 40-bit key of 64-bit WEP; the remaining 24 bits are the initialization
  // vector sent with each frame. The key checked below has 13 characters, or 104 bits, which makes
  // 128 in the same way.
  EXPECT_EQ(wep64->wepKey, (std::vector<std::uint8_t>{0x01, 0x23, 0x45, 0x67, 0x89}));
  EXPECT_EQ(wep64->wepKeyIndex, 0);
  const ScenarioNetwork* wep128 = Find(s, "Wep128");
  ASSERT_NE(wep128, nullptr);
  EXPECT_EQ(std::string(wep128->wepKey.begin(), wep128->wepKey.end()), "tessalywep128");

  struct Case {
    const char* ssid;
    NetworkSecurity security;
    const char* passphrase;
  };
  const Case cases[] = {
      {"Lobby", NetworkSecurity::Open, ""},
      {"HomeWPA", NetworkSecurity::WpaPsk, "tessaly-home"},
      {"OfficeWPA2", NetworkSecurity::Wpa2Psk, "tessaly-office"},
      {"Mixed", NetworkSecurity::WpaWpa2Psk, "tessaly-mixed"},
      {"CorpNet", NetworkSecurity::Wpa2Eap, ""},
      {"Attic", NetworkSecurity::Open, ""},
      {"Picnic", NetworkSecurity::Open, ""},
      {"Roof5G", NetworkSecurity::Wpa2Psk, "tessaly-roof"},
  };
  for (const Case& c : cases) {
    const ScenarioNetwork* n = Find(s, c.ssid);
    // An assertion and not an expectation, because the next lines dereference the pointer. It also
    // covers the unchecked Find calls after the loop, as each name used there is in this table.
    ASSERT_NE(n, nullptr) << c.ssid;
    EXPECT_EQ(n->security, c.security) << c.ssid;
    EXPECT_EQ(n->passphrase, c.passphrase) << c.ssid;
  }
  EXPECT_TRUE(Find(s, "Attic")->hidden);
  EXPECT_TRUE(Find(s, "Picnic")->adHoc);
  EXPECT_EQ(Find(s, "Roof5G")->channel, 36);
  // Vectors compare element by element, so the order counts too: Tkip comes before Ccmp.
  EXPECT_EQ(Find(s, "Mixed")->pairwise, (std::vector<Cipher>{Cipher::Tkip, Cipher::Ccmp}));
  const EapCredentials& corp = Find(s, "CorpNet")->eap;
  EXPECT_EQ(corp.method, "peap");
  EXPECT_EQ(corp.innerMethod, "mschapv2");
  EXPECT_EQ(corp.identity, "alice");
  EXPECT_EQ(corp.tunnelIdentity, "alice");
  EXPECT_EQ(corp.tunnelPassword, "wonderland");
}

TEST(Scenario, BadFilesAreRefusedWithTheFieldNamed) {
  // A complete, valid ssid and bssid pair. Rows built on it add a single fault, so the field named
  // in the error can only come from that addition.
  const std::string net = R"("ssid":"A","bssid":"02-00-00-00-00-01")";
  struct Case {
    std::string json;
    std::string mentions;
  };
  // Some rows sit right at a limit. The long ssid has 33 bytes where 802.11 allows 32, and the hex
  // key "01234" has an odd digit count. Sixty-three letters plus a "g" make 64 characters, a
  // length that WPA reserves for a raw key in hex digits, which "g" is not. When two networks
  // share a bssid, the error points to the second, networks[1].
  const Case cases[] = {
      {"", "not valid JSON"},
      {"{", "not valid JSON"},
      {"[]", "JSON object"},
      {R"({"card":{"mac":"02-00-00-00-00"}})", "card.mac"},
      {R"({"card":{"region":8}})", "card.region"},
      {R"({"card":{"region":"three"}})", "card.region"},
      {R"({"card":{"instance_id":"not-a-guid"}})", "card.instance_id"},
      {R"({"card":{"driver_key":"7"}})", "card.driver_key"},
      {R"({"card":{"colour":"red"}})", "card.colour: unknown field"},
      {R"({"networks":{}})", "networks"},
      {R"({"networks":[7]})", "networks[0]"},
      {R"({"networks":[{"bssid":"02-00-00-00-00-01"}]})", "networks[0].ssid"},
      {R"({"networks":[{"ssid":"A"}]})", "networks[0].bssid"},
      {R"({"networks":[{"ssid":"123456789012345678901234567890123","bssid":"02-00-00-00-00-01"}]})",
       "networks[0].ssid"},
      {"{\"networks\":[{" + net + R"(,"channel":15}]})", "networks[0].channel"},
      {"{\"networks\":[{" + net + R"(,"security":"wep"}]})", "networks[0].wep_key"},
      {"{\"networks\":[{" + net + R"(,"security":"wep","wep_key":{"hex":"01234"}}]})", "networks[0].wep_key.hex"},
      {"{\"networks\":[{" + net + R"(,"security":"wep","wep_key":{"hex":"012345678g"}}]})", "networks[0].wep_key.hex"},
      {"{\"networks\":[{" + net + R"(,"security":"wpa-psk","passphrase":"short"}]})", "networks[0].passphrase"},
      {"{\"networks\":[{" + net + R"(,"security":"wpa-psk","passphrase":")" + std::string(63, 'a') + "g\"}]}",
       "networks[0].passphrase"},
      {"{\"networks\":[{" + net + R"(,"security":"wpa2-eap"}]})", "networks[0].eap"},
      {"{\"networks\":[{" + net + R"(,"security":"wpa2-psk","ciphers":["wep"],"passphrase":"12345678"}]})",
       "networks[0].ciphers"},
      {"{\"networks\":[{" + net + R"(,"security":"open","passphrase":"12345678"}]})", "networks[0].passphrase"},
      {"{\"networks\":[{" + net + R"(,"mode":"adhoc","security":"wpa2-psk","passphrase":"12345678"}]})",
       "networks[0].security"},
      {"{\"networks\":[{" + net + "},{" + net + "}]}", "networks[1].bssid"},
      {"{\"networks\":[{" + net + R"(,"ip":"300.1.1.1"}]})", "networks[0].ip"},
  };
  for (const Case& c : cases) {
    Scenario out;
    // A marker set before parsing. If the parser wrote into the output before finding the fault, a
    // default or the file's own region could replace the 5.
    out.card.region = 5;
    std::string error;
    EXPECT_FALSE(ParseScenario(c.json, out, error)) << c.json;
    EXPECT_NE(error.find(c.mentions), std::string::npos) << c.json << " gave: " << error;
    EXPECT_EQ(out.card.region, 5) << "a refused file leaves the output alone";
  }
}

TEST(Scenario, DamagedCopiesOfTheDefaultFileNeverCrash) {
  std::ifstream in(std::string(TESSALY_SOURCE_DIR) + "/scenarios/default.json");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Stops the test if the file could not be opened, as the text would then be empty and the modulo
  // by its size below would divide by zero.
  ASSERT_GT(text.size(), 100u);
  // The fixed seed gives the same damage on each run, so a failing round can be reproduced.
  std::mt19937 random(1234);
  for (int round = 0; round < 300; ++round) {
    // The length is at most one less than the full size, so even rounds parse a proper prefix,
    // possibly an empty one. Odd rounds discard it and overwrite up to four positions of the whole
    // text with random bytes.
    std::string damaged = text.substr(0, random() % text.size());  // truncated
    if (round % 2) {
      damaged = text;
      for (int i = 0; i < 4; ++i) damaged[random() % damaged.size()] = static_cast<char>(random() % 256);
    }
    Scenario out;
    std::string error;
    // Success is allowed: a changed letter inside a string can leave valid JSON. Only a refusal
    // has a further duty, to say why.
    if (!ParseScenario(damaged, out, error)) {
      EXPECT_FALSE(error.empty());
    }
  }
}

TEST(Scenario, MissingFileIsReportedByName) {
  tessaly::testing::TestRoot root;
  Scenario out;
  std::string error;
  EXPECT_FALSE(LoadScenarioFile(root / "absent.json", out, error));
  EXPECT_NE(error.find("absent.json"), std::string::npos);
}

TEST(Scenario, MacAddressesTakeEitherSeparator) {
  EXPECT_EQ(ParseMacAddress("02:0a:0B:ff:00:01"), (MacAddress{0x02, 0x0A, 0x0B, 0xFF, 0x00, 0x01}));
  EXPECT_EQ(ParseMacAddress("02-0A-0B-FF-00-01"), (MacAddress{0x02, 0x0A, 0x0B, 0xFF, 0x00, 0x01}));
  // The faults are a missing octet, mixed separators, a digit that is not hex and no separators at
  // all. The last string has 17 characters, as many as a proper address, so a length check alone
  // would let it through.
  for (const char* bad :
       {"02-0A-0B-FF-00", "02-0A:0B-FF-00-01", "02:0A-0B:FF:00:01", "02-0A-0B-FF-00-0G", "020A0BFF0001xxxxx"}) {
    EXPECT_FALSE(ParseMacAddress(bad)) << bad;
  }
  // Output has one form whatever the input used: dashes and upper-case digits.
  EXPECT_EQ(FormatMacAddress({0x02, 0x0A, 0x0B, 0xFF, 0x00, 0x01}), "02-0A-0B-FF-00-01");
}

}  // namespace
}  // namespace tessaly::sim
