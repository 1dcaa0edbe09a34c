#include "platform/ui/window_title.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>
#include <algorithm>

namespace tessaly::ui {

namespace {

// The title bar's window icon, its three buttons and the padding around
// them, as the common window managers draw them.
constexpr int kTitleBarControls = 150;

}  // namespace

int TitleBarWidth(const QWidget& window) {
  // The platform's title font is only a guess of Qt's (12 points where no
  // desktop says otherwise); window managers draw titles about as large as
  // the window's own text.
  QFont font = window.font();
  font.setBold(true);
  return QFontMetrics(font).horizontalAdvance(window.windowTitle()) + kTitleBarControls;
}

void SetWholeTitle(QWidget& window, const QString& title) {
  window.setWindowTitle(title);
  const int width = TitleBarWidth(window);
  if (auto* grid = qobject_cast<QGridLayout*>(window.layout())) {
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
  } else if (auto* column = qobject_cast<QBoxLayout*>(window.layout());
             column && column->direction() == QBoxLayout::TopToBottom) {
    column->addSpacerItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed));
  } else {
    window.setMinimumWidth(std::max(window.minimumSizeHint().width(), width));
  }
}

}  // namespace tessaly::ui
