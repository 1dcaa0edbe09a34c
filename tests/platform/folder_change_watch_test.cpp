/*
 * Checks that FolderChangeWatch reports changes in a folder once per asking and does not count
 * reads. When it cannot watch, because the folder is missing or has gone, it answers true each
 * time. A caller may therefore take false as proof that nothing changed, and must take true as a
 * reason to look again.
 */
#include "platform/folder_change_watch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "support/test_root.h"

namespace tessaly::platform {
namespace {

void WriteFile(const std::filesystem::path& file, const std::string& text) {
  // Append mode creates a missing file and otherwise adds to it, so the helper serves both the
  // write and the new-file case.
  std::ofstream out(file, std::ios::app);
  out << text;
}

TEST(FolderChangeWatch, SaysOnceWhatHappenedInTheFolder) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> act;
    bool changed;
  };
  const Case cases[] = {
      {"nothing", [](const std::filesystem::path&) {}, false},
      {"a write", [](const std::filesystem::path& f) { WriteFile(f / "store.db-wal", "frame"); }, true},
      {"a new file", [](const std::filesystem::path& f) { WriteFile(f / "new", ""); }, true},
      {"a removal", [](const std::filesystem::path& f) { std::filesystem::remove(f / "store.db-wal"); }, true},
      {"a rename", [](const std::filesystem::path& f) { std::filesystem::rename(f / "store.db-wal", f / "moved"); },
       true},
      {"a read", [](const std::filesystem::path& f) { std::ifstream(f / "store.db-wal").get(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TestRoot root;
    WriteFile(root / "store.db-wal", "old");
    // The watch starts after the file is written, so the setup does not count as a change.
    FolderChangeWatch watch(root.path());
    ASSERT_TRUE(watch.Watching());
    EXPECT_FALSE(watch.ChangedSinceLastAsked());
    c.act(root.path());
    EXPECT_EQ(watch.ChangedSinceLastAsked(), c.changed);
    EXPECT_FALSE(watch.ChangedSinceLastAsked());  // told once
  }
}

TEST(FolderChangeWatch, AFolderThatGoesAwayVouchesForNothingMore) {
  testing::TestRoot root;
  const auto folder = root / "store";
  std::filesystem::create_directories(folder);
  FolderChangeWatch watch(folder);
  ASSERT_TRUE(watch.Watching());
  std::filesystem::remove_all(folder);
  EXPECT_TRUE(watch.ChangedSinceLastAsked());
  // Asked only after the call above, which is where the loss of the folder is noticed.
  EXPECT_FALSE(watch.Watching());
  EXPECT_TRUE(watch.ChangedSinceLastAsked());
}

TEST(FolderChangeWatch, AMissingFolderIsNeverQuiet) {
  testing::TestRoot root;
  FolderChangeWatch watch(root / "missing");
  EXPECT_FALSE(watch.Watching());
  EXPECT_TRUE(watch.ChangedSinceLastAsked());
}

}  // namespace
}  // namespace tessaly::platform
