#pragma once
// Pictures of windows for docs/screenshots. On a real X display with a
// window manager the picture is taken from the screen with the window's
// frame, so that its title shows; elsewhere the window draws itself.
#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QWidget>

namespace tessaly::ui::testing {

inline bool SaveWindowPicture(QWidget& window, const QString& file) {
  if (QGuiApplication::platformName() != QLatin1String("xcb") || !window.screen()) {
    return window.grab().save(file, "PNG");
  }
  window.raise();
  window.activateWindow();
  // The window manager frames and maps the window, and the window paints,
  // in their own time: wait a little for both.
  for (int i = 0; i < 50 && window.frameGeometry() == window.geometry(); ++i) {
    QApplication::processEvents();
    QThread::msleep(20);
  }
  for (int i = 0; i < 25; ++i) {
    QApplication::processEvents();
    QThread::msleep(20);
  }
  const QRect frame = window.frameGeometry();
  return window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).save(file, "PNG");
}

}  // namespace tessaly::ui::testing
