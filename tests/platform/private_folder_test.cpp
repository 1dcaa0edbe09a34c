/*
 * Checks a folder that only its owner may use and the writing of files into it, against links
 * planted beforehand or swapped in later. Each test opens the folder through PrivateFolder::Open
 * and then writes through the opened object, never by path. Whether a link was followed shows in
 * the content and mode of the victim file, and the reason for a refusal in the error text.
 */
#include "platform/private_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/test_root.h"

namespace tessaly::platform {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Write(const fs::path& file, const std::string& content) {
  std::ofstream(file, std::ios::binary) << content;
}

// Uses lstat, so a planted link shows its own type and mode instead of those of the victim.
mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode;
}

// Someone who may write the folder's parent has planted links; the victim
// is a file the writer must never touch.
class PrivateFolderTest : public ::testing::Test {
 protected:
  // Only the parent is made; the folder itself is left to Open, or to a test that plants something
  // in its place.
  PrivateFolderTest() {
    fs::create_directories(root / "run");
    Write(victim, "precious");
  }

  testing::TestRoot root;
  fs::path victim = root / "victim";
  fs::path folder = root / "run" / "bridge";
  std::string error;
};

TEST_F(PrivateFolderTest, LinksPlantedAtTheFileOrItsTemporaryNameAreReplacedNotFollowed) {
  auto opened = PrivateFolder::Open(folder, error);
  ASSERT_TRUE(opened) << error;
  EXPECT_EQ(ModeOf(folder) & 07777, 0700u);
  // The links cover both the final name and the temporary name used while writing. For key.pem
  // only the temporary one is planted, so that case is tested without an existing target.
  fs::create_symlink(victim, folder / "ca.pem");
  fs::create_symlink(victim, folder / "ca.pem.new");
  fs::create_symlink(victim, folder / "key.pem.new");
  const mode_t victimMode = ModeOf(victim);

  ASSERT_TRUE(opened->WriteFile("ca.pem", "roots", 0644, error)) << error;
  ASSERT_TRUE(opened->WriteFile("key.pem", "secret", 0600, error)) << error;
  EXPECT_EQ(Read(victim), "precious");
  EXPECT_EQ(ModeOf(victim), victimMode);
  EXPECT_TRUE(S_ISREG(ModeOf(folder / "ca.pem")));
  EXPECT_EQ(Read(folder / "ca.pem"), "roots");
  EXPECT_EQ(ModeOf(folder / "ca.pem") & 0777, 0644u);
  EXPECT_EQ(ModeOf(folder / "key.pem") & 0777, 0600u);
  // symlink_status looks at the name itself, so a link left behind would be noticed too.
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "ca.pem.new")));
  // A second write replaces the first whole.
  ASSERT_TRUE(opened->WriteFile("ca.pem", "other roots", 0644, error)) << error;
  EXPECT_EQ(Read(folder / "ca.pem"), "other roots");
}

TEST_F(PrivateFolderTest, AFolderThatIsALinkOrNotOursIsRefused) {
  fs::create_directories(root / "elsewhere");
  fs::create_symlink(root / "elsewhere", folder);
  EXPECT_FALSE(PrivateFolder::Open(folder, error));
  EXPECT_NE(error.find("link"), std::string::npos) << error;
  // A refusal must leave no trace behind the link: nothing is created there, and the next line
  // checks that the mode was not narrowed.
  EXPECT_TRUE(fs::is_empty(root / "elsewhere"));
  EXPECT_EQ(ModeOf(root / "elsewhere") & 07777, ModeOf(root / "run") & 07777);  // not made private either

  fs::remove(folder);
  Write(folder, "a file");
  EXPECT_FALSE(PrivateFolder::Open(folder, error));
  EXPECT_EQ(Read(folder), "a file");

  // The skip stands here so that the checks for a link and for a plain file still run for ordinary
  // users.
  if (::geteuid() != 0) GTEST_SKIP() << "a folder of another user needs root to make";
  fs::remove(folder);
  fs::create_directory(folder);
  ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
  EXPECT_FALSE(PrivateFolder::Open(folder, error));
  EXPECT_NE(error.find("uid 65534"), std::string::npos) << error;
}

TEST_F(PrivateFolderTest, AnOpenFolderStaysTheOneWrittenWhenItsPathIsSwapped) {
  fs::create_directory(folder);
  // An existing folder of one's own with mode 0777 is not refused but narrowed to 0700.
  fs::permissions(folder, fs::perms::all);
  auto opened = PrivateFolder::Open(folder, error);
  ASSERT_TRUE(opened) << error;
  EXPECT_EQ(ModeOf(folder) & 07777, 0700u);  // an own folder left open to all is closed
  fs::rename(folder, root / "run" / "moved");
  // The folder's old path now leads to the test root, where a file called "victim" really exists.
  // A write by path would hit it, while a write through the opened folder lands in "moved".
  fs::create_symlink(root.path(), folder);
  ASSERT_TRUE(opened->WriteFile("victim", "written", 0600, error)) << error;
  EXPECT_EQ(Read(victim), "precious");
  EXPECT_EQ(Read(root / "run" / "moved" / "victim"), "written");
}

TEST_F(PrivateFolderTest, OnlyPlainNamesAreWritten) {
  auto opened = PrivateFolder::Open(folder, error);
  ASSERT_TRUE(opened) << error;
  // Each of these names is empty, stands for a folder or contains a slash, so none of them is a
  // plain file in the opened folder.
  for (const char* name : {"", ".", "..", "../victim", "a/b"}) {
    EXPECT_FALSE(opened->WriteFile(name, "x", 0600, error)) << name;
  }
  EXPECT_EQ(Read(victim), "precious");
}

}  // namespace
}  // namespace tessaly::platform
