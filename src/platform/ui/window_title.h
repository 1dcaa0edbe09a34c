#pragma once
// Windows wide enough for the window manager to show their whole title: a
// short message or a small dialog would otherwise get "Configur... KW4400".
#include <QWidget>

namespace tessaly::ui {

// The width a title bar needs for `window`'s title: the title in the
// window's font made bold (as window managers commonly draw titles) and room
// for the bar's icon and buttons.
int TitleBarWidth(const QWidget& window);

// Sets the title and makes the window at least as wide as its title bar
// needs: its layout (a grid or a column) gets a spacer that wide, so the
// layout's own minimum still holds. Once per window, after its layout is
// complete; a message box lays itself out anew when its text, icon or
// buttons change, so those come first.
void SetWholeTitle(QWidget& window, const QString& title);

}  // namespace tessaly::ui
