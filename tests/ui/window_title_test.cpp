// Message boxes wide enough for the window manager to show their whole
// title, in both languages, with a short message and with the icons.
#include "platform/ui/window_title.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QVBoxLayout>
#include <string>

#include "platform/ui/prompt_service.h"
#include "resources/string_table.h"

namespace tessaly::ui {
namespace {

// Four combinations run: two languages, each without an icon and with the error icon. The message
// stays short so that the caption, and not the text, is what asks for width.
TEST(WindowTitle, AMessageBoxIsAsWideAsItsTitleBarNeeds) {
  for (const auto language : {resources::Language::English, resources::Language::TraditionalChinese}) {
    const QString caption = QString::fromStdString(resources::LoadString(resources::str::kMainSheetCaption, language));
    for (const PromptIcon icon : {PromptIcon::kNone, PromptIcon::kError}) {
      SCOPED_TRACE(caption.toStdString() + (icon == PromptIcon::kNone ? "" : ", error icon"));
      QMessageBox box;
      FillMessageBox(box, caption, "No selected item", icon);
      box.show();
      QApplication::processEvents();
      EXPECT_EQ(box.windowTitle(), caption);
      EXPECT_EQ(box.text(), "No selected item");
      // Strictly greater, because the bar needs room beside the bare text of the caption.
      EXPECT_GT(TitleBarWidth(box), box.fontMetrics().horizontalAdvance(caption));
      EXPECT_GE(box.width(), TitleBarWidth(box));
    }
  }
}

TEST(WindowTitle, ADialogKeepsItsLayoutsMinimumAndGrowsForItsTitle) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  // An empty widget asks for no width, so the window's width has to come from its title.
  layout->addWidget(new QWidget);
  SetWholeTitle(window, "A title as long as a network's name and the dialog's caption together");
  window.show();
  QApplication::processEvents();
  EXPECT_GE(window.width(), TitleBarWidth(window));
  // With a layout set, the hint is the layout's own minimum, so the title's width must have
  // reached the layout too.
  EXPECT_GE(window.minimumSizeHint().width(), TitleBarWidth(window));
}

}  // namespace
}  // namespace tessaly::ui
