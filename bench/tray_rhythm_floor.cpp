// The least a tray program on a 2 s rhythm costs while idle: a tray icon and
// a 2 s timer that does nothing, no card. bench/idle_footprint.sh measures it
// beside `Tessaly -S` and `wpa_gui -t`. Not a test.
#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
    std::printf(
        "Usage: tray_rhythm_floor\n"
        "Shows a tray icon and wakes every 2 s to do nothing, until it is ended.\n");
    return 0;
  }
  QApplication app(argc, argv);
  QPixmap pixmap(22, 22);
  pixmap.fill(Qt::darkGreen);
  QSystemTrayIcon icon{QIcon(pixmap)};
  icon.show();
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [] {});
  tick.start(2000);
  return app.exec();
}
