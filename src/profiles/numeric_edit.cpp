/*
 * Keeps a number box and a slider in step, and filters what can be typed into the box. Scrolling
 * passes the slider's position to the box; leaving the box parses its text, clamps it to the range
 * and moves the slider. The two hold plain pointers to each other, so pairing and destruction must
 * update both sides.
 */
#include "profiles/numeric_edit.h"

namespace tessaly::profiles {

namespace {

constexpr char32_t kFirstPrintable = 32;
constexpr char32_t kLastAscii = 127;

bool IsAsciiLetter(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

char32_t ToUpper(char32_t c) {
  return (c >= U'a' && c <= U'z') ? c - U'a' + U'A' : c;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::uint16_t CharacterClass(char32_t character) {
  if (character < kFirstPrintable) {
    return char_class::kControl;
  }
  if (character > kLastAscii) {
    return char_class::kOther;
  }
  if (character >= U'0' && character <= U'9') {
    return char_class::kDigit;
  }
  if (IsAsciiLetter(character)) {
    const char32_t upper = ToUpper(character);
    // E is tested before the hex letters because it returns a class of its own: "b" gives
    // kHexLetter, "e" gives kLetterE and "g" gives kLetter.
    if (upper == U'E') {
      return char_class::kLetterE;
    }
    if ((upper >= U'A' && upper <= U'D') || upper == U'F') {
      return char_class::kHexLetter;
    }
    return char_class::kLetter;
  }
  switch (character) {
    case U'-':
      return char_class::kMinus;
    case U'.':
      return char_class::kDot;
    case U'_':
      return char_class::kUnderscore;
    default:
      return char_class::kOther;
  }
}

bool IsCharacterAllowed(char32_t character, std::uint16_t allowedClasses) {
  return (CharacterClass(character) & allowedClasses) != 0;
}

// Skips leading blanks, takes one optional sign and stops at the first non-digit, so " -12a" gives
// -12, while "abc" and "+-5" give 0.
std::int32_t ParseLeadingDecimal(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
    ++at;
  }
  bool negative = false;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
    negative = text[at] == '-';
    ++at;
  }
  // Accumulate in 64 bits and stop growing at the limit, so any number of
  // digits gives the nearest 32-bit value.
  constexpr std::int64_t kLimit = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1;
  std::int64_t magnitude = 0;
  for (; at < text.size() && IsDigit(text[at]); ++at) {
    magnitude = magnitude * 10 + (text[at] - '0');
    // The limit is 2147483648, one above the largest positive result, so that the most negative
    // value stays reachable. Capping at each digit keeps the next step at 21474836489 or less,
    // well within 64 bits.
    if (magnitude > kLimit) {
      magnitude = kLimit;
    }
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<std::int32_t>::max()) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(value);
}

// ---------------------------------------------------------------------------

ThresholdSlider::~ThresholdSlider() {
  if (edit_ != nullptr) {
    // Clears the pointers on both sides, so the box is not left pointing at a destroyed slider.
    edit_->Unpair();
  }
}

void ThresholdSlider::SetRange(std::int32_t minimum, std::int32_t maximum) {
  minimum_ = minimum;
  maximum_ = maximum;
  view_.ApplyRange(minimum, maximum);
}

void ThresholdSlider::SetSteps(std::int32_t lineStep, std::int32_t pageStep) {
  view_.ApplySteps(lineStep, pageStep);
}

// Does not tell the paired box; OnLeave relies on this and updates the text itself.
void ThresholdSlider::SetPosition(std::int32_t position) {
  position_ = position;
  view_.MoveThumb(position);
}

void ThresholdSlider::OnScroll(ScrollCode code, std::int32_t currentPosition, std::int32_t trackPosition) {
  if (edit_ == nullptr) {
    return;
  }
  switch (code) {
    case ScrollCode::LineUp:
    case ScrollCode::LineDown:
    case ScrollCode::PageUp:
    case ScrollCode::PageDown:
    case ScrollCode::Top:
    case ScrollCode::Bottom:
      // Steps and jumps take the control's current position, whereas thumb movement below takes
      // the position reported with the drag.
      position_ = currentPosition;
      break;
    case ScrollCode::ThumbTrack:
    case ScrollCode::ThumbPosition:
      position_ = trackPosition;
      break;
    case ScrollCode::EndScroll:
      return;
  }
  edit_->ShowValue(position_);
}

// ---------------------------------------------------------------------------

NumericEdit::~NumericEdit() {
  Unpair();
}

void NumericEdit::Unpair() {
  if (slider_ != nullptr) {
    slider_->edit_ = nullptr;
    slider_ = nullptr;
  }
}

void NumericEdit::PairWithSlider(ThresholdSlider& slider) {
  // Both former partners are released first, so a box or slider is never in two pairs. Pairing the
  // same two again also works, since this call already clears the slider's side.
  Unpair();
  if (slider.edit_ != nullptr) {
    slider.edit_->Unpair();
  }
  slider_ = &slider;
  slider.edit_ = this;
}

void NumericEdit::SetRange(std::int32_t minimum, std::int32_t maximum, std::int32_t lineStep, std::int32_t pageStep) {
  minimum_ = minimum;
  maximum_ = maximum;
  // The range reaches the slider only if it is already paired; pairing later does not pass it on.
  if (slider_ != nullptr) {
    slider_->SetRange(minimum, maximum);
    slider_->SetSteps(lineStep, pageStep);
  }
  allowed_ = minimum < 0 ? allowed_chars::kSignedDigits : allowed_chars::kDigits;
}

bool NumericEdit::SetValue(std::int32_t value) {
  // An out-of-range value is refused and the box keeps its text, unlike OnLeave, which clamps. An
  // accepted value does not move the slider.
  if (value < minimum_ || value > maximum_) {
    return false;
  }
  Show(value);
  return true;
}

void NumericEdit::ShowValue(std::int32_t value) {
  if (value != lastShown_) {
    Show(value);
  }
}

void NumericEdit::Show(std::int32_t value) {
  lastShown_ = value;
  view_.ShowText(std::to_string(value));
}

bool NumericEdit::OnCharacter(char32_t character) {
  if (IsCharacterAllowed(character, allowed_)) {
    return true;
  }
  view_.Beep();
  return false;
}

void NumericEdit::OnLeave(std::string_view text) {
  if (slider_ == nullptr) {
    return;
  }
  // Only the first kMaxReadLength characters count; empty text reads as 0 and is then clamped like
  // any other number.
  const std::int32_t typed = ParseLeadingDecimal(text.substr(0, kMaxReadLength));
  std::int32_t value = typed;
  if (value < minimum_) {
    value = minimum_;
  } else if (value > maximum_) {
    value = maximum_;
  }
  // Beeps only when clamping changed the number: with a range of 0 to 2347, "3000" beeps and
  // becomes 2347, while "0500" is silently rewritten as "500".
  if (value != typed) {
    view_.Beep();
  }
  slider_->SetPosition(value);
  // The box shows exactly the slider's position, so a later report of the
  // same position finds it already there.
  if (text == std::to_string(value)) {
    // Typing bypasses Show, so the remembered value must be updated here. Otherwise, after 100 was
    // shown and 500 typed, scrolling back to 100 would look unchanged to ShowValue and leave 500
    // in the box.
    lastShown_ = value;
  } else {
    Show(value);
  }
}

}  // namespace tessaly::profiles
