/*
 * Runs the Advanced page against a view made of maps, a registry under a test root, a fake card
 * transport and a hand-driven clock. A test stores values in the adapter key, opens the page,
 * changes the view as a user would and then calls the page's handler itself, because the view
 * notifies nobody. Results are read back from the view's maps, the registry, the sets the
 * transport recorded and the CardState that page and test share. Retries of a refused set happen
 * only when a test advances the clock.
 */
#include "advanced/advance_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "driver/card_state.h"
#include "driver/oid_catalog.h"
#include "driver/oid_channel.h"
#include "platform/byte_order.h"
#include "platform/manual_clock.h"
#include "platform/registry.h"
#include "support/fake_card_transport.h"
#include "support/test_root.h"

namespace tessaly::advanced {
namespace {

namespace ids = advanced_ids;
using namespace tessaly::driver;
using platform::RegRoot;

constexpr const char* kAdapterKey = "System\\CurrentControlSet\\Control\\Class\\{4D36E972}\\0003";

// Keeps the last state the page gave each control, so that tests can read it and the page can read
// back what the user chose. Messages are the exception: they pile up in order, and a test that
// wants those of one step clears the list first.
class FakeAdvancedView final : public AdvancedPageView {
 public:
  void SetText(int id, const std::string& text) override { texts[id] = text; }
  std::string Text(int id) const override { return Get(texts, id, std::string()); }
  void SetProgress(int, int) override {}
  void SetVisible(int id, bool visible) override { this->visible[id] = visible; }
  void SetEnabled(int id, bool enabled) override { this->enabled[id] = enabled; }
  void SetChecked(int id, bool checked) override { this->checked[id] = checked; }
  bool IsChecked(int id) const override { return Get(checked, id, false); }
  void SetItems(int id, const std::vector<std::string>& list) override {
    items[id] = list;
    // Filling a list drops its selection, so the page has to select again after each refill or it
    // will read kNoSelection.
    selection[id] = kNoSelection;
  }
  void SetSelection(int id, int position) override {
    // A position outside the current items selects nothing: 2 in a list of two items gives
    // kNoSelection. The items must therefore be set before the selection.
    const auto count = static_cast<int>(items[id].size());
    selection[id] = position >= 0 && position < count ? position : kNoSelection;
  }
  int Selection(int id) const override { return Get(selection, id, kNoSelection); }
  void ShowBitmap(int id, int bitmap) override { bitmaps[id] = bitmap; }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }

  // A control the page has not touched counts as enabled, so an expected false proves that the
  // page disabled it.
  bool Enabled(int id) const { return Get(enabled, id, true); }
  // What the user does: the page is told afterwards, as the window tells it.
  void Click(int id) { checked[id] = !checked[id]; }
  // Goes through SetSelection, so choosing an item the page does not offer leaves nothing
  // selected.
  void Choose(int id, int position) { SetSelection(id, position); }

  std::map<int, std::string> texts;
  std::map<int, bool> visible;
  std::map<int, bool> enabled;
  std::map<int, bool> checked;
  std::map<int, std::vector<std::string>> items;
  std::map<int, int> selection;
  std::map<int, int> bitmaps;
  std::vector<std::string> messages;

 private:
  // Looks up without inserting, which operator[] would do and the const getters could not.
  template <typename Map, typename Value>
  static Value Get(const Map& map, int id, Value fallback) {
    const auto it = map.find(id);
    return it == map.end() ? fallback : it->second;
  }
};

// Holds one card, registry and view for a test. The card starts with its region settable, its
// radio on and administrator rights, and each test changes only what it is about.
class AdvancePageTest : public ::testing::Test {
 protected:
  AdvancePageTest() {
    registry->CreateKey(RegRoot::LocalMachine, kAdapterKey);
    // The same key path that Store and Stored use, so the page and the tests meet in one place.
    card.adapterKeyPath = kAdapterKey;
    card.devicePath = "card0";
    card.regionSettable = true;
    card.radioOn = true;
    card.isAdministrator = true;
    channel.SetDevicePath("card0");
    // The card reports B/G mixed and a record with driver-owned fields.
    transport.AnswerU32(OID_CARD_WIRELESS_MODE, 0);
    AdvancedConfigRecord record;
    // A nonzero value the page has no control for; the apply test looks for it in the record that
    // is sent back.
    record.hardwareRadio = 1;
    record.internalError = 0;
    const auto bytes = EncodeAdvancedConfig(record);
    transport.Answer(OID_CARD_ADVANCED_CONFIG, {bytes.begin(), bytes.end()});
  }

