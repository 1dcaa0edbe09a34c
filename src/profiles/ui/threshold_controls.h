#pragma once
// The numeric edit box and the threshold slider as widgets: thin shells that
// hand typed characters, focus loss and slider actions to the plain logic and
// show what it tells them. Both are named by their control ids.
#include <QLineEdit>
#include <QSlider>
#include <functional>
#include <string>

#include "profiles/numeric_edit.h"

namespace tessaly::ui {

class ThresholdSliderBar final : public QSlider, private profiles::SliderView {
 public:
  explicit ThresholdSliderBar(int controlId, QWidget* parent = nullptr);

  profiles::ThresholdSlider& Logic() { return logic_; }

 private:
  void ApplyRange(std::int32_t minimum, std::int32_t maximum) override;
  void ApplySteps(std::int32_t lineStep, std::int32_t pageStep) override;
  void MoveThumb(std::int32_t position) override;
  void OnAction(int action);

  profiles::ThresholdSlider logic_{*this};
};

class NumericEditBox final : public QLineEdit, private profiles::EditView {
 public:
  explicit NumericEditBox(int controlId, QWidget* parent = nullptr);

  profiles::NumericEdit& Logic() { return logic_; }
  // Pairs with the slider named `sliderId` under `parent`; false when there is none.
  bool PairWithSlider(const QWidget& parent, int sliderId);
  // The system beep by default; tests count beeps instead.
  void SetBeep(std::function<void()> beep) { beep_ = std::move(beep); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void ShowText(const std::string& text) override;
  void Beep() override;

  std::function<void()> beep_;
  profiles::NumericEdit logic_{*this};
};

}  // namespace tessaly::ui
