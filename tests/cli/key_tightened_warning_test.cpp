// The command line's warning after a protection key open to other users was
// narrowed: it names the mode the key really has now, the user's key's or
// the machine key's.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "cli/cli_session.h"
#include "platform/data_protection.h"
#include "support/test_root.h"

namespace tessaly::cli {
namespace {

struct KeyCase {
  const char* label;
  mode_t keyMode;
  const char* shown;
};

class KeyTightenedWarningTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTightenedWarningTest, NamesTheModeTheKeyWasNarrowedTo) {
  testing::TestRoot root;
  const std::filesystem::path keyFile = root / "protect.key";
  int notices = 0;
  const platform::DataProtection protection(
      keyFile, [&](platform::ProtectionNotice) { ++notices; }, GetParam().keyMode);
  ASSERT_TRUE(protection.Protect("psk"));
  ASSERT_EQ(::chmod(keyFile.c_str(), 0666), 0);
  ASSERT_EQ(protection.CheckKey(), platform::ProtectionKeyStatus::kReady);
  ASSERT_EQ(notices, 1);

  struct stat info {};
  ASSERT_EQ(::stat(keyFile.c_str(), &info), 0);
  ASSERT_EQ(info.st_mode & 0777, GetParam().keyMode);
  const std::string warning = KeyTightenedWarning(protection.KeyFile(), protection.KeyMode());
  EXPECT_NE(warning.find(keyFile.string() + " was open to other users"), std::string::npos) << warning;
  EXPECT_TRUE(warning.ends_with(std::string("its mode is now ") + GetParam().shown)) << warning;
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyTightenedWarningTest,
                         ::testing::Values(KeyCase{"UsersKey", 0600, "0600"}, KeyCase{"MachineKey", 0640, "0640"}),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace tessaly::cli
