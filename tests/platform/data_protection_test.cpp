/*
 * Checks how DataProtection turns text into authenticated blobs and back, and how it treats the
 * key file behind them. Protect makes a missing key on first use, and Reveal gives the text back
 * only when the blob is whole and the key is the one that made it. A key file of the wrong size
 * makes Protect fail and stays as it was. One of the right size that others may read or write is
 * made private, with one notice.
 */
#include "platform/data_protection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <optional>

#include "platform/system_root.h"
#include "support/test_root.h"

namespace tessaly::platform {
namespace {

TEST(DataProtection, RoundTripsAndCreatesAPrivateKeyFile) {
  testing::TestRoot root;
  const DataProtection protection = DataProtection::ForCurrentUser();
  // The explicit length keeps the zero byte inside the last text; without it the string would end
  // after the first letter.
  for (const std::string& text :
       {std::string(), std::string("s3cret pass"), std::string(300, 'x'), std::string("a\0b", 3)}) {
    auto blob = protection.Protect(text);
    ASSERT_TRUE(blob);
    // The sizes are a 4-byte form tag, a 12-byte nonce, the text at its own length and a 16-byte
    // authentication tag. An empty text therefore gives 32 bytes and the 300-character one 332.
    EXPECT_EQ(blob->size(), 4 + 12 + text.size() + 16);
    EXPECT_EQ(protection.Reveal(*blob), text);
  }
  struct stat info {};
  ASSERT_EQ(::stat(ProtectKeyFile().c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also holds.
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
  // The 14-character text gives a blob of 46 bytes. Index 0 hits the form tag, 45 the
  // authentication tag, and 5 and 20 the bytes between, so a single flipped bit is tried in
  // different parts.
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
  // Protecting something first gives this user a key file, so the Reveal below fails because of a
  // different key and not a missing one.
  ASSERT_TRUE(otherUser.Protect("makes its own key"));
  EXPECT_EQ(otherUser.Reveal(*blob), std::nullopt);
  EXPECT_EQ(DataProtection(root / "never-created.key").Reveal(*blob), std::nullopt);
}

TEST(DataProtection, MalformedKeyFileIsNeverOverwritten) {
  testing::TestRoot root;
  const auto keyFile = root / "short.key";
  { std::ofstream(keyFile, std::ios::binary) << "too short"; }
  const DataProtection protection(keyFile);
  // The file holds 9 bytes where a key has 32. Replacing it would make blobs protected with an
  // earlier key unreadable for good.
  EXPECT_EQ(protection.Protect("secret"), std::nullopt);
  std::ifstream in(keyFile, std::ios::binary);
  // The extra parentheses keep this from being parsed as the declaration of a function.
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "too short");
}

// What each state of the key file gives, and that only a missing key is ever
// made: any other file may be the key of secrets stored earlier.
TEST(DataProtection, KeyFileStatesAndWhatTheyGive) {
  testing::TestRoot root;
  struct Case {
    const char* label;
    std::optional<std::string> content;  // nullopt: no file
    // Applied only when there is content; a missing file gets its mode from the code that creates
    // it.
    mode_t mode;
    ProtectionKeyStatus check;
    ProtectionKeyStatus prepare;
    bool protects;
    bool tightened;
  };
  const std::string key(32, 'k');
  const Case cases[] = {
      {"missing", std::nullopt, 0600, ProtectionKeyStatus::kMissing, ProtectionKeyStatus::kCreated, true, false},
      {"private", key, 0600, ProtectionKeyStatus::kReady, ProtectionKeyStatus::kReady, true, false},
      {"world-readable", key, 0644, ProtectionKeyStatus::kReady, ProtectionKeyStatus::kReady, true, true},
      {"group-writable", key, 0620, ProtectionKeyStatus::kReady, ProtectionKeyStatus::kReady, true, true},
      {"garbage", std::string("garbage\n"), 0600, ProtectionKeyStatus::kMalformed, ProtectionKeyStatus::kMalformed,
       false, false},
      {"one byte long", key + "x", 0644, ProtectionKeyStatus::kMalformed, ProtectionKeyStatus::kMalformed, false,
       false},
      {"empty", std::string(), 0600, ProtectionKeyStatus::kMalformed, ProtectionKeyStatus::kMalformed, false, false},
  };
  for (const Case& c : cases) {
    // The cases share one root, so each label names its own file.
    const auto file = root / (std::string(c.label) + ".key");
    if (c.content) {
      std::ofstream(file, std::ios::binary) << *c.content;
      // The mode is set after writing because the mode of a newly created file depends on the
      // umask.
      ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    }
    int notices = 0;
    const DataProtection protection(file, [&](ProtectionNotice notice) {
      EXPECT_EQ(notice, ProtectionNotice::kKeyPermissionsTightened);
      ++notices;
    });
    // The order matters: CheckKey must only look. If it made the missing key, PrepareKey would
    // answer kReady instead of kCreated.
    EXPECT_EQ(protection.CheckKey(), c.check) << c.label;
    EXPECT_EQ(protection.PrepareKey(), c.prepare) << c.label;
    auto blob = protection.Protect("secret");
    EXPECT_EQ(blob.has_value(), c.protects) << c.label;
    if (blob) {
      EXPECT_EQ(protection.Reveal(*blob), "secret") << c.label;
    }
    EXPECT_EQ(notices, c.tightened ? 1 : 0) << c.label;  // once: the file stays private afterwards

    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0) << c.label;
    // A malformed file keeps its mode too: the one that is a byte too long stays at 0644.
    EXPECT_EQ(info.st_mode & 0777, c.tightened || !c.content ? 0600u : c.mode) << c.label;
    if (c.content && !c.protects) {
      std::ifstream in(file, std::ios::binary);
      EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), *c.content)
          << c.label;
    }
  }
}

TEST(DataProtection, ProtectedFormIsTheTagAndRoomForNonceAndTag) {
  testing::TestRoot root;
  const DataProtection protection(root / "k.key");
  // Empty text gives the smallest valid blob, 32 bytes, so dropping one byte below crosses the
  // limit exactly.
  const auto blob = protection.Protect("");
  ASSERT_TRUE(blob);
  EXPECT_TRUE(DataProtection::IsProtectedForm(*blob));
  EXPECT_FALSE(DataProtection::IsProtectedForm(std::vector<std::uint8_t>(blob->begin(), blob->end() - 1)));
  auto otherTag = *blob;
  otherTag[0] ^= 1;
  EXPECT_FALSE(DataProtection::IsProtectedForm(otherTag));
  EXPECT_FALSE(DataProtection::IsProtectedForm(std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
}

}  // namespace
}  // namespace tessaly::platform
