// The profile list's texts and small rules as tables: default names, row
// texts per authentication, encryption and network type with and without
// the supplicant, the active row's icon, and the selection after a delete.
#include "editor/profile_rows.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tessaly::editor {
namespace {

using platform::RegValue;
using resources::Language;

TEST(ProfileRows, NextDefaultNameIsOneAboveTheHighestProfNumber) {
  struct Case {
    std::vector<std::string> names;
    std::string expected;
  };
  const Case cases[] = {
      {{"PROF1", "prof7", "PROFILE"}, "PROF8"},  // case aside; no digits count as 0
      {{}, "PROF1"},
      {{"MYPROF5"}, "PROF1"},                            // the prefix must begin the name
      {{"Prof12abc", "PROF3"}, "PROF13"},                // leading digits only
      {{"PROF99999999999999999999"}, "PROF4294967295"},  // saturates, never wraps
      {{"PROF4294967295"}, "PROF4294967295"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NextDefaultProfileName(c.names, Language::English), c.expected) << ::testing::PrintToString(c.names);
  }
}

// A profile's stored values as the list fill reads them.
std::vector<RegValue> Stored(std::uint32_t auth, std::uint32_t encryption, std::uint32_t networkType,
                             std::uint32_t use8021x = 0, std::uint32_t leap = 0) {
  return {RegValue::Text("SSID", "Net"),
          RegValue::Text("AuthenType", std::to_string(auth)),
          RegValue::Text("Encryption", std::to_string(encryption)),
          RegValue::Text("NetworkType", std::to_string(networkType)),
          RegValue::Text("Use8021X", std::to_string(use8021x)),
          RegValue::Text("LeapEnabled", std::to_string(leap))};
}

TEST(ProfileRows, FilledRowsNameAuthenticationEncryptionAndNetworkType) {
  struct Case {
    std::vector<RegValue> values;
    bool supplicant;
    std::string authentication, encryption, networkType, channel;
  };
  const Case cases[] = {
      {Stored(0, 1, 1), true, "Open ", "None", "Infrastructure", "Auto"},
      {Stored(0, 0, 1, 1), true, "Open - Use 802.1X", "WEP", "Infrastructure", "Auto"},
      {Stored(0, 0, 1, 1), false, "Open ", "WEP", "Infrastructure", "Auto"},  // the mark needs the supplicant
      {Stored(1, 0, 0, 1), true, "Shared - Use 802.1X", "WEP", "Ad hoc", "6"},
      {Stored(0, 0, 1, 0, 1), true, "LEAP ", "WEP", "Infrastructure", "Auto"},
      {Stored(1, 0, 1, 0, 1), true, "Shared ", "WEP", "Infrastructure", "Auto"},  // LEAP only with Open
      {Stored(2, 1, 2), true, "  ", "None", "Auto", "6"},
      {Stored(3, 4, 1, 1), true, "WPA ", "TKIP", "Infrastructure", "Auto"},  // no mark beyond Shared
      {Stored(4, 4, 1), true, "WPA-PSK ", "TKIP", "Infrastructure", "Auto"},
      {Stored(5, 4, 0), true, "WPA-NONE ", "TKIP", "Ad hoc", "6"},
      {Stored(6, 6, 1), true, "WPA2 ", "AES", "Infrastructure", "Auto"},
      {Stored(7, 6, 1), true, "WPA2-PSK ", "AES", "Infrastructure", "Auto"},
      {Stored(9, 3, 7), true, "Open ", "", "", "6"},  // out of range: Open, empty texts
  };
  for (const Case& c : cases) {
    const ProfileRow row = RowFromStoredValues("P", c.values, "6", c.supplicant, Language::English);
    EXPECT_EQ(row.authentication, c.authentication);
    EXPECT_EQ(row.encryption, c.encryption);
    EXPECT_EQ(row.networkType, c.networkType);
    EXPECT_EQ(row.channel, c.channel);
    EXPECT_EQ(row.ssid, "Net");
  }
}

TEST(ProfileRows, UnreadableValuesGiveEmptyTexts) {
  const std::vector<RegValue> values = {RegValue::Dword("AuthenType", 1), RegValue::Text("Encryption", "x"),
                                        RegValue::Text("SSID", std::string(128, 's'))};
  const ProfileRow row = RowFromStoredValues("P", values, std::nullopt, true, Language::English);
  EXPECT_EQ(row, (ProfileRow{"P", "", "", "", "", ""}));
}

TEST(ProfileRows, RowsAfterTheEditorMarkWithTheStringWhateverTheSupplicant) {
  StoredRowValues stored{"Home", "HomeNet", "11", 0, 0, 1, 0, 0};
  EXPECT_EQ(RowAfterEditor(stored, Language::English),
            (ProfileRow{"Home", "HomeNet", "11", "Open - Use 802.1X", "WEP", "Ad hoc"}));
  const ProfileRow chinese = RowAfterEditor(stored, Language::TraditionalChinese);
  EXPECT_EQ(chinese.authentication, resources::LoadString(resources::str::kOpen, Language::TraditionalChinese) + " " +
                                        resources::LoadString(resources::str::kUse8021x, Language::TraditionalChinese));
  // The fill writes the mark as a fixed text in every language.
  EXPECT_EQ(AuthenticationText(1, false, Dot1xMark::FixedText, Language::TraditionalChinese),
            resources::LoadString(resources::str::kShared, Language::TraditionalChinese) + " - Use 802.1X");
}

TEST(ProfileRows, ChannelOutsideThePlanBecomesTheFirstAllowed) {
  const std::vector<std::uint32_t> plan = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  EXPECT_EQ(CorrectedChannel(13, plan), 1u);
  EXPECT_EQ(CorrectedChannel(0, plan), 1u);
  EXPECT_EQ(CorrectedChannel(11, plan), std::nullopt);
  EXPECT_EQ(CorrectedChannel(13, {}), std::nullopt);
}

TEST(ProfileRows, ActiveIconNeedsTheLinkTheActivationAndTheSameSsid) {
  struct Case {
    std::optional<bool> connected;
    bool activated;
    std::string rowSsid;
    std::optional<std::string> current;
    RowIcon expected;
  };
  const Case cases[] = {
      {true, true, "Lobby", "Lobby", RowIcon::Connected},
      {true, true, "Lobby", "lobby", RowIcon::NotConnected},  // case-sensitive
      {true, true, "", "Elsewhere", RowIcon::Connected},      // any network
      {true, true, "Lobby", std::nullopt, RowIcon::NotConnected},
      {true, false, "Lobby", "Lobby", RowIcon::NotConnected},
      {false, true, "", "Lobby", RowIcon::NotConnected},
      {std::nullopt, true, "", "Lobby", RowIcon::NotConnected},  // no answer: not connected
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ActiveRowIcon(c.connected, c.activated, c.rowSsid, c.current), c.expected)
        << c.rowSsid << " / " << c.current.value_or("-");
  }
}

TEST(ProfileRows, SelectionAfterDeleteKeepsThePositionOrTakesTheLastRow) {
  EXPECT_EQ(SelectionAfterDelete(3, 1), 1u);  // the row that moved up
  EXPECT_EQ(SelectionAfterDelete(3, 3), 2u);  // the last row went: the new last
  EXPECT_EQ(SelectionAfterDelete(0, 0), std::nullopt);
}

}  // namespace
}  // namespace tessaly::editor
