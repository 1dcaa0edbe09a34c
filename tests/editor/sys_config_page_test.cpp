// The Configuration page's logic without its window: lists, texts and the
// rules that follow the network type and the threshold boxes.
#include "editor/sys_config_page.h"

#include <gtest/gtest.h>

#include <map>

#include "support/recording_controls.h"

namespace tessaly::editor {
namespace {

namespace ids = sys_config_ids;
constexpr auto kEnglish = resources::Language::English;
// A threshold that is off is represented by its maximum. The casts match the int fields of
// SysConfigValues, so comparisons do not mix signed and unsigned.
constexpr int kRtsOff = static_cast<int>(profiles::kRtsThresholdMax);
constexpr int kFragOff = static_cast<int>(profiles::kFragThresholdMax);

// Holds what the page showed as the window would, and reads it back.
class FakeSysConfigWindow final : public SysConfigPageView {
 public:
  void SetItems(int listId, const std::vector<std::string>& newItems) override { items[listId] = newItems; }
  // Of all the lists, the channel list alone has its selection turned into text here. A position
  // outside the list, such as -1, leaves the channel empty instead of reading past the end.
  void SetSelection(int listId, int position) override {
    const std::vector<std::string>& list = items[listId];
    const bool held = position >= 0 && position < static_cast<int>(list.size());
    if (listId == ids::kChannel) shown.channelText = held ? list[static_cast<std::size_t>(position)] : "";
  }
  SysConfigValues ReadValues() const override { return shown; }
  void ShowValues(const SysConfigValues& values) override {
    // Without this, the channel text in the given values would replace the selected entry, and a
    // page that failed to select a channel would still read back the right one.
    const std::string channel = shown.channelText;
    shown = values;
    shown.channelText = channel;  // the channel list keeps its own selection
  }
  // The slider's other number is ignored. Each value goes where ReadValues finds it, so TakeValues
  // sees what the page last showed.
  void ShowThreshold(int sliderId, int, int value) override {
    (sliderId == ids::kRtsSlider ? shown.rtsThreshold : shown.fragThreshold) = value;
  }

  std::map<int, std::vector<std::string>> items;
  SysConfigValues shown;
};

struct Page {
  explicit Page(std::uint16_t driverVersion = 0x0501) {
    // Set after logic has been built, so the page has to pick up the card's region and driver
    // version later, when Start runs.
    card.regionCode = 4;  // channels 10 to 13
    card.driverVersion = driverVersion;
    // Installed before any test calls Start, because Start already reports the first network type.
    logic.SetNetworkTypeHandler([this](std::uint32_t type) { networkTypes.push_back(type); });
  }

