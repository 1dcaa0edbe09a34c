// The program's icons come from the desktop's icon theme under their
// installed names, and from the built-in resources when the theme has none.
#include "resources/ui/icons.h"

#include <gtest/gtest.h>

#include <QIcon>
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
    std::filesystem::create_directories(theme / "scalable" / "status");
    std::ofstream(theme / "index.theme") << "[Icon Theme]\nName=tessaly-test\nDirectories=scalable/status\n\n"
                                            "[scalable/status]\nSize=48\nMinSize=8\nMaxSize=512\nType=Scalable\n";
    std::ofstream(theme / "scalable" / "status" / "tessaly-link-good.svg")
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"48\" height=\"48\">"
           "<rect width=\"48\" height=\"48\" fill=\"#0a0\"/></svg>\n";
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
