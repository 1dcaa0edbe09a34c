/*
 * Tests the registry kept in an SQLite file, from names, types and malformed input to
 * transactions, caching between connections and damaged files. Many tests use the fixture's system
 * registry; those that need several connections or a special file open their own below a test
 * root. Where a write should fail, the test reads the store again to see that nothing was left
 * behind. The last tests check the file modes a new store gets, with the environment and the umask
 * changed for the length of a scope.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <latch>
#include <optional>
#include <span>
#include <thread>

#include "platform/data_protection.h"
#include "platform/split_registry.h"
#include "platform/system_root.h"
#include "support/test_root.h"

namespace tessaly::platform {
namespace {

constexpr auto HKLM = RegRoot::LocalMachine;
constexpr auto HKCU = RegRoot::CurrentUser;

// The order of the members matters: the test root must be in place before the system registry is
// opened, and the registry is closed before the root goes away. Opening may give null, so each
// test asserts reg_ first.
class RegistryTest : public ::testing::Test {
 protected:
  testing::TestRoot root_;
  std::unique_ptr<Registry> reg_ = OpenSystemRegistry();
};

std::vector<std::string> Names(const std::vector<RegValue>& values) {
  std::vector<std::string> names;
  for (const RegValue& value : values) names.push_back(value.name);
  return names;
}

TEST_F(RegistryTest, KeyNamesIgnoreCaseAndKeepTheirCreationCase) {
  ASSERT_TRUE(reg_);
  ASSERT_TRUE(reg_->CreateKey(HKLM, "Software\\Vendor\\CardKey"));
  EXPECT_TRUE(reg_->KeyExists(HKLM, "SOFTWARE\\vendor\\cardkey"));
  EXPECT_TRUE(reg_->CreateKey(HKLM, "software\\VENDOR"));  // already there: no second key
  // Subkeys lists only direct children, in the spelling of their creation, so neither VENDOR nor
  // CardKey appears.
  EXPECT_EQ(reg_->Subkeys(HKLM, "Software"), std::vector<std::string>{"Vendor"});
  EXPECT_FALSE(reg_->KeyExists(HKCU, "Software"));  // the roots are separate

  ASSERT_TRUE(reg_->SetText(HKLM, "software\\vendor\\CARDKEY", "SSID", "home"));
  EXPECT_EQ(reg_->GetText(HKLM, "Software\\Vendor\\CardKey", "ssid"), "home");
}

TEST_F(RegistryTest, SubkeysInCaseInsensitiveOrderValuesInCreationOrder) {
  ASSERT_TRUE(reg_);
  // Created out of order and in mixed case. A comparison by bytes would put Bravo and Charlie
  // before alpha.
  for (const char* name : {"delta", "Bravo", "alpha", "Charlie"}) {
    ASSERT_TRUE(reg_->CreateKey(HKLM, std::string("P\\") + name));
  }
  EXPECT_EQ(reg_->Subkeys(HKLM, "P"), (std::vector<std::string>{"alpha", "Bravo", "Charlie", "delta"}));

  ASSERT_TRUE(reg_->SetText(HKLM, "P", "Zeta", "1"));
  ASSERT_TRUE(reg_->SetText(HKLM, "P", "alpha", "2"));
  ASSERT_TRUE(reg_->SetText(HKLM, "P", "Mid", "3"));
  // ZETA finds the existing Zeta: the type and data change, while the place in the order and the
  // old spelling stay.
  ASSERT_TRUE(reg_->SetDword(HKLM, "P", "ZETA", 7));  // replaced in place
  ASSERT_TRUE(reg_->DeleteValue(HKLM, "P", "alpha"));
  ASSERT_TRUE(reg_->SetText(HKLM, "P", "Alpha", "again"));  // a new value goes last
  auto values = reg_->Values(HKLM, "P");
  ASSERT_TRUE(values);
  // The deleted "alpha" had been second. Set again it counts as new, so Mid moves up and Alpha
  // comes last.
  EXPECT_EQ(Names(*values), (std::vector<std::string>{"Zeta", "Mid", "Alpha"}));
  EXPECT_EQ((*values)[0].AsDword(), 7u);
}

TEST_F(RegistryTest, TheFourTypesRoundTrip) {
  ASSERT_TRUE(reg_);
  ASSERT_TRUE(reg_->CreateKey(HKCU, "T"));
  // Zero bytes at both ends and 0xFF in the middle would be cut or altered if the data were
  // handled as text.
  const std::vector<std::uint8_t> bytes = {0, 1, 0xFF, 0};
  const std::vector<std::string> texts = {"one", "two words", "three"};
  // The value named "empty" has no data at all and must still be found afterwards, unlike a value
  // that is absent.
  const RegValue written[] = {RegValue::Text("s", "text"), RegValue::Binary("b", bytes),
                              RegValue::Dword("d", 0xA1B2C3D4), RegValue::MultiText("m", texts),
                              RegValue::Binary("empty", {})};
  ASSERT_TRUE(reg_->WriteValues(HKCU, "T", written));

  auto s = reg_->GetValue(HKCU, "T", "s");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->type, RegType::Sz);
  EXPECT_EQ(s->AsText(), "text");
  auto b = reg_->GetValue(HKCU, "T", "b");
  ASSERT_TRUE(b);
  EXPECT_EQ(b->type, RegType::Binary);
  EXPECT_EQ(b->data, bytes);
  auto d = reg_->GetValue(HKCU, "T", "d");
  ASSERT_TRUE(d);
  // A Dword is stored with its lowest byte first, so 0xA1B2C3D4 begins with D4.
  EXPECT_EQ(d->data, (std::vector<std::uint8_t>{0xD4, 0xC3, 0xB2, 0xA1}));
  EXPECT_EQ(reg_->GetDword(HKCU, "T", "d"), 0xA1B2C3D4u);
  auto m = reg_->GetValue(HKCU, "T", "m");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->type, RegType::MultiSz);
  // The three texts have 3, 9 and 5 bytes with a NUL after each, and one more NUL closes the list:
  // 21 bytes in all.
  EXPECT_EQ(m->data.size(), 3u + 1 + 9 + 1 + 5 + 1 + 1);  // double NUL at the end
  EXPECT_EQ(m->AsMultiText(), texts);
  auto empty = reg_->GetValue(HKCU, "T", "empty");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->data.empty());
  EXPECT_EQ(reg_->GetText(HKCU, "T", "d"), std::nullopt);  // wrong type is no text
}

TEST(RegValueTest, HelpersTolerateMalformedData) {
  struct Case {
    RegValue value;
    std::string text;
    std::optional<std::uint32_t> dword;
    std::vector<std::string> multi;
  };
  // Text ends at its first NUL, so "ab" remains of the first row. A number needs both the Dword
  // type and exactly four bytes: three, five, or four bytes of binary data give none. In a list an
  // empty text marks the end, so data beginning with a NUL yields nothing, while a last text
  // without its NUL still counts.
  const Case cases[] = {
      {{"a", RegType::Sz, {'a', 'b', 0, 'c'}}, "ab", std::nullopt, {}},
      {{"b", RegType::Dword, {1, 2, 3}}, "", std::nullopt, {}},
      {{"c", RegType::Dword, {1, 0, 0, 0, 0}}, "", std::nullopt, {}},
      {{"d", RegType::Binary, {1, 0, 0, 0}}, "", std::nullopt, {}},
      {{"e", RegType::MultiSz, {'x', 0, 'y'}}, "", std::nullopt, {"x", "y"}},  // no terminator
      {{"f", RegType::MultiSz, {0, 'x', 0}}, "", std::nullopt, {}},
      {{"g", RegType::MultiSz, {}}, "", std::nullopt, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.value.AsText(), c.text) << c.value.name;
    EXPECT_EQ(c.value.AsDword(), c.dword) << c.value.name;
    EXPECT_EQ(c.value.AsMultiText(), c.multi) << c.value.name;
  }
  EXPECT_EQ(RegValue::MultiText("x", {}).AsMultiText(), std::vector<std::string>{});
}

TEST_F(RegistryTest, MalformedPathsAndMissingKeysFailCleanly) {
  ASSERT_TRUE(reg_);
  ASSERT_TRUE(reg_->CreateKey(HKLM, "A\\B"));
  // Each path has an empty component: in the middle, at the start, at the end, or on both sides of
  // a lone separator.
  for (const char* path : {"A\\\\B", "\\A", "A\\", "\\"}) {
    EXPECT_FALSE(reg_->CreateKey(HKLM, path)) << path;
    EXPECT_FALSE(reg_->SetText(HKLM, path, "v", "x")) << path;
    EXPECT_FALSE(reg_->KeyExists(HKLM, path)) << path;
  }
  EXPECT_EQ(reg_->Subkeys(HKLM, "A"), std::vector<std::string>{"B"});  // nothing extra made
  EXPECT_FALSE(reg_->SetText(HKLM, "A\\Missing", "v", "x"));           // SetValue needs the key
  EXPECT_FALSE(reg_->KeyExists(HKLM, "A\\Missing"));
  // A missing key gives nullopt, which differs from the empty list of a key without values.
  EXPECT_EQ(reg_->Values(HKLM, "Nowhere"), std::nullopt);
  EXPECT_EQ(reg_->GetValue(HKLM, "A", "absent"), std::nullopt);
  EXPECT_FALSE(reg_->DeleteValue(HKLM, "A", "absent"));
  // The empty path stands for the root itself, which cannot be deleted.
  EXPECT_FALSE(reg_->DeleteKeyTree(HKLM, ""));
}

TEST_F(RegistryTest, DeleteKeyTreeRemovesEverythingBelow) {
  ASSERT_TRUE(reg_);
  // Creating a deep path also creates the keys above it, here Top and Mid.
  ASSERT_TRUE(reg_->CreateKey(HKLM, "Top\\Mid\\Leaf"));
  ASSERT_TRUE(reg_->CreateKey(HKLM, "Top\\Keep"));
  ASSERT_TRUE(reg_->SetText(HKLM, "Top\\Mid\\Leaf", "v", "x"));
  ASSERT_TRUE(reg_->DeleteKeyTree(HKLM, "top\\MID"));
  EXPECT_FALSE(reg_->KeyExists(HKLM, "Top\\Mid\\Leaf"));
  EXPECT_EQ(reg_->Subkeys(HKLM, "Top"), std::vector<std::string>{"Keep"});
  // A key made again under the same name starts empty.
  ASSERT_TRUE(reg_->CreateKey(HKLM, "Top\\Mid\\Leaf"));
  auto values = reg_->Values(HKLM, "Top\\Mid\\Leaf");
  ASSERT_TRUE(values);
  // The old value "v" must not reappear, which it would if deleting left the values of the removed
  // key in the store.
  EXPECT_TRUE(values->empty());
}

TEST_F(RegistryTest, WriteValuesIsAllOrNothing) {
  ASSERT_TRUE(reg_);
  ASSERT_TRUE(reg_->CreateKey(HKLM, "K"));
  ASSERT_TRUE(reg_->SetText(HKLM, "K", "first", "old"));
  // The third value has a type the store refuses: the whole batch fails.
  const RegValue batch[] = {RegValue::Text("first", "new"), RegValue::Text("second", "2"),
                            RegValue{"bad", static_cast<RegType>(99), {}}};
  EXPECT_FALSE(reg_->WriteValues(HKLM, "K", batch));
  // The first value of the batch had already replaced this one when the third was refused, so
  // "old" shows that the whole batch was undone.
  EXPECT_EQ(reg_->GetText(HKLM, "K", "first"), "old");
  EXPECT_EQ(reg_->GetValue(HKLM, "K", "second"), std::nullopt);
  // Only the first two values, both valid, are passed here, so the missing key is the sole reason
  // for the failure.
  EXPECT_FALSE(reg_->WriteValues(HKLM, "Missing", std::span<const RegValue>(batch, 2)));
  EXPECT_FALSE(reg_->KeyExists(HKLM, "Missing"));
}

TEST_F(RegistryTest, WriteKeyCreatesAndWritesInOneStep) {
  ASSERT_TRUE(reg_);
  ASSERT_TRUE(reg_->CreateKey(HKLM, "P\\Taken"));
  ASSERT_TRUE(reg_->SetText(HKLM, "P\\Taken", "SSID", "old"));
  const RegValue good[] = {RegValue::Text("SSID", "new"), RegValue::Text("Channel", "6")};
  // The valid value comes first, so a failure without a rollback would leave the key P\Half behind
  // with an SSID.
  const RegValue bad[] = {RegValue::Text("SSID", "new"), RegValue{"bad", static_cast<RegType>(99), {}}};
  struct Case {
    const char* path;
    std::span<const RegValue> values;
    KeyCreation creation;
    KeyWriteResult result;
    std::optional<std::string> ssidAfter;  // nullopt: the key is not there afterwards
  };
  // The rows build on one another: the second finds Taken still holding "old", and the third then
  // overwrites it through another spelling. Half is tried with both kinds of creation and must be
  // missing after each.
  const Case cases[] = {
      {"P\\Fresh\\Deep", good, KeyCreation::kCreateNew, KeyWriteResult::kWritten, "new"},
      {"P\\TAKEN", good, KeyCreation::kCreateNew, KeyWriteResult::kKeyExists, "old"},
      {"P\\taken", good, KeyCreation::kOpenOrCreate, KeyWriteResult::kWritten, "new"},
      {"P\\Half", bad, KeyCreation::kCreateNew, KeyWriteResult::kFailed, std::nullopt},  // nor its key
      {"P\\Half", bad, KeyCreation::kOpenOrCreate, KeyWriteResult::kFailed, std::nullopt},
      {"P\\\\Empty", good, KeyCreation::kOpenOrCreate, KeyWriteResult::kFailed, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reg_->WriteKey(HKLM, c.path, c.values, c.creation), c.result) << c.path;
    // Whether the key exists has to agree with ssidAfter, so this also checks that a failed write
    // did not create it.
    EXPECT_EQ(reg_->KeyExists(HKLM, c.path), c.ssidAfter.has_value()) << c.path;
    if (c.ssidAfter) {
      EXPECT_EQ(reg_->GetText(HKLM, c.path, "SSID"), c.ssidAfter) << c.path;
    }
  }
  // Deep lies below Fresh and is not listed here; Half and Empty were never made.
  EXPECT_EQ(reg_->Subkeys(HKLM, "P"), (std::vector<std::string>{"Fresh", "Taken"}));
  EXPECT_EQ(reg_->WriteKey(HKLM, "", good, KeyCreation::kOpenOrCreate), KeyWriteResult::kFailed);  // a root
  EXPECT_EQ(reg_->GetValue(HKLM, "", "SSID"), std::nullopt);
}

// Two connections (as two processes have) race to create one key, names
// differing in case half of the time: exactly one gets it, whole.
TEST_F(RegistryTest, RacingExclusiveCreatorsGetTheKeyOnceAndWhole) {
  ASSERT_TRUE(reg_);
  auto other = OpenSystemRegistry();
  ASSERT_TRUE(other);
  constexpr int kRounds = 20;
  constexpr int kValues = 44;
  for (int round = 0; round < kRounds; ++round) {
    const std::string name = "Race\\p" + std::to_string(round);
    // In even rounds both writers use the same spelling, in odd rounds the second one says P where
    // the first says p. A store that compared case would then let both succeed.
    const std::string otherName = (round % 2 == 1 ? "Race\\P" : "Race\\p") + std::to_string(round);
    // Both threads pass the latch only when the other has arrived too. A latch counts down once,
    // so each round needs a new one.
    std::latch start(2);
    auto create = [&](Registry& reg, const std::string& path, const std::string& writer) {
      std::vector<RegValue> values;
      // The values carry the writer's letter, so a key put together from both writers would show
      // mixed letters. They are built before the latch, to bring the two writes close together.
      for (int i = 0; i < kValues; ++i) values.push_back(RegValue::Text("V" + std::to_string(i), writer));
      start.arrive_and_wait();
      return reg.WriteKey(HKLM, path, values, KeyCreation::kCreateNew);
    };
    // Each thread writes only its own result, and both are read after the joins, so they need no
    // lock.
    KeyWriteResult first{};
    KeyWriteResult second{};
    std::thread a([&] { first = create(*reg_, name, "a"); });
    std::thread b([&] { second = create(*other, otherName, "b"); });
    a.join();
    b.join();
    ASSERT_EQ((first == KeyWriteResult::kWritten) + (second == KeyWriteResult::kWritten), 1) << name;
    // The loser must be told that the key exists. A general failure would mean that it stumbled
    // over the other's lock instead of waiting for it.
    EXPECT_EQ(first == KeyWriteResult::kWritten ? second : first, KeyWriteResult::kKeyExists) << name;
    auto values = reg_->Values(HKLM, name);
    ASSERT_TRUE(values) << name;
    ASSERT_EQ(values->size(), static_cast<std::size_t>(kValues)) << name;
    const std::string winner = first == KeyWriteResult::kWritten ? "a" : "b";
    for (const RegValue& value : *values) EXPECT_EQ(value.AsText(), winner) << name;
  }
  // One key for each round: a second key differing only in case would raise the number above 20.
  EXPECT_EQ(reg_->Subkeys(HKLM, "Race")->size(), static_cast<std::size_t>(kRounds));
}

// A read-change-write of one key: written only while the key still holds
// what was read, so a writer never undoes a write it did not see.
TEST_F(RegistryTest, ReplaceValuesIfUnchangedWritesOnlyOverWhatWasRead) {
  ASSERT_TRUE(reg_);
  ASSERT_TRUE(reg_->CreateKey(HKLM, "P\Edit"));
  ASSERT_TRUE(reg_->SetText(HKLM, "P\Edit", "SSID", "old"));
  ASSERT_TRUE(reg_->SetText(HKLM, "P\Edit", "Channel", "1"));
  const std::vector<RegValue> read = *reg_->Values(HKLM, "P\Edit");
  const RegValue changed[] = {RegValue::Text("SSID", "new"), RegValue::Text("Channel", "6")};

  EXPECT_EQ(reg_->ReplaceValuesIfUnchanged(HKLM, "p\edit", read, changed), KeyWriteResult::kWritten);
  EXPECT_EQ(reg_->GetText(HKLM, "P\Edit", "SSID"), "new");
  EXPECT_EQ(reg_->GetText(HKLM, "P\Edit", "Channel"), "6");

  // What was read is gone now: the second writer changes nothing.
  const RegValue other[] = {RegValue::Text("SSID", "other")};
  EXPECT_EQ(reg_->ReplaceValuesIfUnchanged(HKLM, "P\Edit", read, other), KeyWriteResult::kChanged);
  EXPECT_EQ(reg_->GetText(HKLM, "P\Edit", "SSID"), "new");

  // A value of another type, or one more value, is a change too.
  std::vector<RegValue> now = *reg_->Values(HKLM, "P\Edit");
  ASSERT_TRUE(reg_->SetValue(HKLM, "P\Edit", RegValue::Dword("Channel", 6)));
  EXPECT_EQ(reg_->ReplaceValuesIfUnchanged(HKLM, "P\Edit", now, other), KeyWriteResult::kChanged);
  now = *reg_->Values(HKLM, "P\Edit");
  ASSERT_TRUE(reg_->SetText(HKLM, "P\Edit", "Extra", ""));
  EXPECT_EQ(reg_->ReplaceValuesIfUnchanged(HKLM, "P\Edit", now, other), KeyWriteResult::kChanged);
  EXPECT_EQ(reg_->GetText(HKLM, "P\Edit", "SSID"), "new");

  // A key removed meanwhile is not made again.
  now = *reg_->Values(HKLM, "P\Edit");
  ASSERT_TRUE(reg_->DeleteKeyTree(HKLM, "P\Edit"));
  EXPECT_EQ(reg_->ReplaceValuesIfUnchanged(HKLM, "P\Edit", now, other), KeyWriteResult::kChanged);
  EXPECT_FALSE(reg_->KeyExists(HKLM, "P\Edit"));
}

TEST_F(RegistryTest, CopyValuesReplacesAndKeepsOthersInOneStep) {
  ASSERT_TRUE(reg_);
  ASSERT_TRUE(reg_->CreateKey(HKLM, "Src"));
  ASSERT_TRUE(reg_->CreateKey(HKLM, "Dst"));
  ASSERT_TRUE(reg_->SetText(HKLM, "Src", "SSID", "net"));
  ASSERT_TRUE(reg_->SetValue(HKLM, "Src", RegValue::Binary("WPAPSK", {1, 2, 3})));
  // The destination holds the same name in lower case, so the copy has to replace this value and
  // not add a second one beside it.
  ASSERT_TRUE(reg_->SetText(HKLM, "Dst", "ssid", "old"));
  ASSERT_TRUE(reg_->SetText(HKLM, "Dst", "Other", "kept"));

  ASSERT_TRUE(reg_->CopyValues(HKLM, "Src", HKLM, "Dst"));
  EXPECT_EQ(reg_->GetText(HKLM, "Dst", "SSID"), "net");
  EXPECT_EQ(reg_->GetText(HKLM, "Dst", "Other"), "kept");
  auto psk = reg_->GetValue(HKLM, "Dst", "WPAPSK");
  ASSERT_TRUE(psk);
  EXPECT_EQ(psk->type, RegType::Binary);
  EXPECT_EQ(psk->data, (std::vector<std::uint8_t>{1, 2, 3}));

  // A missing destination is not created, and a missing source fails instead of counting as a copy
  // of nothing.
  EXPECT_FALSE(reg_->CopyValues(HKLM, "Src", HKLM, "NoSuchKey"));
  EXPECT_FALSE(reg_->KeyExists(HKLM, "NoSuchKey"));
  EXPECT_FALSE(reg_->CopyValues(HKLM, "NoSuchKey", HKLM, "Dst"));
}

TEST_F(RegistryTest, TwoConnectionsSeeEachOthersWrites) {
  ASSERT_TRUE(reg_);
  // Opened under the same test root, so both connections work on one file, as two processes would.
  auto other = OpenSystemRegistry();
  ASSERT_TRUE(other);
  ASSERT_TRUE(reg_->CreateKey(HKLM, "Shared"));
  ASSERT_TRUE(other->SetText(HKLM, "shared", "CurProfile", "Office"));
  EXPECT_EQ(reg_->GetText(HKLM, "Shared", "CurProfile"), "Office");
  ASSERT_TRUE(reg_->DeleteKeyTree(HKLM, "Shared"));
  EXPECT_FALSE(other->KeyExists(HKLM, "Shared"));
}

// A connection answers repeated reads from memory while the store is
// unchanged; every write, by itself or by another connection, must show in
// its next reads.
TEST(RegistryReadsTest, RepeatedReadsFollowEveryWriteOfEitherConnection) {
  // The three answers a reader may have remembered. The state is nullopt when either the key or
  // the value is missing, and laterExists catches a remembered "no such key".
  struct Seen {
    bool keyExists;
    std::optional<std::string> state;
    bool laterExists;
    bool operator==(const Seen&) const = default;
  };
  struct Case {
    const char* name;
    std::function<bool(Registry&)> write;
    Seen after;
  };
  // Written to Watched\Key at the start of each run and also used as the expected old content by
  // ReplaceValuesIfUnchanged, so the two have to be the same.
  const std::vector<RegValue> current = {RegValue::Text("State", "old")};
  // Several rows spell the names differently from the reader, so a cache that matched exact case
  // would keep a stale answer. CreateKey and WriteKey leave the state at "old" and change only
  // whether Watched\Later exists.
  const Case cases[] = {
      {"SetValue", [](Registry& r) { return r.SetText(HKLM, "WATCHED\\key", "STATE", "new"); }, {true, "new", false}},
      {"DeleteValue", [](Registry& r) { return r.DeleteValue(HKLM, "Watched\\Key", "state"); }, {true, {}, false}},
      {"DeleteKeyTree", [](Registry& r) { return r.DeleteKeyTree(HKLM, "Watched"); }, {false, {}, false}},
      {"CreateKey", [](Registry& r) { return r.CreateKey(HKLM, "watched\\later"); }, {true, "old", true}},
      {"WriteValues",
       [](Registry& r) {
         const RegValue values[] = {RegValue::Text("State", "many")};
         return r.WriteValues(HKLM, "Watched\\Key", values);
       },
       {true, "many", false}},
      {"CopyValues",
       [](Registry& r) { return r.CopyValues(HKLM, "Source", HKLM, "Watched\\Key"); },
       {true, "copied", false}},
      {"WriteKey",
       [](Registry& r) {
         const RegValue values[] = {RegValue::Text("State", "written")};
         return r.WriteKey(HKLM, "Watched\\Later", values, KeyCreation::kCreateNew) == KeyWriteResult::kWritten;
       },
       {true, "old", true}},
      {"ReplaceValuesIfUnchanged",
       [&current](Registry& r) {
         const RegValue values[] = {RegValue::Text("State", "replaced")};
         return r.ReplaceValuesIfUnchanged(HKLM, "Watched\\Key", current, values) == KeyWriteResult::kWritten;
       },
       {true, "replaced", false}},
  };
  // Eight writes, each by the reader itself and by another connection, give 16 runs. Each run
  // starts from a new root, so no write can influence the next.
  for (const bool sameConnection : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (sameConnection ? " by the reader" : " by another connection"));
      testing::TestRoot root;
      auto reader = OpenSystemRegistry();
      auto other = OpenSystemRegistry();
      ASSERT_TRUE(reader && other);
      ASSERT_TRUE(reader->CreateKey(HKLM, "Watched\\Key"));
      ASSERT_TRUE(reader->WriteValues(HKLM, "Watched\\Key", current));
      ASSERT_TRUE(reader->CreateKey(HKLM, "Source"));
      ASSERT_TRUE(reader->SetText(HKLM, "Source", "State", "copied"));
      const auto look = [&reader] {
        return Seen{reader->KeyExists(HKLM, "Watched\\Key"), reader->GetText(HKLM, "Watched\\Key", "State"),
                    reader->KeyExists(HKLM, "Watched\\Later")};
      };
      // Twice, so the second answers come from what the first read.
      ASSERT_EQ(look(), (Seen{true, "old", false}));
      ASSERT_EQ(look(), (Seen{true, "old", false}));

      // The reader has to notice its own write as well as one committed elsewhere, which it can
      // only learn from the store.
      ASSERT_TRUE(c.write(sameConnection ? *reader : *other));
      // The first look must not use the remembered answers; the second checks that what was
      // remembered after the write is right too.
      EXPECT_EQ(look(), c.after);
      EXPECT_EQ(look(), c.after);
    }
  }
}

// A batch asks the store once; it still sees its own writes at once, and
// once it ends, the next read sees what another connection committed.
TEST(RegistryReadsTest, ABatchSeesItsOwnWritesAndAfterItEveryCommit) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<Registry>(const testing::TestRoot&)> open;
  };
  // The split registry keeps the two roots in separate files, so each kind of store is tried with
  // both roots.
  const Case cases[] = {
      {"one file", [](const testing::TestRoot& r) { return OpenRegistry(r / "registry.db"); }},
      {"split", [](const testing::TestRoot& r) { return OpenSplitRegistry(r / "machine.db", 0600, r / "user.db"); }},
  };
  for (const Case& c : cases) {
    for (const RegRoot root : {HKLM, HKCU}) {
      SCOPED_TRACE(std::string(c.name) + (root == HKLM ? " HKLM" : " HKCU"));
      testing::TestRoot files;
      auto reader = c.open(files);
      auto other = c.open(files);
      ASSERT_TRUE(reader && other);
      ASSERT_TRUE(other->CreateKey(root, "Batch"));
      ASSERT_TRUE(other->SetText(root, "Batch", "State", "old"));
      {
        // In the split registry the user's store opens within the batch.
        const RegistryReadBatch batch(*reader);
        {
          // Batches may be nested: the end of the inner one must leave the outer one working.
          const RegistryReadBatch nested(*reader);
          EXPECT_EQ(reader->GetText(root, "Batch", "State"), "old");
        }
        ASSERT_TRUE(reader->SetText(root, "Batch", "State", "mine"));
        EXPECT_EQ(reader->GetText(root, "Batch", "State"), "mine");
        // Another connection can commit while the reader's batch is open. What the reader sees of
        // it within the batch is left open, but it must not miss it afterwards.
        ASSERT_TRUE(other->SetText(root, "Batch", "State", "theirs"));
        reader->GetText(root, "Batch", "State");  // either answer is right here
      }
      // "theirs" was committed during the previous batch, so the first of these must not go on
      // from what that batch remembered. The later rounds check that the answer stays right while
      // nothing changes.
      for (int tick = 0; tick < 3; ++tick) {  // the next batches, as the poll's next ticks
        const RegistryReadBatch batch(*reader);
        EXPECT_EQ(reader->GetText(root, "Batch", "State"), "theirs") << tick;
      }
      ASSERT_TRUE(other->SetText(root, "Batch", "State", "later"));
      {
        // This commit fell between two batches, when none was open to notice it.
        const RegistryReadBatch batch(*reader);
        EXPECT_EQ(reader->GetText(root, "Batch", "State"), "later");
      }
      EXPECT_EQ(reader->GetText(root, "Batch", "State"), "later");
      ASSERT_TRUE(other->DeleteKeyTree(root, "Batch"));
      // Outside a batch another connection's deletion has to show at once.
      EXPECT_FALSE(reader->KeyExists(root, "Batch"));

      // An end without a beginning leaves reads asking every time.
      reader->EndReadBatch();
      // Had the unmatched end upset the count of open batches, the reader might still answer from
      // memory that the key is gone.
      ASSERT_TRUE(other->CreateKey(root, "Batch"));
      EXPECT_TRUE(reader->KeyExists(root, "Batch"));
    }
  }
}

// The reads of a batch share one read transaction: it is held from the
// batch's first read to its end or to this connection's next write, so
// meanwhile another connection cannot start the log afresh; outside a batch
// no read holds one.
TEST(RegistryReadsTest, ABatchHoldsOneReadTransactionFromItsFirstReadToItsEndOrAWrite) {
  testing::TestRoot root;
  auto reader = OpenRegistry(root / "registry.db");
  auto writer = OpenRegistry(root / "registry.db");
  ASSERT_TRUE(reader && writer);
  ASSERT_TRUE(writer->CreateKey(HKLM, "Batch"));
  sqlite3* raw = nullptr;
  // A plain SQLite connection beside the two registries, used only to find out from outside
  // whether a reader holds the log.
  ASSERT_EQ(sqlite3_open((root / "registry.db").c_str(), &raw), SQLITE_OK);
  const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> other(raw, &sqlite3_close);
  // Read once, so that it knows the file is in WAL mode.
  ASSERT_EQ(sqlite3_exec(other.get(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr), SQLITE_OK);
  // After a commit of another connection, so that a reader reads from the
  // log: starting the log afresh succeeds only while no connection does.
  const auto logRestartable = [&other] {
    // A checkpoint in TRUNCATE mode needs every reader to be off the log. This connection has no
    // busy timeout, so it returns SQLITE_BUSY at once instead of waiting for the batch to end.
    return sqlite3_wal_checkpoint_v2(other.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) == SQLITE_OK;
  };
  const auto commitElsewhere = [&writer](const char* value) { return writer->SetText(HKLM, "Batch", "State", value); };

  ASSERT_TRUE(commitElsewhere("old"));
  EXPECT_EQ(reader->GetText(HKLM, "Batch", "State"), "old");
  EXPECT_TRUE(logRestartable()) << "a read outside a batch";
  {
    const RegistryReadBatch batch(*reader);
    ASSERT_TRUE(commitElsewhere("older"));
    // Creating the batch object takes no transaction yet; only a read does.
    EXPECT_TRUE(logRestartable()) << "a batch before its first read";
    // The check above has just emptied the log. Without a new commit the batch would read from the
    // database file alone and would not hold back the next checkpoint.
    ASSERT_TRUE(commitElsewhere("new"));
    EXPECT_EQ(reader->GetText(HKLM, "Batch", "State"), "new");
    EXPECT_TRUE(reader->KeyExists(HKLM, "Batch"));
    // A value that does not exist is looked up in the same transaction as the reads before it.
    EXPECT_EQ(reader->GetText(HKLM, "Batch", "Other"), std::nullopt);
    EXPECT_FALSE(logRestartable()) << "the batch's reads";
    // The batch's own write ends the shared read transaction, so the log can be restarted although
    // the batch is still open.
    ASSERT_TRUE(reader->SetText(HKLM, "Batch", "Mine", "1"));
    EXPECT_TRUE(logRestartable()) << "the batch's own write";
    ASSERT_TRUE(commitElsewhere("newer"));
    // The next read begins a new transaction. It sees the commit made after the write and holds
    // the log again.
    EXPECT_EQ(reader->GetText(HKLM, "Batch", "State"), "newer");
    EXPECT_FALSE(logRestartable()) << "a read after the write";
  }
  EXPECT_TRUE(logRestartable()) << "after the batch";
}

// This process's inotify instances, as /proc names them.
int InotifyInstances() {
  int count = 0;
  // Iterating opens a descriptor of its own on this folder, but it names a directory and so is not
  // counted.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    // A descriptor may be gone before its link is read. With an error code that gives an empty
    // path, which does not match, instead of an exception.
    std::error_code error;
    if (std::filesystem::read_symlink(entry.path(), error) == "anon_inode:inotify") ++count;
  }
  return count;
}

// Handing an inotify instance back makes the system wait for a grace period
// (milliseconds, at a command's exit): a command reads in one batch and holds
// none; a poll's later batches are watched.
TEST(RegistryReadsTest, OnlyBatchesAfterTheFirstHoldAChangeWatch) {
  testing::TestRoot root;
  auto reader = OpenRegistry(root / "registry.db");
  ASSERT_TRUE(reader && reader->CreateKey(HKLM, "Batch"));
  // Counted after opening, so that any instance held elsewhere in the process cancels out.
  const int before = InotifyInstances();
  {
    const RegistryReadBatch batch(*reader);
    // The batch must really read something, as a batch without reads would say nothing about
    // whether reading sets up a watch.
    reader->KeyExists(HKLM, "Batch");
    EXPECT_EQ(InotifyInstances(), before) << "the first batch";
  }
  for (int tick = 0; tick < 2; ++tick) {
    const RegistryReadBatch batch(*reader);
    EXPECT_TRUE(reader->KeyExists(HKLM, "Batch"));
    // Exactly one more in both rounds: a later batch must not add a second instance to the first.
    EXPECT_EQ(InotifyInstances(), before + 1) << "a later batch";
  }
}

TEST(RegistryOpenTest, GarbageFileIsNotARegistry) {
  testing::TestRoot root;
  const auto file = root / "garbage.db";
  {
    std::ofstream out(file, std::ios::binary);
    // A fixed pattern instead of random bytes, so that each run sees the same file. It begins with
    // 7 and 138, which cannot be taken for the header of an SQLite file.
    for (int i = 0; i < 4096; ++i) out.put(static_cast<char>((i * 131 + 7) & 0xFF));
  }
  EXPECT_EQ(OpenRegistry(file), nullptr);
  EXPECT_EQ(OpenRegistry(root / "missing-folder" / "sub" / "r.db") != nullptr, true);  // parents made
}

TEST(RegistryOpenTest, OtherSqliteDatabaseIsNotARegistry) {
  testing::TestRoot root;
  const auto file = root / "other.db";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // An expectation and not an assertion, so that the connection is closed even if this fails. The
  // file is then a valid database with a foreign table, and must be refused for its content, not
  // its format.
  EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES (1);", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  EXPECT_EQ(OpenRegistry(file), nullptr);
}

TEST(RegistryOpenTest, DamagedPagesFailOperationsWithoutCrashing) {
  testing::TestRoot root;
  const auto file = root / "damaged.db";
  {
    // The scope closes the registry before the file is damaged through a plain stream.
    auto reg = OpenRegistry(file);
    ASSERT_TRUE(reg);
    ASSERT_TRUE(reg->CreateKey(HKLM, "A\\B"));
  }
  {
    std::fstream io(file, std::ios::binary | std::ios::in | std::ios::out);
    // The first 100 bytes are the SQLite file header. Leaving them whole makes the file still look
    // like a database, and the damage starts right after them.
    io.seekp(100);
    for (int i = 0; i < 8000; ++i) io.put(static_cast<char>(0xA5));
  }
  auto reg = OpenRegistry(file);
  // Opening may already refuse the damaged file. If it does not, the operations have to report the
  // failure.
  if (reg) {
    EXPECT_FALSE(reg->CreateKey(HKLM, "X"));
    // Failure must show as nullopt; an empty list would claim that the key is there without
    // children.
    EXPECT_EQ(reg->Subkeys(HKLM, "A"), std::nullopt);
  }
}

TEST(RegistryOpenTest, ReadOnlyDatabaseRefusesWritesCleanly) {
  testing::TestRoot root;
  const auto file = root / "ro.db";
  {
    auto reg = OpenRegistry(file);
    ASSERT_TRUE(reg);
    ASSERT_TRUE(reg->CreateKey(HKLM, "K"));
    ASSERT_TRUE(reg->SetText(HKLM, "K", "v", "before"));
  }
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  // Root ignores file modes, so the check runs as an unprivileged user then.
  const bool asRoot = ::geteuid() == 0;
  if (asRoot) {
    // The unprivileged user has to enter the folder and may need to create files next to the
    // database, so only the file's own mode stands in the way of writing.
    ASSERT_EQ(::chmod(root.path().c_str(), 0777), 0);
    // Only the effective user changes. The real user stays root, which is what allows the switch
    // back below.
    ASSERT_EQ(::seteuid(65534), 0);
  }
  // The results are kept here and asserted after the switch back. A failing ASSERT in between
  // would leave the test, and the rest of the program would run as the other user.
  bool opened = false, wrote = false;
  std::optional<std::string> seen;
  {
    auto reg = OpenRegistry(file);
    opened = reg != nullptr;
    if (reg) {
      seen = reg->GetText(HKLM, "K", "v");
      // The chain goes on only while writes are refused, so wrote is false only if each of the
      // four was tried and failed.
      wrote = reg->SetText(HKLM, "K", "v", "after") || reg->CreateKey(HKLM, "New") || reg->DeleteKeyTree(HKLM, "K") ||
              reg->DeleteValue(HKLM, "K", "v");
    }
  }
  if (asRoot) {
    ASSERT_EQ(::seteuid(0), 0);
  }
  ASSERT_TRUE(opened);
  EXPECT_EQ(seen, "before");
  EXPECT_FALSE(wrote);
  // Made writable again and reopened, to see the stored content itself and not just the return
  // values.
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  auto reg = OpenRegistry(file);
  ASSERT_TRUE(reg);
  EXPECT_EQ(reg->GetText(HKLM, "K", "v"), "before");
  EXPECT_FALSE(reg->KeyExists(HKLM, "New"));
}

TEST_F(RegistryTest, ProtectedSecretLeavesNoClearTextInTheFile) {
  ASSERT_TRUE(reg_);
  const std::string secret = "Correct-Horse-Battery-Staple-42";
  auto blob = DataProtection::ForCurrentUser().Protect(secret);
  ASSERT_TRUE(blob);
  ASSERT_TRUE(reg_->CreateKey(HKLM, "Card"));
  ASSERT_TRUE(reg_->SetValue(HKLM, "Card", RegValue::Binary("WPAPSK", *blob)));
  reg_.reset();  // closes and checkpoints the journal into the file

  std::string bytes;
  // The journal files are searched as well, since clear text could remain in them after the main
  // file is clean of it. A file that is missing adds nothing.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    std::ifstream in(RegistryFile().string() + suffix, std::ios::binary);
    bytes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_NE(bytes.find("WPAPSK"), std::string::npos);  // the file was really read
  EXPECT_EQ(bytes.find(secret), std::string::npos);
  // A part of the secret is looked for too, in case the text was split across places in the file.
  EXPECT_EQ(bytes.find("Horse"), std::string::npos);
}

// Sets or clears an environment variable while it lives.
class EnvSetting {
 public:
  // The old value is copied, since the pointer from getenv may become invalid with the setenv
  // below. No value means that the variable is unset, which differs from setting it to an empty
  // text.
  EnvSetting(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) previous_ = old;
    value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
  }
  // Puts the old value back, or removes the variable if there was none before.
  ~EnvSetting() { previous_ ? ::setenv(name_, previous_->c_str(), 1) : ::unsetenv(name_); }
  // A copy would restore the variable a second time, perhaps over a newer setting.
  EnvSetting(const EnvSetting&) = delete;
  EnvSetting& operator=(const EnvSetting&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object, as a string literal does.
  const char* name_;
  std::optional<std::string> previous_;
};

// Sets the process umask while it lives.
class UmaskSetting {
 public:
  // umask returns the mask it replaces, so one call both sets the new one and saves the old.
  explicit UmaskSetting(mode_t mask) : previous_(::umask(mask)) {}
  ~UmaskSetting() { ::umask(previous_); }
  UmaskSetting(const UmaskSetting&) = delete;
  UmaskSetting& operator=(const UmaskSetting&) = delete;

 private:
  mode_t previous_;
};

// Follows links, and returns nullopt for a missing file instead of failing the test, as the
// journal files need not exist. The file type bits are already removed.
std::optional<mode_t> ModeOf(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return info.st_mode & 07777;
}

TEST(SystemRootFiles, ANewRootAndItsRegistryAreTheOwnersAloneUnderAWideUmask) {
  struct Case {
    const char* name;
    std::optional<std::string> root, data, home;  // TESSALY_ROOT, XDG_DATA_HOME, HOME below the test's folder
    std::string expected;                         // the root, below the test's folder
  };
  // The rows show the precedence: TESSALY_ROOT wins although the other two are set, then
  // XDG_DATA_HOME, then HOME. A slash at the end must lead to the same folder.
  const Case cases[] = {
      {"TESSALY_ROOT", "a/root", "x", "y", "a/root"},
      {"TESSALY_ROOT ending in a slash", "b/root/", "x", "y", "b/root"},
      {"XDG_DATA_HOME", std::nullopt, "c/data", "y", "c/data/tessaly"},
      {"HOME", std::nullopt, std::nullopt, "d/home", "d/home/.local/share/tessaly"},
  };
  testing::TestRoot scratch;
  // Under mask 022 default modes would give 0755 for folders and 0644 for files, so the narrower
  // modes expected below must be asked for by the code itself.
  const UmaskSetting wide(022);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto below = [&](const std::optional<std::string>& relative) -> std::optional<std::string> {
      if (!relative) return std::nullopt;
      return (scratch.path() / *relative).string();
    };
    // The settings last for one round. The registry is declared after them and is therefore closed
    // before the environment is restored.
    const EnvSetting root("TESSALY_ROOT", below(c.root));
    const EnvSetting data("XDG_DATA_HOME", below(c.data));
    const EnvSetting home("HOME", below(c.home));
    const std::filesystem::path expected = scratch.path() / c.expected;
    auto registry = OpenSystemRegistry();
    ASSERT_TRUE(registry);
    ASSERT_TRUE(registry->CreateKey(RegRoot::CurrentUser, "Software\\Tessaly"));
    // A real write, made while the registry stays open, gives the journal files a reason to exist
    // when their modes are checked.
    ASSERT_TRUE(registry->SetText(RegRoot::CurrentUser, "Software\\Tessaly", "SSID", "Home"));
    EXPECT_EQ(ModeOf(expected), 0700u);
    EXPECT_EQ(ModeOf(expected / "registry.db"), 0600u);
    for (const char* companion : {"registry.db-wal", "registry.db-shm"}) {
      // A companion that does not exist is passed over; one that does must be as closed as the
      // database.
      if (const auto mode = ModeOf(expected / companion)) {
        EXPECT_EQ(*mode, 0600u) << companion;
      }
    }
  }
}

TEST(SystemRootFiles, AnExistingRootKeepsItsMode) {
  testing::TestRoot root;
  ASSERT_EQ(::chmod(root.path().c_str(), 0750), 0);
  ASSERT_TRUE(OpenSystemRegistry());
  // Only a newly made root gets 0700. A folder that is already there keeps the mode its owner
  // chose, here with reading and entering allowed to the group.
  EXPECT_EQ(ModeOf(root.path()), 0750u);
}

}  // namespace
}  // namespace tessaly::platform
