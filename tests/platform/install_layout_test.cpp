/*
 * Checks how a program's data and library folders are derived from its own path. DataFolder
 * prefers the installed folder if it exists, then the data folder of a build tree above the
 * program, known by its CMakeCache.txt, and otherwise returns the installed place even though
 * nothing is there. Each case builds a small tree under a fresh root.
 */
#include "platform/install_layout.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_root.h"

namespace tessaly::platform {
namespace {

namespace fs = std::filesystem;

// Where the data folder is found for a program, given the folders and files
// that exist around it (paths relative to a fresh root).
struct DataFolderCase {
  const char* what;
  std::vector<std::string> folders;
  std::vector<std::string> files;
  const char* program;
  const char* expected;  // relative to the root; "installed" is the installed place
};

TEST(InstallLayout, DataFolderIsTheInstalledOneElseTheBuildTreesElseWhereItWouldBeInstalled) {
  const DataFolderCase cases[] = {
      {"installed tree", {"usr/share/tessaly"}, {}, "usr/bin/tessalyctl", "usr/share/tessaly"},
      {"build tree",
       {"build/share/tessaly", "build/src/cli"},
       {"build/CMakeCache.txt"},
       "build/src/cli/tessalyctl",
       "build/share/tessaly"},
      {"a tree installed inside a build tree uses its own data",
       {"build/share/tessaly", "build/stage/usr/share/tessaly"},
       {"build/CMakeCache.txt"},
       "build/stage/usr/bin/tessalyctl",
       "build/stage/usr/share/tessaly"},
      {"a build tree without its data",
       {"build/src/cli"},
       {"build/CMakeCache.txt"},
       "build/src/cli/tessalyctl",
       "installed"},
      {"share/tessaly above, but no build tree", {"share/tessaly", "opt/bin"}, {}, "opt/bin/tessalyctl", "installed"},
  };
  for (const DataFolderCase& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TestRoot root;
    for (const std::string& folder : c.folders) fs::create_directories(root / folder);
    // The folders must come first: the stream does not create parent folders, and opening would
    // fail without a word.
    for (const std::string& file : c.files) std::ofstream(root / file) << "x";
    // The program file itself is not created; its path is enough for the search.
    const fs::path program = root / c.program;
    const fs::path expected = std::string(c.expected) == "installed" ? InstalledDataFolder(program) : root / c.expected;
    EXPECT_EQ(DataFolder(program), expected);
  }
}

TEST(InstallLayout, InstalledFoldersAreRelativeToTheProgram) {
  const fs::path here = "/a/usr/bin/tessalyctl";
  const fs::path there = "/b/c/usr/bin/tessalyctl";
  for (auto folder : {&InstalledDataFolder, &InstalledLibraryFolder}) {
    const fs::path a = folder(here);
    const fs::path b = folder(there);
    // With the differing prefixes taken off, both results must be the same, so a package can be
    // moved as a whole.
    EXPECT_EQ(a.lexically_relative("/a"), b.lexically_relative("/b/c"));
    EXPECT_EQ(a.lexically_normal(), a);
    EXPECT_EQ(a.filename(), "tessaly");
  }
  // Both end in the same name, so this makes sure they are still two places.
  EXPECT_NE(InstalledDataFolder(here), InstalledLibraryFolder(here));
}

TEST(InstallLayout, RunningProgramIsThisTest) {
  // This is the file name of the test executable, so renaming that program means changing this
  // line.
  EXPECT_EQ(RunningProgram().filename(), "tests_platform");
}

}  // namespace
}  // namespace tessaly::platform