  void Store(const char* name, const char* text) { registry->SetText(RegRoot::LocalMachine, kAdapterKey, name, text); }
  std::optional<std::string> Stored(const char* name) {
    return registry->GetText(RegRoot::LocalMachine, kAdapterKey, name);
  }

  // Builds a page over the shared view, card and registry and initialises it, so values and card
  // properties have to be set before this call. The two callbacks only count their calls. On a
  // second call the new page is constructed before the old one is destroyed.
  CAdvancePage& Open() {
    page = std::make_unique<CAdvancePage>(AdvancePageServices{
        view, {*registry, channel, card}, resources::Language::English, [this] { ++reapplies; }, [this] { ++scans; }});
    page->OnInitPage();
    return *page;
  }

  std::vector<std::uint32_t> SetOids() const { return transport.SetOids(); }
  // The adapter key's values as name, type and bytes.
  std::vector<std::string> Snapshot() {
    // The type number is part of each text, so a value rewritten with the same bytes under another
    // type still makes two snapshots differ. The order of the values counts as well.
    std::vector<std::string> out;
    const auto values = registry->Values(RegRoot::LocalMachine, kAdapterKey);
    for (const auto& value : values.value_or(std::vector<platform::RegValue>{})) {
      out.push_back(value.name + "=" + std::to_string(static_cast<int>(value.type)) + ":" +
                    std::string(value.data.begin(), value.data.end()));
    }
    return out;
  }

