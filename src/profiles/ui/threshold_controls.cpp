/*
 * Connects a Qt slider and a number box to their logic objects, which decide what a user action
 * means. Slider actions, typed characters, edits and loss of focus go to the logic, and the Apply,
 * MoveThumb, ShowText and Beep methods change the widgets in return. PairWithSlider joins the two
 * logics and needs the slider to exist already.
 */
#include "profiles/ui/threshold_controls.h"

#include <QApplication>
#include <QKeyEvent>
#include <optional>

#include "platform/ui/qt_control_view.h"

namespace tessaly::ui {

namespace {

// What a slider action means as a scroll notification; none for no action.
std::optional<profiles::ScrollCode> ScrollCodeOf(int action) {
  using profiles::ScrollCode;
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
      return ScrollCode::LineUp;
    case QAbstractSlider::SliderSingleStepAdd:
      return ScrollCode::LineDown;
    case QAbstractSlider::SliderPageStepSub:
      return ScrollCode::PageUp;
    case QAbstractSlider::SliderPageStepAdd:
      return ScrollCode::PageDown;
    case QAbstractSlider::SliderToMinimum:
      return ScrollCode::Top;
    case QAbstractSlider::SliderToMaximum:
      return ScrollCode::Bottom;
    case QAbstractSlider::SliderMove:
      return ScrollCode::ThumbTrack;
    // SliderNoAction ends here, so OnAction sends no notification for it.
    default:
      return std::nullopt;
  }
}

}  // namespace

ThresholdSliderBar::ThresholdSliderBar(int controlId, QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  setObjectName(ControlName(controlId));
  // The action signal comes after the slider has moved its position, so the
  // logic reads where the slider now stands.
  connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) { OnAction(action); });
  // The end of a drag is reported separately as ThumbPosition, after the ThumbTrack notices sent
  // while dragging.
  connect(this, &QAbstractSlider::sliderReleased, this,
          [this] { logic_.OnScroll(profiles::ScrollCode::ThumbPosition, sliderPosition(), sliderPosition()); });
}

void ThresholdSliderBar::OnAction(int action) {
  if (const auto code = ScrollCodeOf(action)) {
    logic_.OnScroll(*code, sliderPosition(), sliderPosition());
  }
}

void ThresholdSliderBar::ApplyRange(std::int32_t minimum, std::int32_t maximum) {
  setRange(minimum, maximum);
}

void ThresholdSliderBar::ApplySteps(std::int32_t lineStep, std::int32_t pageStep) {
  setSingleStep(lineStep);
  setPageStep(pageStep);
}

void ThresholdSliderBar::MoveThumb(std::int32_t position) {
  // setValue does not emit actionTriggered, so a move made here does not come back as a scroll.
  setValue(position);
}

// ---------------------------------------------------------------------------

NumericEditBox::NumericEditBox(int controlId, QWidget* parent) : QLineEdit(parent), beep_(&QApplication::beep) {
  setObjectName(ControlName(controlId));
  // textEdited fires for user edits but not for setText, so ShowText does not trigger
  // OnTextEdited.
  connect(this, &QLineEdit::textEdited, this, [this] { logic_.OnTextEdited(); });
}

// Finds the slider by object name among the parent's descendants; if there is none, the box stays
// unpaired.
bool NumericEditBox::PairWithSlider(const QWidget& parent, int sliderId) {
  auto* slider = parent.findChild<ThresholdSliderBar*>(ControlName(sliderId));
  if (slider == nullptr) {
    return false;
  }
  logic_.PairWithSlider(slider->Logic());
  return true;
}

void NumericEditBox::keyPressEvent(QKeyEvent* event) {
  // Keys without text (arrows, Home) are not typed characters.
  for (const char32_t character : event->text().toUcs4()) {
    if (!logic_.OnCharacter(character)) {
      // One refused character drops the whole key event, and accepting it keeps the key from
      // reaching the parent widget.
      event->accept();
      return;
    }
  }
  QLineEdit::keyPressEvent(event);
}

void NumericEditBox::focusOutEvent(QFocusEvent* event) {
  // The logic runs first, so its handling is done before QLineEdit reacts to the lost focus.
  logic_.OnLeave(text().toStdString());
  QLineEdit::focusOutEvent(event);
}

void NumericEditBox::ShowText(const std::string& text) {
  setText(QString::fromStdString(text));
}

void NumericEditBox::Beep() {
  if (beep_) {
    beep_();
  }
}

}  // namespace tessaly::ui
