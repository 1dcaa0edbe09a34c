// How the editor's pages and the stored values turn into each other:
// preamble, power mode, authentication for the network type, encryption
// positions, CCX flags; the Configuration page's SSID and channel lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "card/bss_list_builder.h"
#include "editor/security_form.h"
#include "editor/sys_config.h"
#include "scanlist/bss_list.h"

namespace tessaly::editor {
namespace {

using editor::PowerChoiceOf;
using editor::PreamblePositionOf;
using editor::StoredPreambleOf;

TEST(EditorConversions, PreambleBothWays) {
  // Stored 2 (automatic) and 0 (long); a stored 1 (short) and anything else read as Auto.
  EXPECT_EQ(PreamblePositionOf(2), 0);
  EXPECT_EQ(PreamblePositionOf(0), 1);
  EXPECT_EQ(PreamblePositionOf(1), 0);
  EXPECT_EQ(PreamblePositionOf(77), 0);
  EXPECT_EQ(StoredPreambleOf(0), 2u);
  EXPECT_EQ(StoredPreambleOf(1), 0u);
  EXPECT_EQ(StoredPreambleOf(5), 2u);
}

TEST(EditorConversions, PowerModeLoadsTwoAsSavingAndAboveAsAwake) {
  EXPECT_EQ(PowerChoiceOf(0), 0u);
  EXPECT_EQ(PowerChoiceOf(1), 1u);
  EXPECT_EQ(PowerChoiceOf(2), 1u);
  EXPECT_EQ(PowerChoiceOf(3), 0u);
  EXPECT_EQ(PowerChoiceOf(4000000000u), 0u);
  // The choice is stored as it is.
  profiles::StationProfile p;
  editor::SysConfigValues values;
  values.powerMode = 1;
  values.preamblePosition = 1;
  editor::StoreSysConfig(values, p);
  EXPECT_EQ(p.psMode, 1u);
  EXPECT_EQ(p.preambleType, 0u);
}

TEST(EditorConversions, AuthenticationFollowsTheNetworkType) {
  struct Case {
    std::uint32_t stored, networkType, expected;
  };
  const Case cases[] = {
      {4, 0, 5}, {3, 0, 0}, {5, 0, 5}, {7, 0, 7}, {1, 0, 1},  // ad hoc
      {5, 1, 4}, {4, 1, 4}, {3, 1, 3}, {6, 1, 6}, {0, 1, 0},  // infrastructure
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AuthenticationForNetworkType(c.stored, c.networkType), c.expected) << c.stored << " in " << c.networkType;
  }
}

TEST(EditorConversions, EncryptionPositionsAndStatus) {
  // Add: the second entry for WEP and AES.
  EXPECT_EQ(EncryptionPositionForAdd(0), 1);
  EXPECT_EQ(EncryptionPositionForAdd(6), 1);
  EXPECT_EQ(EncryptionPositionForAdd(1), 0);
  EXPECT_EQ(EncryptionPositionForAdd(4), 0);
  EXPECT_EQ(EncryptionOfPosition(0, 0), 1u);  // Open: None
  EXPECT_EQ(EncryptionOfPosition(1, 1), 0u);  // Shared: WEP
  EXPECT_EQ(EncryptionOfPosition(7, 0), 4u);  // WPA2-PSK: TKIP
  EXPECT_EQ(EncryptionOfPosition(5, 1), 6u);  // WPA-None: AES
}

TEST(EditorConversions, CckmCountsOnlyWithCcx) {
  EXPECT_FALSE(EditorCcxFromControl(0).ccx);
  EXPECT_TRUE(EditorCcxFromControl(1).ccx);
  EXPECT_FALSE(EditorCcxFromControl(2).cckm);
  EXPECT_TRUE(EditorCcxFromControl(3).cckm);
  EXPECT_FALSE(EditorCcxFromControl(std::nullopt).ccx) << "a missing value leaves CCX off";
}

TEST(EditorConversions, LoadedProfileGivesThePageValues) {
  profiles::StationProfile p;
  p.name = "Home";
  p.ssid = "HomeNet";
  p.channel = 11;
  p.networkType = 0;
  p.preambleType = 0;
  p.psMode = 2;
  p.useRts = 1;
  p.rtsThreshold = 500;
  const editor::SysConfigValues v = editor::SysConfigOf(p);
  EXPECT_EQ(v.channelText, "11");
  EXPECT_EQ(v.preamblePosition, 1);
  EXPECT_EQ(v.powerMode, 1u);
  EXPECT_TRUE(v.useRts);
  EXPECT_EQ(v.rtsThreshold, 500);
  EXPECT_FALSE(v.useFrag);
  profiles::StationProfile back;
  editor::StoreSysConfig(v, back);
  EXPECT_EQ(back.channel, 11u);
  EXPECT_EQ(back.psMode, 1u);
  EXPECT_EQ(back.rtsThreshold, 500u);
}

std::vector<std::uint8_t> ScanOf(const std::vector<std::string>& ssids) {
  static std::vector<sim::ScenarioNetwork> networks;
  networks.clear();
  networks.reserve(ssids.size());
  std::vector<sim::SeenNetwork> seen;
  for (const std::string& ssid : ssids) {
    networks.emplace_back();
    networks.back().ssid = ssid;
  }
  for (const auto& network : networks) seen.push_back({&network});
  std::vector<std::uint8_t> list = sim::BuildBssList(seen);
  list.resize(scanlist::kBssListBufferSize, 0);
  return list;
}

TEST(EditorConversions, SsidListSkipsNamesThatBeginAnEntry) {
  const auto scan = ScanOf({"Office", "OFFICE", "Off", "Office2", "Lobby"});
  // The current SSID first; "OFFICE" differs in case only, "Off" begins an entry;
  // "Office2" merely starts with one and is added.
  EXPECT_EQ(editor::SsidChoices("Office", tessaly::Bytes(scan)),
            (std::vector<std::string>{"Office", "Office2", "Lobby"}));
  EXPECT_EQ(editor::SsidChoices("", tessaly::Bytes(scan)), (std::vector<std::string>{"Office", "Office2", "Lobby"}));
}

TEST(EditorConversions, ChannelEntryIsTheFirstThatBeginsWithTheText) {
  const std::vector<std::string> region4 = editor::ChannelEntries(4, 0);
  EXPECT_EQ(region4, (std::vector<std::string>{"10", "11", "12", "13"}));
  EXPECT_EQ(editor::ChannelSelection(region4, "1"), 0u);  // "10"
  EXPECT_EQ(editor::ChannelSelection(region4, "12"), 2u);
  EXPECT_EQ(editor::ChannelSelection(region4, "-1"), 0u);
  EXPECT_EQ(editor::ChannelSelection(editor::ChannelEntries(0, 0), "7"), 6u);
}

TEST(EditorConversions, Utf8LimitsCountBytesAndCharacters) {
  const std::string text = "\xe4\xb8\xad\xe6\x96\x87";  // two three-byte characters
  EXPECT_EQ(editor::Utf8Characters(text), 2u);
  EXPECT_EQ(editor::Utf8Prefix(text, 4), "\xe4\xb8\xad");
  EXPECT_EQ(editor::Utf8Prefix(text, 6), text);
}

}  // namespace
}  // namespace tessaly::editor
