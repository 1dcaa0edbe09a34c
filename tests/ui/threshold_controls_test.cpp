// The threshold pair as widgets: typed keys filtered, the box corrected on
// losing focus, slider actions shown in the box.
#include "profiles/ui/threshold_controls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QWidget>

#include "ui/ui_fakes.h"

namespace tessaly::ui {
namespace {

// Drives a slider and a numeric edit box on a page that is not shown. Key and focus events go
// straight to the box; the tests then read its text, the slider and a count of beeps. Pairing
// precedes SetRange, so the range reaches the slider too.
constexpr int kFragmentSlider = 1029;
constexpr int kFragmentEdit = 1068;

class ThresholdControlsTest : public ::testing::Test {
 protected:
  ThresholdControlsTest() {
    slider = new ThresholdSliderBar(kFragmentSlider, &page);
    edit = new NumericEditBox(kFragmentEdit, &page);
    edit->SetBeep([this] { ++beeps; });
  }

  void Type(const QString& text) {
    for (const QChar ch : text) {
      // Backspace is the one control key typed here; the box acts on its key code.
      const int key = ch == QChar('\b') ? Qt::Key_Backspace : Qt::Key_unknown;
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(edit, &press);
    }
  }

  void Leave() {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &out);
  }

  QWidget page;
  ThresholdSliderBar* slider = nullptr;
  NumericEditBox* edit = nullptr;
  int beeps = 0;
};

TEST_F(ThresholdControlsTest, PairedBoxFiltersCorrectsAndFollowsTheSlider) {
  ASSERT_EQ(testing::Control<QSlider>(page, kFragmentSlider), slider);
  ASSERT_EQ(testing::Control<QLineEdit>(page, kFragmentEdit), edit);
  // No control on the page has id 4242, so pairing is refused; a later valid pairing still
  // succeeds.
  EXPECT_FALSE(edit->PairWithSlider(page, 4242));
  ASSERT_TRUE(edit->PairWithSlider(page, kFragmentSlider));
  edit->Logic().SetRange(256, 2346, 32, 256);
  EXPECT_EQ(slider->minimum(), 256);
  EXPECT_EQ(slider->maximum(), 2346);
  EXPECT_EQ(slider->singleStep(), 32);
  EXPECT_EQ(slider->pageStep(), 256);

  // The letter and the minus sign are dropped with one beep each, which leaves 100.
  Type("1a0-0");
  EXPECT_EQ(edit->text(), "100");
  EXPECT_EQ(beeps, 2);
  Type("\b");
  EXPECT_EQ(edit->text(), "10");
  // 10 is below the minimum of 256, so leaving the box raises it to 256, moves the slider there
  // and beeps a third time.
  Leave();
  EXPECT_EQ(edit->text(), "256");
  EXPECT_EQ(slider->value(), 256);
  EXPECT_EQ(beeps, 3);

  slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(edit->text(), "512");
  slider->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(edit->text(), "2346");
  EXPECT_EQ(edit->Logic().LastShown(), 2346);
}

TEST_F(ThresholdControlsTest, UnpairedHexBoxOnlyFilters) {
  edit->Logic().SetAllowed(profiles::allowed_chars::kHex);
  // x, g and the minus sign are dropped with a beep each; with no slider paired, leaving the box
  // changes nothing.
  Type("0xAfg-");
  EXPECT_EQ(edit->text(), "0Af");
  EXPECT_EQ(beeps, 3);
  Leave();
  EXPECT_EQ(edit->text(), "0Af");
}

}  // namespace
}  // namespace tessaly::ui
