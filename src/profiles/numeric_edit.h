#pragma once
// The numeric edit box and its paired threshold slider as plain logic: which
// typed characters a box accepts, the correction of an out-of-range number on
// leaving the box, and the positions the two report to each other. The
// windows drive these classes and show what they are told through two small
// views, so the behaviour is tested without a display.
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace tessaly::profiles {

// The classes a typed character belongs to; a character is accepted when its
// mask shares a bit with the box's allowed classes.
namespace char_class {
inline constexpr std::uint16_t kControl = 0xFFFF;  // Backspace and the like always pass
inline constexpr std::uint16_t kDigit = 85;
inline constexpr std::uint16_t kHexLetter = 66;  // A-D and F, either case
inline constexpr std::uint16_t kLetterE = 70;
inline constexpr std::uint16_t kLetter = 2;
inline constexpr std::uint16_t kMinus = 20;
inline constexpr std::uint16_t kDot = 4;
inline constexpr std::uint16_t kUnderscore = 40;
inline constexpr std::uint16_t kOther = 8;
}  // namespace char_class

// The allowed-class masks the boxes use.
namespace allowed_chars {
inline constexpr std::uint16_t kDigits = 1;
inline constexpr std::uint16_t kSignedDigits = 17;
inline constexpr std::uint16_t kHex = 64;  // hexadecimal digits, nothing else
inline constexpr std::uint16_t kAll = 0xFFFF;
}  // namespace allowed_chars

// Characters outside ASCII count as "any other character".
std::uint16_t CharacterClass(char32_t character);
bool IsCharacterAllowed(char32_t character, std::uint16_t allowedClasses);

// The leading decimal number of a text (optional sign, then digits; none gives
// 0). Many digits saturate at the 32-bit limits instead of wrapping.
std::int32_t ParseLeadingDecimal(std::string_view text);

// The slider's scroll notifications, numbered as the platform numbers them.
enum class ScrollCode : std::uint8_t {
  LineUp = 0,
  LineDown = 1,
  PageUp = 2,
  PageDown = 3,
  ThumbPosition = 4,  // the thumb was released
  ThumbTrack = 5,     // the thumb is being dragged
  Top = 6,            // Home
  Bottom = 7,         // End
  EndScroll = 8,
};

class EditView {
 public:
  virtual ~EditView() = default;
  virtual void ShowText(const std::string& text) = 0;
  virtual void Beep() = 0;
};

class SliderView {
 public:
  virtual ~SliderView() = default;
  virtual void ApplyRange(std::int32_t minimum, std::int32_t maximum) = 0;
  virtual void ApplySteps(std::int32_t lineStep, std::int32_t pageStep) = 0;
  virtual void MoveThumb(std::int32_t position) = 0;
};

class NumericEdit;

// A slider that reports its position to a paired numeric edit box.
class ThresholdSlider {
 public:
  explicit ThresholdSlider(SliderView& view) : view_(view) {}
  ~ThresholdSlider();
  ThresholdSlider(const ThresholdSlider&) = delete;
  ThresholdSlider& operator=(const ThresholdSlider&) = delete;

  void SetRange(std::int32_t minimum, std::int32_t maximum);
  void SetSteps(std::int32_t lineStep, std::int32_t pageStep);
  void SetPosition(std::int32_t position);

  // After the control has moved itself: `currentPosition` is where the
  // control now stands, `trackPosition` the position the notification carries.
  void OnScroll(ScrollCode code, std::int32_t currentPosition, std::int32_t trackPosition);

  std::int32_t Position() const { return position_; }
  std::int32_t Minimum() const { return minimum_; }
  std::int32_t Maximum() const { return maximum_; }
  bool IsPaired() const { return edit_ != nullptr; }

 private:
  friend class NumericEdit;

  SliderView& view_;
  NumericEdit* edit_ = nullptr;
  std::int32_t minimum_ = 0;
  std::int32_t maximum_ = 0;
  std::int32_t position_ = std::numeric_limits<std::int32_t>::max();
};

// An edit box that lets only chosen character classes be typed and, paired
// with a slider, keeps its number inside the slider's range.
class NumericEdit {
 public:
  static constexpr std::int32_t kNoValue = std::numeric_limits<std::int32_t>::min();
  // Longest text read back from the box on leaving it.
  static constexpr std::size_t kMaxReadLength = 512;

  explicit NumericEdit(EditView& view) : view_(view) {}
  ~NumericEdit();
  NumericEdit(const NumericEdit&) = delete;
  NumericEdit& operator=(const NumericEdit&) = delete;

  void SetAllowed(std::uint16_t allowedClasses) { allowed_ = allowedClasses; }
  std::uint16_t Allowed() const { return allowed_; }

  // Pairs both ways; a slider paired before is let go.
  void PairWithSlider(ThresholdSlider& slider);
  // Stores the range, hands it and the steps to a paired slider, and lets
  // only digits be typed (and the minus sign when the minimum is negative).
  void SetRange(std::int32_t minimum, std::int32_t maximum, std::int32_t lineStep, std::int32_t pageStep);
  // Shows the value when it lies in the range; false changes nothing.
  bool SetValue(std::int32_t value);
  // Writes the value unless the box already shows it.
  void ShowValue(std::int32_t value);

  // A typed character: true lets it in; false drops it with a beep.
  bool OnCharacter(char32_t character);
  // The user changed the text: the box no longer shows the last value written.
  void OnTextEdited() { lastShown_ = kNoValue; }
  // Focus left the box holding `text`: a paired box corrects its number into
  // the range (beeping when it was out of it), moves the slider there and
  // shows that number.
  void OnLeave(std::string_view text);

  std::int32_t Minimum() const { return minimum_; }
  std::int32_t Maximum() const { return maximum_; }
  std::int32_t LastShown() const { return lastShown_; }
  bool IsPaired() const { return slider_ != nullptr; }

 private:
  friend class ThresholdSlider;
  void Unpair();
  void Show(std::int32_t value);

  EditView& view_;
  ThresholdSlider* slider_ = nullptr;
  std::uint16_t allowed_ = allowed_chars::kAll;
  std::int32_t minimum_ = 0;
  std::int32_t maximum_ = 0;
  std::int32_t lastShown_ = kNoValue;
};

}  // namespace tessaly::profiles
