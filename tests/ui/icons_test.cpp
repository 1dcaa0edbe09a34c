// The program's icons come from the desktop's icon theme under their
// installed names, and from the built-in resources when the theme has none.
#include "resources/ui/icons.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QStringList>
#include <filesystem>
#include <fstream>

#include "support/test_root.h"

namespace tessaly::ui {
namespace {

// A theme of one icon, "tessaly-link-good", made the current theme while it lives.
class OneIconTheme {
 public:
  explicit OneIconTheme(const std::filesystem::path& folder)
      : oldPaths_(QIcon::themeSearchPaths()), oldName_(QIcon::themeName()) {
    const std::filesystem::path theme = folder / "tessaly-test";
    std::filesystem::create_directories(theme / "16x16" / "status");
    std::ofstream(theme / "index.theme") << "[Icon Theme]\nName=tessaly-test\nDirectories=16x16/status\n\n"
                                            "[16x16/status]\nSize=16\nType=Fixed\n";
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::green);
    picture.save(QString::fromStdString((theme / "16x16" / "status" / "tessaly-link-good.png").string()));
    QIcon::setThemeSearchPaths({QString::fromStdString(folder.string())});
    QIcon::setThemeName(QStringLiteral("tessaly-test"));
  }
  ~OneIconTheme() {
    QIcon::setThemeSearchPaths(oldPaths_);
    QIcon::setThemeName(oldName_);
  }

 private:
  QStringList oldPaths_;
  QString oldName_;
};

TEST(Icons, TheThemeGivesTheIconElseTheBuiltInOne) {
  testing::TestRoot root;
  OneIconTheme theme(root / "icons");

  const QIcon themed = IconById(161);
  EXPECT_EQ(themed.name(), QStringLiteral("tessaly-link-good"));
  EXPECT_FALSE(themed.isNull());

  // Not in the theme: the built-in icon, at its committed sizes.
  const QIcon builtIn = IconById(163);
  EXPECT_TRUE(builtIn.name().isEmpty());
  EXPECT_FALSE(builtIn.isNull());
  EXPECT_TRUE(builtIn.availableSizes().contains(QSize(16, 16)));

  EXPECT_TRUE(IconById(1).isNull());
}

TEST(Icons, EveryIconHasItsOwnThemeName) {
  QStringList names;
  for (int id : {137, 161, 156, 159, 163, 179, 204}) {
    const QString name = IconThemeName(id);
    EXPECT_TRUE(name.startsWith(QStringLiteral("tessaly"))) << id;
    EXPECT_FALSE(names.contains(name)) << id;
    names.append(name);
  }
  EXPECT_TRUE(IconThemeName(1).isEmpty());
}

}  // namespace
}  // namespace tessaly::ui
