#include "platform/data_protection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/system_root.h"
#include "support/test_root.h"

namespace tessaly::platform {
namespace {

TEST(DataProtection, RoundTripsAndCreatesAPrivateKeyFile) {
  testing::TestRoot root;
  const DataProtection protection = DataProtection::ForCurrentUser();
  for (const std::string& text :
       {std::string(), std::string("s3cret pass"), std::string(300, 'x'), std::string("a\0b", 3)}) {
    auto blob = protection.Protect(text);
    ASSERT_TRUE(blob);
    EXPECT_EQ(blob->size(), 4 + 12 + text.size() + 16);
    EXPECT_EQ(protection.Reveal(*blob), text);
  }
  struct stat info {};
  ASSERT_EQ(::stat(ProtectKeyFile().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_size, 32);
}

TEST(DataProtection, SameTextGivesDifferentBlobs) {
  testing::TestRoot root;
  const DataProtection protection = DataProtection::ForCurrentUser();
  auto a = protection.Protect("same");
  auto b = protection.Protect("same");
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);  // fresh nonce each time
}

TEST(DataProtection, AnythingThatDoesNotAuthenticateIsAbsent) {
  testing::TestRoot root;
  const DataProtection protection(root / "mine.key");
  auto blob = protection.Protect("wpa passphrase");
  ASSERT_TRUE(blob);

  std::vector<std::vector<std::uint8_t>> bad;
  for (std::size_t index : {std::size_t{0}, std::size_t{5}, std::size_t{20}, blob->size() - 1}) {
    auto tampered = *blob;
    tampered[index] ^= 0x01;
    bad.push_back(tampered);
  }
  bad.emplace_back(blob->begin(), blob->end() - 1);                                // truncated tag
  bad.emplace_back(blob->begin(), blob->begin() + 10);                             // shorter than any blob
  bad.emplace_back();                                                              // empty
  bad.emplace_back(std::vector<std::uint8_t>{'w', 'p', 'a', 'p', 'a', 's', 's'});  // clear text
  for (const auto& blobBytes : bad) EXPECT_EQ(protection.Reveal(blobBytes), std::nullopt);

  const DataProtection otherUser(root / "other.key");
  ASSERT_TRUE(otherUser.Protect("makes its own key"));
  EXPECT_EQ(otherUser.Reveal(*blob), std::nullopt);
  EXPECT_EQ(DataProtection(root / "never-created.key").Reveal(*blob), std::nullopt);
}

TEST(DataProtection, MalformedKeyFileIsNeverOverwritten) {
  testing::TestRoot root;
  const auto keyFile = root / "short.key";
  { std::ofstream(keyFile, std::ios::binary) << "too short"; }
  const DataProtection protection(keyFile);
  EXPECT_EQ(protection.Protect("secret"), std::nullopt);
  std::ifstream in(keyFile, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "too short");
}

}  // namespace
}  // namespace tessaly::platform
