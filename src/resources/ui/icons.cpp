#include "resources/ui/icons.h"

#include <QFile>

// The resources live in a static library; the linker keeps them only when
// something names their initialiser.
static void EnsureIconResources() {
  static const bool loaded = [] {
    Q_INIT_RESOURCE(icons);
    return true;
  }();
  (void)loaded;
}

namespace tessaly::ui {
namespace {
constexpr int kSizes[] = {16, 22, 32, 48};

QString IconPath(int iconId, int size) {
  return QStringLiteral(":/icons/%1-%2.png").arg(iconId).arg(size);
}
}  // namespace

QIcon IconById(int iconId) {
  EnsureIconResources();
  QIcon icon;
  for (int size : kSizes) {
    const QString path = IconPath(iconId, size);
    if (QFile::exists(path)) icon.addFile(path, QSize(size, size));
  }
  return icon;
}

QPixmap IconPixmap(int iconId, int size) {
  return IconById(iconId).pixmap(size, size);
}

}  // namespace tessaly::ui
