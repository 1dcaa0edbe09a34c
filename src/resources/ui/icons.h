#pragma once
// The program's icons by their resource ids (161 Good, 156 Normal, 159 Weak,
// 163 Disconnected, 179 Not exist, 204 WEP error, 137 the About page's).
#include <QIcon>
#include <QPixmap>

namespace tessaly::ui {

// The icon from the desktop's icon theme (installed into hicolor under
// IconThemeName), else every committed size of the built-in one; a null icon
// for an unknown id.
QIcon IconById(int iconId);
// The theme name of icon `iconId` ("tessaly-link-good"); empty for an unknown id.
QString IconThemeName(int iconId);
// One size of it (the nearest committed size, scaled when needed).
QPixmap IconPixmap(int iconId, int size);

}  // namespace tessaly::ui