  // The order of these members matters. The registry lives under root, the channel refers to the
  // transport and the clock, and the page refers to the things above it; destruction runs in
  // reverse, so the page goes first.
  testing::TestRoot root;
  std::unique_ptr<platform::Registry> registry = platform::OpenRegistry(root / "registry.db");
  testing::FakeCardTransport transport;
  platform::ManualClock clock;
  OidChannel channel{transport, clock};
  CardState card;
  FakeAdvancedView view;
  std::unique_ptr<CAdvancePage> page;
  int reapplies = 0;
  int scans = 0;
};

// Mode 3 is not in the two-item list of this card, so the page falls back to B/G mixed, and it
// does so without the notice that a change by the user brings.
TEST_F(AdvancePageTest, OpeningShowsTheStoredValuesWithoutTheModeNotice) {
  Store("WirelessMode", "3");  // A/B/G on a card without 802.11a
  Store("TransRate", "7");
  Store("BGProtection", "2");
  Store("AdhocOfdm", "2");
  Store("TXBurst", "1");
  Store("CountryRegion", "5");
  // The upper half 0x01F4 is the limit of 500, the byte 0x4B is 75 and shows as -75, and the low
  // byte 0x3F switches the options on.
  registry->SetDword(RegRoot::LocalMachine, kAdapterKey, "CCX2Control", 0x01F44B3F);
  Open();

  EXPECT_TRUE(view.messages.empty()) << "no notice while opening";
  EXPECT_EQ(view.items[ids::kWirelessMode], (std::vector<std::string>{"802.11 B/G mix", "802.11 B only"}));
  EXPECT_EQ(view.Selection(ids::kWirelessMode), 0) << "B/G mixed";
  // Auto and the twelve single rates of a mixed mode.
  EXPECT_EQ(view.items[ids::kTxRate].size(), 13u);
  EXPECT_EQ(view.Selection(ids::kTxRate), 7);
  EXPECT_EQ(view.Selection(ids::kBgProtection), 2);
  EXPECT_EQ(view.Selection(ids::kAdhocMode), 2);
  EXPECT_EQ(view.Selection(ids::kRegion), 5);
  EXPECT_TRUE(view.IsChecked(ids::kTxBurst));
  for (int box : {ids::kCcx, ids::kCckm, ids::kRadioMeasurements, ids::kNonServingMeasurements, ids::kFastRoaming}) {
    EXPECT_TRUE(view.IsChecked(box)) << box;
  }
  EXPECT_EQ(view.Text(ids::kLimit), "500");
  EXPECT_EQ(view.Text(ids::kRoamThreshold), "-75");
  EXPECT_TRUE(view.Enabled(ids::kLimit));
  EXPECT_FALSE(view.visible[ids::kQos]) << "QoS is not offered";
  EXPECT_EQ(view.Text(ids::kCcx), "CCX 2.0");
  EXPECT_EQ(view.Text(ids::kRadioSwitch), "Turn off RF ");
  EXPECT_EQ(view.bitmaps[ids::kRadioBitmap], kRadioOnBitmap);
  EXPECT_TRUE(view.Enabled(ids::kRegion));
}

// Covers a mode beyond the list, a negative rate, a text that is no number, an ad hoc position
// beyond its list and a value of the wrong registry type. None of them may stop the page from
// opening or reach its values.
TEST_F(AdvancePageTest, BadStoredValuesOpenAsTheFirstItems) {
  Store("WirelessMode", "9");
  Store("TransRate", "-3");
  Store("BGProtection", "x");
  Store("AdhocOfdm", "77");
  registry->SetText(RegRoot::LocalMachine, kAdapterKey, "CCX2Control", "text");  // not a DWORD
  Open();
  // Comparing whole structs also covers the CCX options, which must stay at their defaults when
  // the stored value is not a DWORD.
  EXPECT_EQ(page->Values(), AdvancedValues{});
}

// The handler narrows the other lists to the new mode and resets selections that no longer fit.
// Protection goes from 1 back to 0 and is disabled, because B only does not offer it.
TEST_F(AdvancePageTest, ModeChangeShowsTheNoticeAndNarrowsTheLists) {
  Store("TransRate", "7");
  Store("BGProtection", "1");
  Open();
  view.Choose(ids::kWirelessMode, kBOnly);
  page->OnWirelessModeChanged();
  EXPECT_EQ(view.messages, (std::vector<std::string>{"Automatically set channel according to wireless mode."}));
  // Auto and the four B rates, positions 0 to 4, so the stored position 7 has no item any more.
  EXPECT_EQ(view.items[ids::kTxRate].size(), 5u);
  EXPECT_EQ(view.Selection(ids::kTxRate), 0) << "rate 7 becomes Auto";
  EXPECT_EQ(view.items[ids::kAdhocMode], (std::vector<std::string>{"802.11 B only"}));
  EXPECT_EQ(view.Selection(ids::kBgProtection), 0);
  EXPECT_FALSE(view.Enabled(ids::kBgProtection));
}

TEST_F(AdvancePageTest, ApplyWritesTheRegistryThenTheCardInOrder) {
  // Must come before Open, which fills the mode list. Without 802.11a the list has two items, and
  // choosing kAOnly, position 2, would select nothing.
  card.supports11a = true;
  Open();
  view.Choose(ids::kWirelessMode, kAOnly);
  page->OnWirelessModeChanged();
  // With no items there is no ad hoc selection either, yet the apply below still has to store a
  // valid number, 0.
  EXPECT_TRUE(view.items[ids::kAdhocMode].empty());
  view.Choose(ids::kTxRate, 3);
  view.Click(ids::kTxBurst);
  view.Choose(ids::kRegion, 2);
  // Drops whatever was sent up to now, so that the list below holds the sets of the apply alone.
  transport.sets.clear();
  page->OnApply();

  std::vector<std::string> names;
  const auto values = registry->Values(RegRoot::LocalMachine, kAdapterKey);
  ASSERT_TRUE(values);
  for (const auto& value : *values) names.push_back(value.name);
  // The key held no values when the test began, so this is the full list of names. The comparison
  // is strict about order and count: an added value or a moved write fails here.
  EXPECT_EQ(names, (std::vector<std::string>{"WirelessMode", "TXBurst", "BGProtection", "CountryRegion", "AdhocOfdm",
                                             "TransRate", "CCX2Control", "Channel"}));
  EXPECT_EQ(Stored("Channel"), "36") << "the channel plan refreshed for A only";
  EXPECT_EQ(Stored("WirelessMode"), "2");
  EXPECT_EQ(Stored("AdhocOfdm"), "0") << "A only writes AdhocOfdm 0";
  EXPECT_EQ(Stored("TransRate"), "3");
  EXPECT_EQ(Stored("CountryRegion"), "2");
  EXPECT_EQ(registry->GetDword(RegRoot::LocalMachine, kAdapterKey, "CCX2Control"), driver::kCcx2AllOff);
  EXPECT_EQ(card.currentWirelessMode, kAOnly);

  // The mode goes out because the card reported 0 and 2 is wanted, the record because the burst
  // box changed it. The CCX2 OID is compared as it is, while the other four appear in their set
  // form.
  EXPECT_EQ(SetOids(),
            (std::vector<std::uint32_t>{SetFormOf(OID_CARD_WIRELESS_MODE), SetFormOf(OID_CARD_ADVANCED_CONFIG),
                                        SetFormOf(OID_CARD_COUNTRY_REGION), SetFormOf(OID_802_11_DESIRED_RATES),
                                        OID_CARD_CCX2_CONTROL}));
  // LastSet is asked with the plain OID, although the list above holds set forms.
  const auto* advanced = transport.LastSet(OID_CARD_ADVANCED_CONFIG);
  // An assertion that stops the test, because the payload is read through this pointer next.
  ASSERT_NE(advanced, nullptr);
  const AdvancedConfigRecord sent = DecodeAdvancedConfig(advanced->payload);
  EXPECT_EQ(sent.txBurst, 1u);
  EXPECT_EQ(sent.hardwareRadio, 1u) << "the driver's fields travel back";
  // Position 3 of the A rates 12, 18, 24 and so on is 24, in units of 500 kbit/s, so 12 Mbit/s.
  // The seven zero bytes mean that no other rate is offered.
  EXPECT_EQ(transport.LastSet(OID_802_11_DESIRED_RATES)->payload, (std::vector<std::uint8_t>{24, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ReadU32Le(transport.LastSet(OID_CARD_CCX2_CONTROL)->payload, 0), driver::kCcx2AllOff);
}

// Nothing is changed after opening, so the mode and the record already match the card's answers
// and are left out. Region, rates and the CCX2 word are sent all the same.
TEST_F(AdvancePageTest, ApplyWritesModeAndRecordOnlyWhenTheCardDiffers) {
  Open();
  transport.sets.clear();
  page->OnApply();
  EXPECT_EQ(SetOids(), (std::vector<std::uint32_t>{SetFormOf(OID_CARD_COUNTRY_REGION),
                                                   SetFormOf(OID_802_11_DESIRED_RATES), OID_CARD_CCX2_CONTROL}));
  // A card that does not answer gets its mode written.
  transport.answers.erase(OID_CARD_WIRELESS_MODE);
  // The same page applies a second time, so the sets of the first apply must not be counted.
  transport.sets.clear();
  page->OnApply();
  EXPECT_EQ(transport.CountSets(OID_CARD_WIRELESS_MODE), 1u);
}

TEST_F(AdvancePageTest, OutOfRangeNumbersShowTheMessageAndChangeNothing) {
  Store("TXBurst", "0");
  // Opens with 500 and -75, both in range, so that each case below has exactly one bad number.
  registry->SetDword(RegRoot::LocalMachine, kAdapterKey, "CCX2Control", 0x01F44B3F);
  Open();
  // Taken after opening, so that only changes made by the apply can show up as a difference.
  const auto before = Snapshot();
  struct Case {
    int field;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {ids::kLimit, "2001", "Please enter an integer between 0 and 2000."},
      {ids::kRoamThreshold, "-91", "Please enter an integer between -90 and -60."},
  };
  for (const Case& c : cases) {
    // Kept in order to put the good number back afterwards; otherwise the second case would still
    // carry the first one's error.
    const std::string kept = view.Text(c.field);
    view.SetText(c.field, c.text);
    // Gives the apply something to store: if it saved before checking the numbers, TXBurst would
    // turn from 0 to 1 and the snapshots would differ.
    view.Click(ids::kTxBurst);
    view.messages.clear();
    transport.sets.clear();
    page->OnApply();
    EXPECT_EQ(view.messages, (std::vector<std::string>{c.message}));
    EXPECT_TRUE(transport.sets.empty()) << "nothing sent";
    EXPECT_EQ(Snapshot(), before) << "nothing stored";
    view.SetText(c.field, kept);
    view.Click(ids::kTxBurst);
  }
}

// Follows the boxes through the page's handlers. Click only flips the box in the view; the
// dependent boxes, numbers and enabled states move when the handler runs.
TEST_F(AdvancePageTest, CcxClicksAndEnabledStates) {
  Open();
  EXPECT_FALSE(view.Enabled(ids::kCckm));
  EXPECT_FALSE(view.Enabled(ids::kRoamThreshold));
  // CCX is off at first because nothing was stored, so this click turns it on and the handler
  // ticks the four boxes under it.
  view.Click(ids::kCcx);
  page->OnCcxClicked();
  for (int box : {ids::kCckm, ids::kRadioMeasurements, ids::kNonServingMeasurements, ids::kQos}) {
    EXPECT_TRUE(view.IsChecked(box)) << box;
    EXPECT_TRUE(view.Enabled(box)) << box;
  }
  EXPECT_TRUE(view.Enabled(ids::kLimitLabel));
  view.SetText(ids::kLimit, "800");
  // This click unticks the box that the CCX click had ticked. Non-serving measurements go with it,
  // and the limit returns from 800 to its default of 250.
  view.Click(ids::kRadioMeasurements);
  page->OnRadioMeasurementsClicked();
  EXPECT_FALSE(view.IsChecked(ids::kNonServingMeasurements));
  EXPECT_FALSE(view.Enabled(ids::kNonServingMeasurements));
  EXPECT_FALSE(view.Enabled(ids::kLimitUnit));
  EXPECT_EQ(view.Text(ids::kLimit), "250");

  // Fast roaming has its own threshold. Unticking it discards the -88 typed in between and shows
  // the default again.
  view.Click(ids::kFastRoaming);
  page->OnFastRoamingClicked();
  EXPECT_TRUE(view.Enabled(ids::kRoamThreshold));
  view.SetText(ids::kRoamThreshold, "-88");
  view.Click(ids::kFastRoaming);
  page->OnFastRoamingClicked();
  EXPECT_EQ(view.Text(ids::kRoamThreshold), "-70");
}

// The stored region 1 and the card's region 6 differ on purpose: the page shows 6, and applying
// leaves the stored 1 alone.
TEST_F(AdvancePageTest, FixedRegionIsTheCardsAndIsNeitherStoredNorSent) {
  card.regionSettable = false;
  card.regionCode = 6;
  Store("CountryRegion", "1");
  Open();
  EXPECT_FALSE(view.Enabled(ids::kRegion));
  EXPECT_FALSE(view.Enabled(ids::kRegionGroup));
  EXPECT_EQ(view.Selection(ids::kRegion), 6);
  transport.sets.clear();
  page->OnApply();
  EXPECT_EQ(Stored("CountryRegion"), "1");
  EXPECT_EQ(transport.CountSets(OID_CARD_COUNTRY_REGION), 0u);
}

// The stored value runs opposite to the one sent: off sends 0 and stores 1, on sends 1 and stores
// 0. The card takes both sets at once, so the clock need not move. Each switch asks for a scan,
// but only turning on reapplies the configuration.
TEST_F(AdvancePageTest, RadioSwitchStoresOneForOffAndBringsTheConfigurationBack) {
  Open();
  page->OnRadioSwitch();
  EXPECT_FALSE(card.radioOn);
  EXPECT_EQ(ReadU32Le(transport.LastSet(OID_CARD_RADIO)->payload, 0), 0u);
  EXPECT_EQ(Stored("Radio"), "1") << "1 means off";
  EXPECT_EQ(view.Text(ids::kRadioSwitch), "Turn on RF");
  EXPECT_EQ(view.bitmaps[ids::kRadioBitmap], kRadioOffBitmap);
  EXPECT_EQ(reapplies, 0);
  EXPECT_EQ(scans, 1);

  page->OnRadioSwitch();
  EXPECT_TRUE(card.radioOn);
  EXPECT_EQ(ReadU32Le(transport.LastSet(OID_CARD_RADIO)->payload, 0), 1u);
  EXPECT_EQ(Stored("Radio"), "0");
  EXPECT_EQ(view.Text(ids::kRadioSwitch), "Turn off RF ");
  EXPECT_EQ(view.bitmaps[ids::kRadioBitmap], kRadioOnBitmap);
  EXPECT_EQ(reapplies, 1);
  EXPECT_EQ(scans, 2);
}

// The card refuses the switch's first tries; the channel retries every
// 500 ms, three tries in all.
TEST_F(AdvancePageTest, RadioSwitchIsRecordedOnlyOnceTheCardTakesIt) {
  struct Case {
    const char* name;
    bool startsOn;
    int refusals;
    bool taken;
  };
  const Case cases[] = {
      {"off, refused on every try", true, 3, false},
      {"on, refused on every try", false, 3, false},
      {"off, taken on the third try", true, 2, true},
      {"on, taken on the second try", false, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    transport.sets.clear();
    reapplies = 0;
    card.radioOn = c.startsOn;
    // The stored text that matches the starting state, 0 for on and 1 for off, so an early write
    // would be noticed.
    const char* before = c.startsOn ? "0" : "1";
    Store("Radio", before);
    // The number of tries the card turns down before it takes one.
    transport.refuseNext[SetFormOf(OID_CARD_RADIO)] = c.refusals;
    // A new page for each case, so that its button and bitmap start from the card state set above.
    Open();
    page->OnRadioSwitch();
    // Each case has at least one refusal, so the first try has failed here and nothing may have
    // been recorded yet.
    EXPECT_EQ(card.radioOn, c.startsOn) << "nothing changes before the card takes it";
    EXPECT_EQ(Stored("Radio"), before);
    // The tries fall at 0, 500 and 1000 ms. Advancing to 1500 ms leaves room for a fourth, which
    // the count below would reveal.
    clock.Advance(std::chrono::milliseconds(OidChannel::kRetryPeriodMs * 3));
    // One more try than there were refusals, capped at three: 1 refusal gives 2 tries, while 2 and
    // 3 refusals both give 3.
    EXPECT_EQ(transport.CountSets(OID_CARD_RADIO), static_cast<std::size_t>(std::min(c.refusals + 1, 3)));

    // A switch that was never taken leaves the card, the stored value, the button and the bitmap
    // as they were at the start.
    const bool nowOn = c.taken ? !c.startsOn : c.startsOn;
    EXPECT_EQ(card.radioOn, nowOn);
    EXPECT_EQ(Stored("Radio"), nowOn ? "0" : "1");
    EXPECT_EQ(view.Text(ids::kRadioSwitch), nowOn ? "Turn off RF " : "Turn on RF");
    EXPECT_EQ(view.bitmaps[ids::kRadioBitmap], nowOn ? kRadioOnBitmap : kRadioOffBitmap);
    EXPECT_EQ(reapplies, c.taken && nowOn ? 1 : 0) << "the configuration comes back only with the radio";
  }
}

// The retry outlives the page, so whatever completes it must not reach into the destroyed page.
// The card state and the registry still have to follow the card.
TEST_F(AdvancePageTest, ASwitchTakenAfterThePageClosedStillRecordsIt) {
  transport.refuseNext[SetFormOf(OID_CARD_RADIO)] = 1;
  Open();
  page->OnRadioSwitch();
  page.reset();
  // One period is enough, because the card refuses only the first try.
  clock.Advance(std::chrono::milliseconds(OidChannel::kRetryPeriodMs));
  EXPECT_FALSE(card.radioOn);
  EXPECT_EQ(Stored("Radio"), "1");
}

// Turns the radio on, the direction that normally reapplies the configuration and stores 0. Here
// Zero Configuration manages the card, so nothing is reapplied, and the user is no administrator,
// so no Radio value appears. The switch itself still works.
TEST_F(AdvancePageTest, RadioSwitchLeavesZeroConfigurationsCardAndAUsersRegistryAlone) {
  card.zeroConfigState = kZeroConfigManagesCard;
  card.isAdministrator = false;
  card.radioOn = false;
  Open();
  EXPECT_EQ(view.Text(ids::kRadioSwitch), "Turn on RF");
  EXPECT_EQ(view.bitmaps[ids::kRadioBitmap], kRadioOffBitmap);
  page->OnRadioSwitch();
  EXPECT_TRUE(card.radioOn);
  EXPECT_EQ(reapplies, 0);
  EXPECT_FALSE(Stored("Radio"));
}

}  // namespace
}  // namespace tessaly::advanced
