/*
 * Checks the memory of a registry connection: which keys and values it knows, under which names,
 * and how long. A caller first passes the store's version to Revalidate and then remembers what it
 * read; a different or unreadable version empties the cache.
 */
#include "platform/registry_read_cache.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaly::platform {
namespace {

constexpr auto HKLM = RegRoot::LocalMachine;
constexpr auto HKCU = RegRoot::CurrentUser;

TEST(RegistryReadCache, EntriesLastWhileTheVersionStaysTheSame) {
  struct Case {
    const char* name;
    std::optional<std::int64_t> next;
    bool usable;
    bool kept;
  };
  // The entries are made at version 7. Version 8 empties the cache but leaves it usable, while an
  // unreadable version also makes Revalidate return false.
  const Case cases[] = {
      {"same version", 7, true, true},
      {"another connection committed", 8, true, false},
      {"version unreadable", std::nullopt, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegistryReadCache cache;
    ASSERT_TRUE(cache.Revalidate(7));
    cache.RememberKey(HKLM, "Services\\Card", true);
    cache.RememberValue(HKLM, "Services\\Card", "State", RegValue::Dword("State", 4));

    EXPECT_EQ(cache.Revalidate(c.next), c.usable);
    EXPECT_EQ(cache.KeyExists(HKLM, "Services\\Card").has_value(), c.kept);
    EXPECT_EQ(cache.Value(HKLM, "Services\\Card", "State").has_value(), c.kept);
  }
}

TEST(RegistryReadCache, NamesMatchAsTheStoreComparesThem) {
  RegistryReadCache cache;
  ASSERT_TRUE(cache.Revalidate(1));
  cache.RememberValue(HKLM, "Software\\Card", "SSID", RegValue::Text("SSID", "home"));
  cache.RememberValue(HKLM, "Software\\Card", "Gone", std::nullopt);
  cache.RememberKey(HKLM, "Software\\Missing", false);

  const auto same = cache.Value(HKLM, "SOFTWARE\\card", "ssid");
  // The outer optional says whether the cache knows an answer, the inner one whether the value
  // exists.
  ASSERT_TRUE(same && *same);
  EXPECT_EQ((*same)->AsText(), "home");
  EXPECT_EQ((*same)->name, "SSID");  // the name as stored
  const auto gone = cache.Value(HKLM, "software\\card", "GONE");
  ASSERT_TRUE(gone);  // known to be missing
  EXPECT_FALSE(*gone);
  EXPECT_EQ(cache.KeyExists(HKLM, "software\\MISSING"), false);

  // The roots, the path and the name are kept apart.
  EXPECT_FALSE(cache.Value(HKCU, "Software\\Card", "SSID"));
  // Joined together, this path and name give the same text as the remembered Software\Card and
  // SSID, so a cache using the joined text as its key would wrongly find it.
  EXPECT_FALSE(cache.Value(HKLM, "Software", "Card\\SSID"));
  // Remembering values of a key does not record an answer to KeyExists.
  EXPECT_FALSE(cache.KeyExists(HKLM, "Software\\Card"));
}

TEST(RegistryReadCache, ForgetAndGrowthStartOver) {
  RegistryReadCache cache;
  ASSERT_TRUE(cache.Revalidate(1));
  cache.RememberKey(HKLM, "A", true);
  cache.Forget();
  EXPECT_FALSE(cache.KeyExists(HKLM, "A"));

  ASSERT_TRUE(cache.Revalidate(1));
  // A thousand entries go far past the limit of 256, so older ones have to be dropped, but never
  // the one just added.
  for (int i = 0; i < 1000; ++i) cache.RememberKey(HKLM, "Key" + std::to_string(i), true);
  EXPECT_LE(cache.Size(), 256u);
  EXPECT_EQ(cache.KeyExists(HKLM, "Key999"), true);  // the latest is always kept
}

}  // namespace
}  // namespace tessaly::platform