  testing::RecordingControls controls;
  FakeSysConfigWindow window;
  driver::CardState card;
  // Members are built in the order they are declared, so this must stay below the controls, window
  // and card it is given.
  CSysConfigPage logic{controls, window, card, kEnglish};
  std::vector<std::uint32_t> networkTypes;
};

SysConfigValues Picnic(std::uint32_t networkType) {
  SysConfigValues values;
  values.name = "PICNIC";
  values.ssid = "Picnic";
  values.networkType = networkType;
  // Differs from the 0 that infrastructure forces, so a test can tell a kept preamble from a
  // replaced one. The channel 12 serves the same end, as it is not the first in the list.
  values.preamblePosition = static_cast<int>(PreamblePosition::Long);
  values.channelText = "12";
  values.useRts = true;
  values.rtsThreshold = 1024;
  values.fragThreshold = 512;  // not in force
  return values;
}

struct NetworkTypeCase {
  const char* name;
  std::uint32_t networkType;
  // Also gives the expected state of the preamble controls, which is the opposite: they are usable
  // when the power choices are not.
  bool powerSaving;  // the power choices are usable
  bool channel;      // the channel is shown
  int preamble;      // the preamble shown
  std::string channelText;
};

class NetworkTypeRule : public ::testing::TestWithParam<NetworkTypeCase> {};

TEST_P(NetworkTypeRule, StartShowsTheControlsTheNetworkTypeUses) {
  const NetworkTypeCase& c = GetParam();
  Page page;
  page.logic.Start(Picnic(c.networkType));

  // at() throws for a control the page has never enabled or disabled, so a forgotten control fails
  // the test instead of passing as false.
  for (int id : {ids::kCam, ids::kPsm, ids::kCamOnAcPower}) EXPECT_EQ(page.controls.enabled.at(id), c.powerSaving);
  for (int id : {ids::kChannel, ids::kChannelLabel}) EXPECT_EQ(page.controls.IsVisible(id), c.channel);
  for (int id : {ids::kPreamble, ids::kPreambleLabel}) EXPECT_EQ(page.controls.enabled.at(id), !c.powerSaving);
  // Expects exactly one report from Start; a second one with the same type would fail too.
  EXPECT_EQ(page.networkTypes, std::vector<std::uint32_t>{c.networkType});

  const SysConfigValues taken = page.logic.TakeValues();
  EXPECT_EQ(taken.preamblePosition, c.preamble);
  // A hidden channel is not empty: infrastructure falls back to the first entry, 10, while ad hoc
  // keeps 12.
  EXPECT_EQ(taken.channelText, c.channelText);
  EXPECT_EQ(taken.name, "PICNIC");
}

INSTANTIATE_TEST_SUITE_P(Configuration, NetworkTypeRule,
                         ::testing::Values(NetworkTypeCase{"AdHocKeepsPreambleAndChannel", 0, false, true, 1, "12"},
                                           NetworkTypeCase{"InfrastructureTakesAutoAndTheFirstChannel", 1, true, false,
                                                           0, "10"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SysConfigPage, StartFillsTheListsAndTexts) {
  Page page;
  page.logic.Start(Picnic(0));
  EXPECT_EQ(page.window.items.at(ids::kChannel), (std::vector<std::string>{"10", "11", "12", "13"}));
  EXPECT_EQ(page.window.items.at(ids::kNetworkType), (std::vector<std::string>{"Ad hoc", "Infrastructure"}));
  // The count is enough here; the texts of the power levels are not compared.
  EXPECT_EQ(page.window.items.at(ids::kTxPower).size(), 7u);
  EXPECT_EQ(page.window.items.at(ids::kSsid).front(), "Picnic");
  EXPECT_FALSE(page.controls.Text(ids::kPowerGroup).empty());
  EXPECT_TRUE(page.controls.IsVisible(ids::kCamOnAcPower));
}

TEST(SysConfigPage, AnOlderDriverHasNoAwakeOnAcPowerChoice) {
  // One below the default 0x0501, with which the choice is visible, so the two tests mark the
  // border between the driver versions.
  Page page(0x0500);
  page.logic.Start(Picnic(1));
  EXPECT_FALSE(page.controls.IsVisible(ids::kCamOnAcPower));
}

TEST(SysConfigPage, AThresholdNotInForceIsDisabledAndShowsItsOffValue) {
  Page page;
  page.logic.Start(Picnic(0));
  EXPECT_TRUE(page.controls.enabled.at(ids::kRtsSlider));
  EXPECT_TRUE(page.controls.enabled.at(ids::kRtsEdit));
  EXPECT_FALSE(page.controls.enabled.at(ids::kFragSlider));
  EXPECT_FALSE(page.controls.enabled.at(ids::kFragEdit));
  EXPECT_EQ(page.logic.TakeValues().rtsThreshold, 1024);
  // The 512 that was passed in is replaced, so a value not in force cannot be taken over by
  // accident.
  EXPECT_EQ(page.logic.TakeValues().fragThreshold, kFragOff);

  // The user clears the RTS box and ticks the fragmentation box.
  page.window.shown.useRts = false;
  page.controls.SetChecked(ids::kUseRts, false);
  page.logic.OnUseRtsClicked();
  page.window.shown.useFrag = true;
  page.controls.SetChecked(ids::kUseFrag, true);
  page.logic.OnUseFragClicked();
  EXPECT_FALSE(page.controls.enabled.at(ids::kRtsSlider));
  EXPECT_TRUE(page.controls.enabled.at(ids::kFragEdit));
  EXPECT_EQ(page.logic.TakeValues().rtsThreshold, kRtsOff);
}

TEST(SysConfigPage, ChangingTheNetworkTypeTellsTheSecurityPage) {
  Page page;
  page.logic.Start(Picnic(0));
  // The new type goes into the window first, since the handler has no argument and must read it
  // from there.
  page.window.shown.networkType = 1;
  page.logic.OnNetworkTypeChanged();
  // The 0 comes from Start and the 1 from the change, so the security page hears of both in order.
  EXPECT_EQ(page.networkTypes, (std::vector<std::uint32_t>{0, 1}));
  EXPECT_TRUE(page.controls.enabled.at(ids::kPsm));
  EXPECT_FALSE(page.controls.IsVisible(ids::kChannel));
  // The long preamble loaded for ad hoc has given way to 0, so a later change of type applies the
  // same rule as Start.
  EXPECT_EQ(page.logic.TakeValues().preamblePosition, 0);
}

}  // namespace
}  // namespace tessaly::editor
