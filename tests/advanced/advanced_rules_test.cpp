/*
 * Checks the rules behind the Advanced page as plain functions on values, without a view, card or
 * registry. The tables tie list positions to rates and modes, and the other tests cover what a
 * mode change, a click or an apply does to options that depend on each other. Most rule functions
 * alter the struct they are given, so a test sets the input, calls the rule and compares the same
 * struct afterwards.
 */
#include "advanced/advanced_rules.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace tessaly::advanced {
namespace {

namespace str = resources::str;
using Rates = std::array<std::uint8_t, 8>;

// The automatic sets in units of 500 kbit/s, fastest first, so 108 is 54 Mbit/s. An unused place
// is zero, as in the B set with its four rates.
constexpr Rates kMixed = {108, 96, 72, 48, 22, 11, 4, 2};
constexpr Rates kB = {22, 11, 4, 2, 0, 0, 0, 0};
constexpr Rates kA = {108, 96, 72, 48, 36, 24, 18, 12};
// The single rates of rate positions 1, 2, ... (500 kbit/s units).
constexpr std::array<std::uint8_t, 12> kSingles = {2, 4, 11, 22, 12, 18, 24, 36, 48, 72, 96, 108};
// The A table begins at 12, so position 1 means 6 Mbit/s here but 1 Mbit/s in kSingles. A position
// has a meaning only together with its mode.
constexpr std::array<std::uint8_t, 8> kASingles = {12, 18, 24, 36, 48, 72, 96, 108};

Rates Single(std::uint8_t rate) {
  // Zeroed first, so the seven places after the single rate compare as unused.
  Rates rates{};
  rates[0] = rate;
  return rates;
}

// Position 0 is Auto and gives the mode's whole set; positions from 1 on give one rate each. For B
// only, position 4 is the last single rate (22), and 5 is already Auto again.
TEST(AdvancedRules, RateSetsForEveryModeAndPosition) {
  struct Mode {
    std::int32_t mode;
    Rates automatic;
    std::vector<std::uint8_t> singles;
  };
  // B only uses the first four entries of kSingles; the mixed modes use all twelve.
  const Mode modes[] = {
      {kBgMixed, kMixed, {kSingles.begin(), kSingles.end()}}, {kBOnly, kB, {kSingles.begin(), kSingles.begin() + 4}},
      {kAOnly, kA, {kASingles.begin(), kASingles.end()}},     {kAbgMixed, kMixed, {kSingles.begin(), kSingles.end()}},
      {7, kMixed, {kSingles.begin(), kSingles.end()}},  // any other mode reads as mixed
  };
  for (const Mode& m : modes) {
    EXPECT_EQ(DesiredRates(m.mode, 0), m.automatic) << "mode " << m.mode;
    for (std::size_t i = 0; i < m.singles.size(); ++i) {
      EXPECT_EQ(DesiredRates(m.mode, static_cast<std::int32_t>(i + 1)), Single(m.singles[i]))
          << "mode " << m.mode << " position " << i + 1;
    }
    // A position beyond the mode's table is Auto.
    const auto beyond = static_cast<std::int32_t>(m.singles.size() + 1);
    EXPECT_EQ(DesiredRates(m.mode, beyond), m.automatic) << "mode " << m.mode;
    // Positions far outside the table, above and below, must not index it but give the automatic
    // set too.
    EXPECT_EQ(DesiredRates(m.mode, 200), m.automatic) << "mode " << m.mode;
    EXPECT_EQ(DesiredRates(m.mode, -1), m.automatic) << "mode " << m.mode;
  }
}

// The lists and the protection state have to agree for each mode, because the page stores
// positions in these lists rather than the names.
TEST(AdvancedRules, ListsByWirelessModeAndCard) {
  EXPECT_EQ(WirelessModeItems(false), (std::vector<resources::StringId>{str::kMode11bgMix, str::kMode11bOnly}));
  EXPECT_EQ(WirelessModeItems(true), (std::vector<resources::StringId>{str::kMode11bgMix, str::kMode11bOnly,
                                                                       str::kMode11aOnly, str::kMode11abgMix}));
  struct Case {
    std::int32_t mode;
    std::size_t rates;
    resources::StringId lastRate;
    std::vector<resources::StringId> adhoc;
    bool protection;
  };
  // The rate counts are Auto plus the single rates of the mode: 12 + 1, 4 + 1 and 8 + 1.
  const Case cases[] = {
      {kBgMixed, 13, str::kRate54Mbps, {str::kMode11bOnly, str::kMode11bgMix, str::kMode11gOnly}, true},
      {kBOnly, 5, str::kRate11Mbps, {str::kMode11bOnly}, false},
      {kAOnly, 9, str::kRate54Mbps, {}, false},
      {kAbgMixed, 13, str::kRate54Mbps, {str::kMode11bOnly, str::kMode11bgMix, str::kMode11gOnly}, true},
  };
  for (const Case& c : cases) {
    const auto rates = TxRateItems(c.mode);
    // Stops the test on a wrong size, since front() and back() must not be called on an empty
    // list.
    ASSERT_EQ(rates.size(), c.rates) << c.mode;
    EXPECT_EQ(rates.front(), str::kAuto);
    EXPECT_EQ(rates.back(), c.lastRate);
    EXPECT_EQ(AdhocItems(c.mode), c.adhoc) << c.mode;
    AdvancedValues values;
    values.wirelessMode = c.mode;
    EXPECT_EQ(EnabledStatesOf(values).bgProtection, c.protection) << c.mode;
  }
  EXPECT_EQ(TxRateItems(kAOnly)[1], str::kRate6Mbps);
  EXPECT_EQ(CountryRegionItems(resources::Language::English).size(), 8u);
  EXPECT_EQ(CountryRegionItems(resources::Language::English)[5], "5: MKK, CH14");
}

// The same rule resets and keeps: rate 7 does not fit the five items of B only and becomes Auto,
// while rate 8 is the last of the nine items of A only and stays. Protection returns to Auto in
// both modes.
TEST(AdvancedRules, ModeChangeKeepsWhatTheModeAllows) {
  AdvancedValues values;
  values.wirelessMode = kBOnly;
  values.txRate = 7;
  values.bgProtection = kProtectionOff;
  values.adhocMode = kAdhocGOnly;
  FitToWirelessMode(values);
  EXPECT_EQ(values.txRate, kRateAuto) << "B only with rate 7 gives Auto";
  EXPECT_EQ(values.bgProtection, kProtectionAuto);
  EXPECT_EQ(values.adhocMode, kAdhocBOnly);

  // Back to the defaults, so that nothing the first call left behind reaches the second.
  values = {};
  values.wirelessMode = kAOnly;
  values.txRate = 8;
  values.bgProtection = kProtectionOn;
  FitToWirelessMode(values);
  EXPECT_EQ(values.txRate, 8);
  EXPECT_EQ(values.bgProtection, kProtectionAuto);
}

// Unlike a mode change, the apply also takes the card into account and must end with numbers that
// can be stored, even where a list had nothing to select.
TEST(AdvancedRules, ApplySettlesModeProtectionAdhocAndRate) {
  struct Case {
    AdvancedValues in;
    bool supports11a;
    AdvancedValues out;
  };
  // The arguments run mode, protection, ad hoc, rate, which is how to read the rows below. The
  // remaining fields keep their defaults.
  const auto values = [](std::int32_t mode, std::int32_t protection, std::int32_t adhoc, std::int32_t rate) {
    AdvancedValues v;
    v.wirelessMode = mode;
    v.bgProtection = protection;
    v.adhocMode = adhoc;
    v.txRate = rate;
    return v;
  };
  // The second row has rate 9, one past the eight single rates of A only, and the fourth has rate
  // 5, one past the four of B only. Both settle to 0.
  const Case cases[] = {
      {values(kAOnly, 1, -1, 3), true, values(kAOnly, 0, 0, 3)},  // nothing selected in the empty list
      {values(kAOnly, 1, 2, 9), true, values(kAOnly, 0, 0, 0)},
      {values(kAbgMixed, 2, 2, 12), false, values(kBgMixed, 2, 2, 12)},  // no 802.11a: B/G mixed
      {values(kBOnly, 1, 2, 5), false, values(kBOnly, 0, 0, 0)},
      {values(kBgMixed, 2, 1, 12), false, values(kBgMixed, 2, 1, 12)},
  };
  for (const Case& c : cases) {
    AdvancedValues settled = c.in;
    SettleForApply(settled, c.supports11a);
    EXPECT_EQ(settled, c.out) << "mode " << c.in.wirelessMode << " rate " << c.in.txRate;
  }
}

// The rule runs after the box has changed: each step sets the new state of the box first and then
// names the box that was clicked. The same struct goes through all the steps, so their order
// matters.
TEST(AdvancedRules, ClicksCarryTheirDependentOptions) {
  CcxSettings ccx;
  ccx.ccx = true;
  ApplyClickRule(ccx, CcxClick::kCcx);
  EXPECT_TRUE(ccx.cckm && ccx.radioMeasurements && ccx.nonServingMeasurements && ccx.qos);

  // Away from the default, so that the reset can be seen.
  ccx.limitMs = 900;
  ccx.radioMeasurements = false;
  ApplyClickRule(ccx, CcxClick::kRadioMeasurements);
  EXPECT_FALSE(ccx.nonServingMeasurements);
  EXPECT_EQ(ccx.limitMs, kDefaultLimitMs);

  ccx.nonServingMeasurements = true;
  ccx.limitMs = 900;
  ccx.nonServingMeasurements = false;
  ApplyClickRule(ccx, CcxClick::kNonServingMeasurements);
  EXPECT_EQ(ccx.limitMs, kDefaultLimitMs);

  ccx.fastRoaming = false;
  ccx.roamDbm = -85;
  ApplyClickRule(ccx, CcxClick::kFastRoaming);
  EXPECT_EQ(ccx.roamDbm, kDefaultRoamDbm);

  // Turning CCX off clears the options under it, and the limit goes back with them.
  ccx.limitMs = 900;
  ccx.ccx = false;
  ApplyClickRule(ccx, CcxClick::kCcx);
  EXPECT_FALSE(ccx.cckm || ccx.radioMeasurements || ccx.nonServingMeasurements || ccx.qos);
  EXPECT_EQ(ccx.limitMs, kDefaultLimitMs);
}

// The boxes form a chain: CCX enables radio measurements, these enable non-serving measurements,
// and those enable the limit. Each step ticks one more box and checks that the next link is still
// closed. The threshold follows fast roaming.
TEST(AdvancedRules, EnabledStatesFollowTheBoxesTheyDependOn) {
  AdvancedValues values;
  EnabledStates states = EnabledStatesOf(values);
  EXPECT_FALSE(states.cckm || states.radioMeasurements || states.qos || states.nonServingMeasurements || states.limit ||
               states.roamThreshold);
  values.ccx.ccx = true;
  states = EnabledStatesOf(values);
  EXPECT_TRUE(states.cckm && states.radioMeasurements && states.qos);
  EXPECT_FALSE(states.nonServingMeasurements || states.limit);
  values.ccx.radioMeasurements = true;
  EXPECT_TRUE(EnabledStatesOf(values).nonServingMeasurements);
  EXPECT_FALSE(EnabledStatesOf(values).limit);
  values.ccx.nonServingMeasurements = true;
  EXPECT_TRUE(EnabledStatesOf(values).limit);
  values.ccx.fastRoaming = true;
  EXPECT_TRUE(EnabledStatesOf(values).roamThreshold);
}

TEST(AdvancedRules, NumberEntriesAreCheckedAgainstTheirRanges) {
  struct Case {
    const char* limit;
    const char* roam;
    const char* message;  // nullptr: accepted
  };
  // Both ends of each range are accepted and the numbers just outside are not. An empty text,
  // trailing letters and a number too large for 64 bits get the same message as a number out of
  // range.
  const Case cases[] = {
      {"2000", "-60", nullptr},
      {"0", "-90", nullptr},
      {"2001", "-70", "Please enter an integer between 0 and 2000."},
      {"-1", "-70", "Please enter an integer between 0 and 2000."},
      {"250", "-91", "Please enter an integer between -90 and -60."},
      {"250", "-59", "Please enter an integer between -90 and -60."},
      {"", "-70", "Please enter an integer between 0 and 2000."},
      {"12abc", "-70", "Please enter an integer between 0 and 2000."},
      {"99999999999999999999", "-70", "Please enter an integer between 0 and 2000."},
      // The limit is checked first.
      {"2001", "-91", "Please enter an integer between 0 and 2000."},
  };
  for (const Case& c : cases) {
    CcxSettings ccx;
    // Numbers that no case enters, both within their ranges, so an entry taken before the other
    // was refused would show.
    ccx.limitMs = 123;
    ccx.roamDbm = -77;
    const auto message = ReadNumberEntries({c.limit, c.roam}, resources::Language::English, ccx);
    if (c.message) {
      ASSERT_TRUE(message) << c.limit << " " << c.roam;
      EXPECT_EQ(*message, c.message);
      EXPECT_EQ(ccx.limitMs, 123) << "nothing taken";
      EXPECT_EQ(ccx.roamDbm, -77);
    } else {
      EXPECT_FALSE(message) << c.limit << " " << c.roam;
      // Turned back into text, which also proves that each number went to its own field.
      EXPECT_EQ(std::to_string(ccx.limitMs), c.limit);
      EXPECT_EQ(std::to_string(ccx.roamDbm), c.roam);
    }
  }
  EXPECT_EQ(RangeMessage(-90, -60, resources::Language::TraditionalChinese), "請輸入介於 -90 與 -60 之間的整數。");
}

}  // namespace
}  // namespace tessaly::advanced
