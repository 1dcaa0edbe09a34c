// How tessalyctl keeps stored profiles and their secrets whole when the
// protection key is damaged, lost or shared, and when two adds race: whole
// processes against tessaly-simcard, read back through the registry, the key
// file, the commands' output and the card's set trace.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "driver/adapter_discovery.h"
#include "platform/data_protection.h"
#include "platform/device_tree.h"
#include "platform/registry.h"
#include "platform/system_root.h"
#include "profiles/profile_fields.h"
#include "profiles/profile_store.h"
#include "support/process.h"
#include "support/sim_card_fixture.h"
#include "support/sim_programs.h"

namespace tessaly {
namespace {

using testing::Contains;
using testing::RunResult;
using testing::RunSimcardCtl;
using testing::RunTessalyctl;
using testing::SimcardTrace;

// Reads in binary so comparisons see the exact bytes. A file that cannot be opened yields an empty
// string, so a missing key file shows up as a failed comparison rather than an exception.
std::string FileText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class StoreFaults : public testing::SimCardFixture {
 protected:
  // Builds a new store on each call over the fixture's registry, so a check reads what the command
  // processes wrote and not something an earlier store object held.
  profiles::ProfileStore Store() { return profiles::ProfileStore(*registry_, protection_, adapterKey_); }

  // Counts the raw registry values under the profile's key without revealing any, so it also works
  // when the key file is unusable. A key with no readable values counts as 0. The path is
  // dereferenced directly, so the name must be one the store can map to a key.
  std::size_t StoredValueCount(const std::string& name) {
    const auto values = registry_->Values(platform::RegRoot::LocalMachine, *Store().ProfileKeyPath(name));
    return values ? values->size() : 0;
  }

  // Takes the arguments by value because the command words are inserted in front of them; office_
  // and the test parameters stay reusable. The first argument must be the profile name.
  RunResult Add(std::vector<std::string> args) {
    args.insert(args.begin(), {"profile", "add"});
    return RunTessalyctl(args);
  }

  // Lets the test process reveal what the commands protected in theirs, which works only while
  // both use the same key file.
  platform::DataProtection protection_ = platform::DataProtection::ForCurrentUser();
  const std::vector<std::string> office_ = {"N2",           "--ssid", "OfficeWPA2", "--auth",        "wpa2-psk",
                                            "--encryption", "aes",    "--psk",      "tessaly-office"};
};

TEST_F(StoreFaults, AddThatCannotProtectItsSecretsStoresNothingAndKeepsTheKeyFile) {
  const auto keyFile = platform::ProtectKeyFile();
  // The temporary stream is closed at the end of this statement, so the bytes are in the file
  // before the command starts.
  std::ofstream(keyFile) << "garbage\n";

  const RunResult refused = Add(office_);
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_TRUE(Contains(refused.err, "could not store the profile 'N2'")) << refused.err;
  EXPECT_TRUE(Contains(refused.err, keyFile.string() + " is not a valid key")) << refused.err;
  EXPECT_EQ(RunTessalyctl({"profile", "list"}).out, "");
  EXPECT_EQ(FileText(keyFile), "garbage\n");  // the key of earlier secrets is never replaced

  std::filesystem::remove(keyFile);
  const RunResult added = Add(office_);
  ASSERT_EQ(added.exitCode, 0) << added.err;  // the name was left free
  // The count shows that no value is missing, and the load below shows that the secret can be
  // revealed with the key this add created.
  EXPECT_EQ(StoredValueCount("N2"), profiles::kProfileValueCount);
  profiles::StationProfile stored;
  ASSERT_TRUE(Store().LoadProfile("N2", stored));
  EXPECT_EQ(stored.wpaPsk, "tessaly-office");
}

struct LostKeyCase {
  const char* label;
  // The first element is the profile name, which the test takes with front() for its later
  // commands and messages.
  std::vector<std::string> add;
};

class StoreFaultsLostKey : public StoreFaults, public ::testing::WithParamInterface<LostKeyCase> {};

// With the key gone, neither activate nor apply sends the stored
// configuration without its secrets; the next add says what its new key
// orphans; a key file others can read is made private.
TEST_P(StoreFaultsLostKey, StoredSecretsThatCannotBeRevealedAreNotSentAndTheLossIsTold) {
  const std::string name = GetParam().add.front();
  ASSERT_EQ(Add(GetParam().add).exitCode, 0);
  // Activation makes this profile the configuration in force, so apply has something to send later
  // and a second set of protected values exists beside the profile's own.
  ASSERT_EQ(RunTessalyctl({"profile", "activate", name}).exitCode, 0);
  const auto keyFile = platform::ProtectKeyFile();
  std::filesystem::remove(keyFile);
  // Must follow the activation, whose own sets would otherwise fill the trace that is expected to
  // be empty below.
  ASSERT_EQ(RunSimcardCtl({"clear-trace"}).exitCode, 0);

  // The two commands start from different copies of the secrets: activate from the named profile,
  // apply from the configuration in force. Both must refuse.
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"profile", "activate", name}, std::vector<std::string>{"apply"}}) {
    const RunResult r = RunTessalyctl(command);
    EXPECT_EQ(r.exitCode, 1) << command[0];
    EXPECT_TRUE(Contains(r.err, "profile '" + name + "'")) << r.err;
    EXPECT_TRUE(Contains(r.err, "cannot be revealed with the current protection key")) << r.err;
    EXPECT_TRUE(Contains(r.err, keyFile.string() + " is missing")) << r.err;
    EXPECT_FALSE(Contains(r.out, "activated") || Contains(r.out, "authentication")) << r.out;
  }
  // An empty trace proves the refusal came before the first set, so the card was not left with
  // half a configuration.
  EXPECT_EQ(SimcardTrace(), std::vector<std::string>{});

  // 8 secrets in the profile and 8 in the configuration in force.
  const RunResult next = Add({"Open", "--ssid", "Lobby"});
  EXPECT_EQ(next.exitCode, 0) << next.err;
  // The total is 8 + 8 = 16 in both cases, although each case supplies a single secret: unused
  // secret values are counted too, while those of the profile being added are not.
  EXPECT_TRUE(Contains(next.err,
                       "a new protection key was created while 16 protected values exist; they can no longer be "
                       "revealed"))
      << next.err;
  EXPECT_EQ(Add({"Open2", "--ssid", "Lobby"}).err, "");  // told once, with the key's making

  // Mode 0644 lets group and others read the key. The command is expected to repair that and still
  // succeed, with the warning on the error stream.
  ASSERT_EQ(::chmod(keyFile.c_str(), 0644), 0);
  const RunResult shown = RunTessalyctl({"profile", "show", "Open"});
  EXPECT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_TRUE(Contains(shown.err, "warning: the protection key " + keyFile.string() + " was open to other users"))
      << shown.err;
  EXPECT_TRUE(Contains(shown.err, "its mode is now 0600\n")) << shown.err;
  struct stat info {};
  ASSERT_EQ(::stat(keyFile.c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also carries, leaving the permissions alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// The labels become part of the test names, so they must be unique and free of spaces and
// punctuation. The ten hex digits of the WEP key are 5 bytes, the 40-bit key size.
INSTANTIATE_TEST_SUITE_P(
    Profiles, StoreFaultsLostKey,
    ::testing::Values(LostKeyCase{"Wep",
                                  {"Wep", "--ssid", "Wep64", "--encryption", "wep", "--wep-key", "1:hex:0123456789"}},
                      LostKeyCase{"Wpa2Psk",
                                  {"Office", "--ssid", "OfficeWPA2", "--auth", "wpa2-psk", "--encryption", "aes",
                                   "--psk", "tessaly-office"}}),
    [](const ::testing::TestParamInfo<LostKeyCase>& info) { return std::string(info.param.label); });

struct EditCase {
  const char* label;
  std::vector<std::string> add;
  // The refused edit must mention this name in its error output.
  std::string secret;  // a value name the profile uses
};

class StoreFaultsEdit : public StoreFaults, public ::testing::WithParamInterface<EditCase> {};

// With the key missing or another machine's, an edit would keep nothing of
// the secrets it cannot reveal: it is refused at once, naming them, and
// makes no key; the right key brings every secret back.
TEST_P(StoreFaultsEdit, EditRefusesNamingTheSecretsItCannotRevealAndKeepsThem) {
  const std::string name = GetParam().add.front();
  const RunResult added = Add(GetParam().add);
  ASSERT_EQ(added.exitCode, 0) << added.err;
  profiles::StationProfile before;
  ASSERT_TRUE(Store().LoadProfile(name, before));
  const auto keyFile = platform::ProtectKeyFile();
  // The right key is set aside in the same directory, so the rename stays within one file system
  // and can be undone at the end.
  const auto rightKey = keyFile.parent_path() / "right.key";
  std::filesystem::rename(keyFile, rightKey);

  // The order matters: the missing round checks that no key file appears, and the second round
  // needs that empty place to create a different key.
  for (const char* keyKind : {"missing", "another machine's"}) {
    const bool other = std::string(keyKind) != "missing";
    if (other) {
      // Called for its side effect: protecting any text with no key file present creates a new key
      // there. The result itself is not needed.
      ASSERT_TRUE(platform::DataProtection(keyFile).Protect("x"));
    }
    const std::string otherKey = other ? FileText(keyFile) : std::string();
    const RunResult r = RunTessalyctl({"profile", "edit", name, "--power", "psm"});
    EXPECT_EQ(r.exitCode, 1) << keyKind;
    EXPECT_EQ(r.out, "") << keyKind;
    EXPECT_TRUE(Contains(r.err, "tessalyctl profile edit: the stored values ")) << r.err;
    EXPECT_TRUE(Contains(r.err, GetParam().secret)) << r.err;
    EXPECT_TRUE(Contains(r.err, "of profile '" + name + "' cannot be revealed with the current protection key"))
        << r.err;
    EXPECT_TRUE(Contains(r.err, "nothing was stored")) << r.err;
    // An edit that took the unrevealed secret for an empty one could fail on this field check
    // instead, which would hide the real cause from the user.
    EXPECT_FALSE(Contains(r.err, "Invalid WPA Pre-Shared key")) << r.err;
    if (other) {
      EXPECT_EQ(FileText(keyFile), otherKey) << "the key stays as it is";
    } else {
      EXPECT_TRUE(Contains(r.err, keyFile.string() + " is missing")) << r.err;
      EXPECT_FALSE(std::filesystem::exists(keyFile)) << "no new key is made";
    }
  }

  std::filesystem::remove(keyFile);
  std::filesystem::rename(rightKey, keyFile);
  profiles::StationProfile after;
  ASSERT_TRUE(Store().LoadProfile(name, after));
  // The refused edits left the stored values untouched, so putting the right key back is enough to
  // recover them.
  EXPECT_EQ(after, before) << "every secret and setting as it was";
  const RunResult edited = RunTessalyctl({"profile", "edit", name, "--power", "psm"});
  ASSERT_EQ(edited.exitCode, 0) << edited.err;
  ASSERT_TRUE(Store().LoadProfile(name, after));
  EXPECT_EQ(after.psMode, 1u);
  // Undoing the one edited field lets the whole profile be compared, so any other setting or
  // secret the edit disturbed would show.
  after.psMode = before.psMode;
  EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, StoreFaultsEdit,
    ::testing::Values(
        EditCase{"Wep", {"Cafe", "--ssid", "Wep64", "--encryption", "wep", "--wep-key", "1:hex:0123456789"}, "WEPKey1"},
        EditCase{
            "Wpa2Psk",
            {"Office", "--ssid", "OfficeWPA2", "--auth", "wpa2-psk", "--encryption", "aes", "--psk", "tessaly-office"},
            "WPAPSK"},
        EditCase{"Peap",
                 {"Corp", "--ssid", "CorpNet", "--auth", "wpa2", "--identity", "alice", "--tunnel-identity", "alice",
                  "--tunnel-password", "wonderland"},
                 "TunnelPassword"}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.label); });

// Two processes add one name (every other round in another letter case) at
// the same moment: one is stored, whole, and the other is told it is taken.
TEST_F(StoreFaults, ConcurrentAddsOfOneNameStoreExactlyOneWholeProfile) {
  // The outcome depends on timing, so the race is repeated. Each round uses a new number, which
  // keeps the rounds independent and makes the final profile count equal to kRounds.
  constexpr int kRounds = 20;
  for (int round = 0; round < kRounds; ++round) {
    const std::string name = "p" + std::to_string(round);
    // Round 2 adds "p2" twice, round 3 adds "p3" and "P3". Later checks use the lower-case name
    // whichever won, so they also rely on lookups ignoring letter case.
    const std::string otherName = (round % 2 == 1 ? "P" : "p") + std::to_string(round);
    RunResult first;
    RunResult second;
    // Each thread writes its own result, and neither is read until both threads are joined.
    std::thread a([&] { first = Add({name, "--ssid", "Lobby"}); });
    std::thread b([&] {
      second = Add(
          {otherName, "--ssid", "OfficeWPA2", "--auth", "wpa2-psk", "--encryption", "aes", "--psk", "tessaly-office"});
    });
    a.join();
    b.join();
    // The sum is 2 if both adds were accepted and 0 if both were refused; either one fails the
    // test.
    ASSERT_EQ((first.exitCode == 0) + (second.exitCode == 0), 1) << first.err << second.err;
    const RunResult& loser = first.exitCode == 0 ? second : first;
    EXPECT_EQ(loser.exitCode, 1);
    EXPECT_TRUE(Contains(loser.err, "Duplicate profile name")) << loser.err;

    EXPECT_EQ(StoredValueCount(name), profiles::kProfileValueCount) << name;
    profiles::StationProfile stored;
    ASSERT_TRUE(Store().LoadProfile(name, stored));
    // The two adds differ in SSID and secret, so a mixture such as "Lobby" with the other's
    // passphrase is caught here or on the next line.
    EXPECT_EQ(stored.ssid, first.exitCode == 0 ? "Lobby" : "OfficeWPA2") << name;
    EXPECT_EQ(stored.wpaPsk, second.exitCode == 0 ? "tessaly-office" : "") << name;
  }
  // After 20 rounds there must be 20 profiles; more would mean a loser had left an entry behind.
  EXPECT_EQ(Store().ListProfiles().size(), static_cast<std::size_t>(kRounds));
}

}  // namespace
}  // namespace tessaly
