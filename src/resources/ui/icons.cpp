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

struct ThemeName {
  int iconId;
  const char* name;
};
// The names the icons are installed under in the hicolor theme (the install
// rules in packaging/install.cmake use the same table).
constexpr ThemeName kThemeNames[] = {
    {137, "tessaly"},                    // the application
    {161, "tessaly-link-good"},          // link Good
    {156, "tessaly-link-normal"},        // Normal
    {159, "tessaly-link-weak"},          // Weak
    {163, "tessaly-link-disconnected"},  // Disconnected
    {179, "tessaly-card-absent"},        // Not exist
    {204, "tessaly-wep-error"},          // WEP error
};

QString IconPath(int iconId, int size) {
  return QStringLiteral(":/icons/%1-%2.png").arg(iconId).arg(size);
}

QIcon BuiltInIcon(int iconId) {
  EnsureIconResources();
  QIcon icon;
  for (int size : kSizes) {
    const QString path = IconPath(iconId, size);
    if (QFile::exists(path)) icon.addFile(path, QSize(size, size));
  }
  return icon;
}
}  // namespace

QString IconThemeName(int iconId) {
  for (const ThemeName& entry : kThemeNames) {
    if (entry.iconId == iconId) return QString::fromLatin1(entry.name);
  }
  return {};
}

QIcon IconById(int iconId) {
  const QString name = IconThemeName(iconId);
  QIcon builtIn = BuiltInIcon(iconId);
  return name.isEmpty() ? builtIn : QIcon::fromTheme(name, builtIn);
}

QPixmap IconPixmap(int iconId, int size) {
  return IconById(iconId).pixmap(size, size);
}

}  // namespace tessaly::ui
