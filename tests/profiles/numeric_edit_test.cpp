/*
 * Exercises a text box for a number and a slider that may be paired with it, through fakes that
 * record what each is told to show. Typed characters are filtered one by one, and leaving the box
 * parses the text, clamps it, moves the slider and rewrites the box. Scrolling goes the other way,
 * from the slider into the box. The box remembers the value it last showed, so a repeated position
 * writes nothing until the user edits the text. Either object may be destroyed first, which ends
 * the pairing.
 */
#include "profiles/numeric_edit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace tessaly::profiles {
namespace {

constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();

// Keeps every text in order and not just the latest, so a test can tell one write from two writes
// of the same number.
struct FakeEdit final : EditView {
  void ShowText(const std::string& text) override { texts.push_back(text); }
  void Beep() override { ++beeps; }
  std::vector<std::string> texts;
  int beeps = 0;
};

struct FakeSlider final : SliderView {
  void ApplyRange(std::int32_t min, std::int32_t max) override {
    minimum = min;
    maximum = max;
  }
  void ApplySteps(std::int32_t line, std::int32_t page) override {
    lineStep = line;
    pageStep = page;
  }
  void MoveThumb(std::int32_t position) override { thumb = position; }
  // No test expects -1 in these fields, so a call that was never made fails the comparison.
  std::int32_t minimum = -1, maximum = -1, lineStep = -1, pageStep = -1, thumb = -1;
};

// An edit paired with a slider over one range, as the configuration page sets them.
struct Pair {
  // Pairs first, so that SetRange finds a slider to hand the limits and steps to.
  Pair(std::int32_t minimum, std::int32_t maximum) {
    edit.PairWithSlider(slider);
    edit.SetRange(minimum, maximum, 32, 256);
  }
  // The views are declared before the slider and the edit that are built on them, so they exist
  // first and are destroyed last.
  FakeEdit editView;
  FakeSlider sliderView;
  ThresholdSlider slider{sliderView};
  NumericEdit edit{editView};
};

TEST(NumericEdit, EachCharacterHasItsClass) {
  // The numbers are sums of bits: 85 is 64+16+4+1 and 66 is 64+2, so digits and the letters a to f
  // share bit 64. The letter e has 70, which is 66 plus the bit 4 it shares with the dot and the
  // minus. Control characters have all bits set and so match any mask that is not zero.
  const std::vector<std::pair<char32_t, std::uint16_t>> cases = {
      {U'\b', 0xFFFF}, {U'\x1F', 0xFFFF}, {U'0', 85}, {U'9', 85}, {U'a', 66}, {U'D', 66}, {U'f', 66},
      {U'X', 2},       {U'x', 2},         {U'e', 70}, {U'E', 70}, {U'g', 2},  {U'Z', 2},  {U'-', 20},
      {U'.', 4},       {U'_', 40},        {U' ', 8},  {U'+', 8},  {U'/', 8},  {U'é', 8},
  };
  for (const auto& [character, mask] : cases) {
    EXPECT_EQ(CharacterClass(character), mask) << static_cast<std::uint32_t>(character);
  }
}

TEST(NumericEdit, EachMaskLetsInItsCharactersAndBeepsAtTheRest) {
  struct Case {
    std::uint16_t mask;
    std::u32string accepted;
    std::u32string rejected;
  };
  const std::vector<Case> cases = {
      {allowed_chars::kDigits, U"0123456789\b", U"-aAeExX._ g+"},
      {allowed_chars::kSignedDigits, U"0123456789-\b", U"aAeExX._ g+"},
      {allowed_chars::kHex, U"0123456789abcdefABCDEF\b", U"xXgG-._ +"},
      {allowed_chars::kAll, U"09aeEgxX-._ +/\b", U""},
  };
  // Each mask gets a new view, so the count must still be 0 after the accepted characters and then
  // equal the number of rejected ones, one beep for each. Backspace is accepted under all four
  // masks, since without it typing could not be corrected.
  for (const auto& c : cases) {
    FakeEdit view;
    NumericEdit edit(view);
    edit.SetAllowed(c.mask);
    for (char32_t ch : c.accepted) {
      EXPECT_TRUE(edit.OnCharacter(ch)) << c.mask << " " << static_cast<std::uint32_t>(ch);
    }
    EXPECT_EQ(view.beeps, 0) << c.mask;
    for (char32_t ch : c.rejected) {
      EXPECT_FALSE(edit.OnCharacter(ch)) << c.mask << " " << static_cast<std::uint32_t>(ch);
    }
    EXPECT_EQ(view.beeps, static_cast<int>(c.rejected.size())) << c.mask;
  }
}

TEST(NumericEdit, RangeSetsTheSliderAndTheAllowedCharacters) {
  Pair rts(0, 2347);
  EXPECT_EQ(rts.sliderView.minimum, 0);
  EXPECT_EQ(rts.sliderView.maximum, 2347);
  EXPECT_EQ(rts.sliderView.lineStep, 32);
  EXPECT_EQ(rts.sliderView.pageStep, 256);
  EXPECT_EQ(rts.edit.Allowed(), allowed_chars::kDigits);

  // A negative minimum is what lets the minus sign in: -10 gives kSignedDigits, where minimums of
  // 0 and 5 give kDigits.
  Pair signedRange(-10, 10);
  EXPECT_EQ(signedRange.edit.Allowed(), allowed_chars::kSignedDigits);

  // The allowed characters belong to the edit and not to the pairing: without a slider it starts
  // with kAll, and a range still narrows it.
  FakeEdit view;
  NumericEdit unpaired(view);
  EXPECT_EQ(unpaired.Allowed(), allowed_chars::kAll);
  unpaired.SetRange(5, 9, 1, 2);
  EXPECT_EQ(unpaired.Allowed(), allowed_chars::kDigits);
}

// Parsing skips leading blanks, takes an optional minus and stops at the first character that is
// not a digit, with 0 when there were no digits. Beyond 32 bits the result sticks at the nearest
// limit, so 2147483648 gives 2147483647. The sign survives an overflow, which clamping into a
// range relies on.
TEST(NumericEdit, LeadingDecimalSaturatesInsteadOfOverflowing) {
  const std::vector<std::pair<std::string, std::int32_t>> cases = {
      {"123abc", 123},
      {"", 0},
      {"abc", 0},
      {"0042", 42},
      {"  7", 7},
      {"-5", -5},
      {"2147483647", kInt32Max},
      {"2147483648", kInt32Max},
      {"99999999999999999999999999", kInt32Max},
      {"-2147483648", kInt32Min},
      {"-99999999999999999999999999", kInt32Min},
  };
  for (const auto& [text, value] : cases) {
    EXPECT_EQ(ParseLeadingDecimal(text), value) << text;
  }
}

TEST(NumericEdit, LeavingThePairedBoxCorrectsIntoTheRangeWithABeep) {
  struct Case {
    std::int32_t minimum, maximum;
    std::string typed;
    std::int32_t value;
    bool beep;
  };
  // "3000" in 256-2346 is parsed as 3000, clamped to 2346 and announced with a beep. Empty text
  // counts as 0, which lies below 256 and is corrected too. 18446744073709551617 is 2 to the 64th
  // plus 1: arithmetic that wrapped around would read it as 1 and accept it in 0-2347.
  const std::vector<Case> cases = {
      // fragmentation threshold
      {256, 2346, "100", 256, true},
      {256, 2346, "3000", 2346, true},
      {256, 2346, "1000", 1000, false},
      {256, 2346, "", 256, true},
      {256, 2346, "99999999999999999999", 2346, true},
      // RTS threshold
      {0, 2347, "0", 0, false},
      {0, 2347, "2347", 2347, false},
      {0, 2347, "2348", 2347, true},
      {0, 2347, "18446744073709551617", 2347, true},
      // a signed range
      {-10, 10, "-11", -10, true},
      {-10, 10, "-99999999999999999999", -10, true},
  };
  for (const auto& c : cases) {
    Pair pair(c.minimum, c.maximum);
    pair.edit.OnTextEdited();
    pair.edit.OnLeave(c.typed);
    const std::string context = c.typed + " in " + std::to_string(c.minimum) + "-" + std::to_string(c.maximum);
    EXPECT_EQ(pair.slider.Position(), c.value) << context;
    EXPECT_EQ(pair.sliderView.thumb, c.value) << context;
    EXPECT_EQ(pair.editView.beeps, c.beep ? 1 : 0) << context;
    const std::string shown = std::to_string(c.value);
    // The box is written only when its text differs from the stored number: "1000" stays as typed,
    // while "100" is replaced by "256".
    if (c.typed == shown) {
      EXPECT_TRUE(pair.editView.texts.empty()) << context;
    } else {
      EXPECT_EQ(pair.editView.texts, std::vector<std::string>{shown}) << context;
    }
    EXPECT_EQ(pair.edit.LastShown(), c.value) << context;
  }
}

TEST(NumericEdit, TextBeyondTheReadLimitIsCutBeforeParsing) {
  Pair pair(0, kInt32Max);
  std::string text(NumericEdit::kMaxReadLength - 1, '0');
  text += "12";  // only the "1" is within the limit
  pair.edit.OnLeave(text);
  // Leading zeros do not change a number, so the uncut text would give 12, which this range also
  // accepts. Only the cut explains a 1.
  EXPECT_EQ(pair.slider.Position(), 1);
  EXPECT_EQ(pair.editView.texts.back(), "1");
}

TEST(NumericEdit, UnpairedBoxDoesNothingOnLeaving) {
  FakeEdit view;
  NumericEdit edit(view);
  edit.SetRange(256, 2346, 32, 256);
  // 100 is below the minimum of 256 but stays as typed, because the correction on leaving happens
  // only with a slider.
  edit.OnLeave("100");
  EXPECT_EQ(view.beeps, 0);
  EXPECT_TRUE(view.texts.empty());
}

TEST(NumericEdit, SetValueShowsOnlyValuesInTheRange) {
  Pair pair(256, 2346);
  // The values just outside both ends are refused with false, where OnLeave would clamp them.
  EXPECT_FALSE(pair.edit.SetValue(255));
  EXPECT_FALSE(pair.edit.SetValue(2347));
  EXPECT_TRUE(pair.editView.texts.empty());
  EXPECT_TRUE(pair.edit.SetValue(2346));
  EXPECT_EQ(pair.editView.texts, std::vector<std::string>{"2346"});
  // The slider reporting the shown value leaves the box alone.
  pair.slider.OnScroll(ScrollCode::ThumbTrack, 0, 2346);
  EXPECT_EQ(pair.editView.texts.size(), 1U);
}

TEST(ThresholdSlider, EveryMovementShowsTheStoredPositionInTheBox) {
  struct Case {
    ScrollCode code;
    std::int32_t current, track, reported;
  };
  // The argument that must not be used is 9 in each row, outside the range, so reading the wrong
  // one is noticed. The two thumb codes report track, all other moves report current.
  const std::vector<Case> cases = {
      {ScrollCode::LineUp, 300, 9, 300},     {ScrollCode::LineDown, 301, 9, 301},
      {ScrollCode::PageUp, 302, 9, 302},     {ScrollCode::PageDown, 303, 9, 303},
      {ScrollCode::ThumbTrack, 9, 304, 304}, {ScrollCode::ThumbPosition, 9, 305, 305},
      {ScrollCode::Top, 256, 9, 256},        {ScrollCode::Bottom, 2346, 9, 2346},
  };
  for (const auto& c : cases) {
    Pair pair(256, 2346);
    pair.slider.OnScroll(c.code, c.current, c.track);
    EXPECT_EQ(pair.slider.Position(), c.reported) << static_cast<int>(c.code);
    EXPECT_EQ(pair.editView.texts, std::vector<std::string>{std::to_string(c.reported)}) << static_cast<int>(c.code);
  }
}

TEST(ThresholdSlider, EndOfScrollAndAnUnpairedSliderReportNothing) {
  Pair pair(256, 2346);
  // SetPosition moves the slider without writing to the box, so the texts are still empty at the
  // end.
  pair.slider.SetPosition(1000);
  pair.slider.OnScroll(ScrollCode::EndScroll, 500, 500);
  EXPECT_EQ(pair.slider.Position(), 1000);
  EXPECT_TRUE(pair.editView.texts.empty());

  FakeSlider view;
  ThresholdSlider alone(view);
  // Without an edit the position reads as the largest 32-bit number, and a scroll with a current
  // position of 32 does not change that.
  EXPECT_EQ(alone.Position(), kInt32Max);
  alone.OnScroll(ScrollCode::LineDown, 32, 0);
  EXPECT_EQ(alone.Position(), kInt32Max);
}

TEST(ThresholdSlider, DraggingWritesTheBoxOncePerNewPosition) {
  Pair pair(256, 2346);
  // Only the last shown value is compared: the repeats of 400 and 432 are dropped, but the return
  // to 400 after 432 is written again.
  for (std::int32_t position : {400, 400, 432, 432, 400}) {
    pair.slider.OnScroll(ScrollCode::ThumbTrack, 0, position);
  }
  EXPECT_EQ(pair.editView.texts, (std::vector<std::string>{"400", "432", "400"}));
}

TEST(ThresholdSlider, BoxShowsTheSliderAgainAfterTyping) {
  Pair pair(256, 2346);
  pair.slider.OnScroll(ScrollCode::ThumbTrack, 0, 400);
  // The user types over the shown 400, then drags back to 400 without leaving.
  pair.edit.OnTextEdited();
  // The edit made the box forget that it showed 400. Otherwise this report would pass for a repeat
  // and the typed text would stay beside a slider at 400.
  pair.slider.OnScroll(ScrollCode::ThumbTrack, 0, 400);
  EXPECT_EQ(pair.editView.texts, (std::vector<std::string>{"400", "400"}));

  // Leaving with "0500" stores 500 and shows it as the slider holds it.
  pair.edit.OnTextEdited();
  pair.edit.OnLeave("0500");
  EXPECT_EQ(pair.slider.Position(), 500);
  EXPECT_EQ(pair.editView.texts.back(), "500");
  // 500 lies in the range, so rewriting "0500" only tidies the text and is no correction to beep
  // at.
  EXPECT_EQ(pair.editView.beeps, 0);
}

// Ends the edit before the slider and then the slider before the edit. The one that goes must
// clear the link held by the other, or the later OnScroll or OnLeave would reach a destroyed
// object.
TEST(ThresholdSlider, PairingEndsWithEitherSide) {
  FakeSlider sliderView;
  ThresholdSlider slider(sliderView);
  {
    FakeEdit editView;
    NumericEdit edit(editView);
    edit.PairWithSlider(slider);
    EXPECT_TRUE(slider.IsPaired());
  }
  EXPECT_FALSE(slider.IsPaired());
  slider.OnScroll(ScrollCode::LineDown, 32, 0);  // no edit left to report to
  EXPECT_EQ(slider.Position(), kInt32Max);

  FakeEdit editView;
  NumericEdit edit(editView);
  {
    FakeSlider otherView;
    ThresholdSlider other(otherView);
    edit.PairWithSlider(other);
    EXPECT_TRUE(edit.IsPaired());
  }
  EXPECT_FALSE(edit.IsPaired());
  edit.OnLeave("5");
  EXPECT_TRUE(editView.texts.empty());
}

}  // namespace
}  // namespace tessaly::profiles
