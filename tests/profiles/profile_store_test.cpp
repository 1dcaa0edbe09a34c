/*
 * Exercises the storing of wireless profiles as registry keys that belong to one adapter, with the
 * registry kept in an SQLite file. A save turns a StationProfile into named values, with the
 * secrets protected by a key file, and reports in its outcome why it stored nothing. A load
 * decodes the values again, and most values it cannot read leave the caller's field as it was. The
 * tests often write to the registry, the database or the key file behind the store's back to
 * produce states that a save would not leave. Removing or damaging the key affects every protected
 * value stored until then.
 */
#include "profiles/profile_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <latch>
#include <set>
#include <thread>
#include <tuple>

#include "platform/system_root.h"
#include "support/test_root.h"

namespace tessaly::profiles {
namespace {

using platform::RegRoot;
using platform::RegType;
using platform::RegValue;

constexpr auto HKLM = RegRoot::LocalMachine;
constexpr const char* kAdapter =
    "SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\0007";

class ProfileStoreTest : public ::testing::Test {
 protected:
  // A failed assertion in SetUp keeps the test body from running, so the tests need not check the
  // registry or the adapter key again.
  void SetUp() override {
    ASSERT_TRUE(reg_);
    ASSERT_TRUE(reg_->CreateKey(HKLM, kAdapter));
  }

  // A profile key holding exactly the given text values.
  void StoreTexts(const std::string& name, const std::vector<std::pair<std::string, std::string>>& texts) {
    // Writes clear text straight into the registry, past the store's encoding and protection, to
    // imitate data a save would not produce. On a key that already exists, values of other names
    // stay, which lets a test add to a saved profile.
    const std::string path = *store_.ProfileKeyPath(name);
    ASSERT_TRUE(reg_->CreateKey(HKLM, path));
    for (const auto& [valueName, text] : texts) ASSERT_TRUE(reg_->SetText(HKLM, path, valueName, text));
  }

  // Each way to fail returns its own marker, so a failed comparison tells whether the value was
  // absent, stored in the clear or protected by something this key cannot open.
  std::string Revealed(const std::string& path, const std::string& name) {
    auto value = reg_->GetValue(HKLM, path, name);
    if (!value) return "<absent>";
    if (value->type != RegType::Binary) return "<not protected>";
    return protection_.Reveal(value->data).value_or("<unrevealable>");
  }

  // Every value of a key as (name, type, bytes).
  std::vector<std::tuple<std::string, RegType, std::vector<std::uint8_t>>> Rows(const std::string& path) {
    std::vector<std::tuple<std::string, RegType, std::vector<std::uint8_t>>> rows;
    // Includes the raw bytes, so two calls compare equal only if neither a value nor its protected
    // form was touched. No key is needed for that. A key that cannot be read gives an empty list.
    for (const RegValue& v : reg_->Values(HKLM, path).value_or(std::vector<RegValue>{}))
      rows.emplace_back(v.name, v.type, v.data);
    return rows;
  }

  // Must stay the first member: it is then set up before the registry and the protection are
  // opened, and torn down after them.
  testing::TestRoot root_;
  std::unique_ptr<platform::Registry> reg_ = platform::OpenSystemRegistry();
  platform::DataProtection protection_ = platform::DataProtection::ForCurrentUser();
  // Built from reg_ and protection_, so it has to be declared after both.
  ProfileStore store_{*reg_, protection_, kAdapter};
};

// Holds values away from those of a new profile, so that a field lost on the way shows up as a
// difference. Both threshold switches are on, because a threshold is stored as given only with its
// switch.
StationProfile FullProfile() {
  StationProfile p;
  p.name = "Office";
  p.ssid = "corp-net";
  p.channel = 11;
  p.networkType = 0;
  p.preambleType = 0;
  p.acPowerCam = 1;
  p.psMode = 2;
  p.txPower = 3;
  p.useRts = 1;
  p.rtsThreshold = 1500;
  p.useFrag = 1;
  p.fragThreshold = 1024;
  p.authenType = 1;
  p.encryption = 0;
  p.leapEnabled = 1;
  p.leapUserName = "leapuser";
  p.leapPassword = "leap pass";
  p.wpaPsk = "a passphrase of some length";
  p.wepKeyUse = 3;
  p.wepKeyType = {0, 1, 0, 1};
  // Each key fits its type in wepKeyType: 10 and 26 hex digits for type 0, 5 and 13 characters for
  // type 1. An ASCII key of another length would come back empty from a load.
  p.wepKey = {"0123456789", "Hello", "0123456789abcdef0123456789", "Thirteen char"};
  p.use8021x = 1;
  p.authenProtocol = 2;
  p.tunnelProtocol = 1;
  p.identity = "user@corp";
  p.password = "pw1";
  p.tunnelIdentity = "inner";
  p.tunnelPassword = "pw2";
  p.sessionResumption = 4;
  p.passwordMode = 0;
  p.useClientCert = 1;
  p.useServerCert = 1;
  // The lengths equal the number of bytes that follow. A load reduces a length that is too large
  // to the bytes present, so a mismatch would not survive the round trip.
  p.clientCertLen = 20;
  // Gives 0, 13, 26 and so on up to 247, which still fits a byte, so the cast loses nothing.
  for (std::uint8_t i = 0; i < 20; ++i) p.clientCertData.push_back(static_cast<std::uint8_t>(i * 13));
  p.serverCertLen = 3;
  p.serverCertData = {0x0A, 0xFF, 0x00};
  p.serverName = "radius.corp";
  p.nameRule = 1;
  p.intermediateCert = 1;
  return p;
}

// A list reads every setting but no secret: the secrets keep the values the
// caller started with, even where the key could reveal them.
TEST_F(ProfileStoreTest, LoadingWithoutSecretsFillsEverythingButTheSecrets) {
  const StationProfile saved = FullProfile();
  ASSERT_TRUE(store_.SaveProfile(saved));
  StationProfile initial;
  initial.wpaPsk = "kept psk";
  initial.password = "kept password";
  StationProfile loaded = initial;
  // The profile was saved as "Office": keys are found in any letter case.
  ASSERT_TRUE(store_.LoadProfileWithoutSecrets("OFFICE", loaded));

  StationProfile expected = saved;
  // The name is that of the key and not a value in it, so a load leaves the caller's name alone.
  expected.name = initial.name;
  expected.leapPassword = initial.leapPassword;
  expected.wpaPsk = initial.wpaPsk;
  // Four of the eight secrets are in this one array, so these five assignments cover them all.
  expected.wepKey = initial.wepKey;
  expected.password = initial.password;
  expected.tunnelPassword = initial.tunnelPassword;
  EXPECT_EQ(loaded, expected);
  EXPECT_FALSE(store_.LoadProfileWithoutSecrets("Nobody", loaded));
}

TEST_F(ProfileStoreTest, FullProfileRoundTripsInStoredOrderAndForm) {
  const StationProfile saved = FullProfile();
  ASSERT_TRUE(store_.SaveProfile(saved));
  StationProfile loaded;
  ASSERT_TRUE(store_.LoadProfile("OFFICE", loaded));
  // Set by hand because a load does not fill in the name. Without this the comparison of whole
  // profiles would fail.
  loaded.name = saved.name;
  EXPECT_EQ(loaded, saved);

  const std::string path = *store_.ProfileKeyPath("Office");
  auto values = reg_->Values(HKLM, path);
  ASSERT_TRUE(values);
  const std::vector<std::string> order = {
      "SSID",          "Channel",         "NetworkType",    "PreambleType",      "ACPowerCam",     "PSMode",
      "TXPower",       "UseRts",          "RtsThresh",      "UseFrag",           "FragThresh",     "AuthenType",
      "Encryption",    "LeapEnabled",     "LeapUserName",   "LeapPassword",      "WPAPSK",         "WEPKeyUse",
      "WEPKey1Type",   "WEPKey2Type",     "WEPKey3Type",    "WEPKey4Type",       "WEPKey1",        "WEPKey2",
      "WEPKey3",       "WEPKey4",         "Use8021X",       "AuthenProtocol",    "TunnelProtocol", "ID",
      "Password",      "TunnelID",        "TunnelPassword", "SessionResumption", "PasswordMode",   "UseClientCert",
      "UseServerCert", "ClientCertLen",   "ClientCertData", "ServerCertLen",     "ServerCertData", "ServerName",
      "NameRule",      "IntermediateCert"};
  ASSERT_EQ(values->size(), order.size());
  const std::set<std::string> secrets = {"LeapPassword", "WPAPSK",  "WEPKey1",  "WEPKey2",
                                         "WEPKey3",      "WEPKey4", "Password", "TunnelPassword"};
  // Position, name and type are checked together: the eight secrets must be Binary and everything
  // else Sz, numbers and certificate bytes included.
  for (std::size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ((*values)[i].name, order[i]);
    EXPECT_EQ((*values)[i].type, secrets.count(order[i]) ? RegType::Binary : RegType::Sz) << order[i];
  }
  EXPECT_EQ(reg_->GetText(HKLM, path, "PSMode"), "2");
  EXPECT_EQ(reg_->GetText(HKLM, path, "ServerCertData"), "0aff00");
  // The first three bytes are 0, 13 and 26, each written as two lowercase digits: 00, 0d, 1a.
  EXPECT_EQ(reg_->GetText(HKLM, path, "ClientCertData")->substr(0, 6), "000d1a");
}

TEST_F(ProfileStoreTest, ThresholdsCountOnlyWithTheirSwitchAndAreClamped) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> stored;
    std::uint32_t useRts, rts, useFrag, frag;
  };
  // With its switch off or absent a threshold reads as its maximum, 2347 or 2346, whatever is
  // stored. With the switch on it is clamped: 5000 gives 2347, 100 gives 256 for fragmentation,
  // and 99999999999, too large for 32 bits, gives 2346 and not a wrapped number. Text that is no
  // number also ends at the maximum.
  const Case cases[] = {
      {{{"RtsThresh", "100"}, {"FragThresh", "500"}}, 0, 2347, 0, 2346},  // switches absent
      {{{"UseRts", "1"}, {"RtsThresh", "5000"}}, 1, 2347, 0, 2346},
      {{{"UseRts", "1"}, {"RtsThresh", "0"}}, 1, 0, 0, 2346},
      {{{"UseRts", "0"}, {"RtsThresh", "100"}}, 0, 2347, 0, 2346},
      {{{"UseFrag", "1"}, {"FragThresh", "100"}}, 0, 2347, 1, 256},
      {{{"UseFrag", "1"}, {"FragThresh", "99999999999"}}, 0, 2347, 1, 2346},
      {{{"UseFrag", "1"}, {"FragThresh", "junk"}}, 0, 2347, 1, 2346},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets a key of its own, because StoreTexts would leave the values of the case
    // before in place.
    const std::string name = "T" + std::to_string(n++);
    StoreTexts(name, c.stored);
    StationProfile p;
    p.useRts = 1;  // the caller's initial values do not survive for thresholds
    p.rtsThreshold = 777;
    p.useFrag = 1;
    p.fragThreshold = 777;
    ASSERT_TRUE(store_.LoadProfile(name, p));
    EXPECT_EQ(p.useRts, c.useRts) << name;
    EXPECT_EQ(p.rtsThreshold, c.rts) << name;
    EXPECT_EQ(p.useFrag, c.useFrag) << name;
    EXPECT_EQ(p.fragThreshold, c.frag) << name;
  }
}

TEST_F(ProfileStoreTest, SwitchedOffThresholdsAreWrittenAsTheirRestValues) {
  StationProfile p = FullProfile();
  p.useRts = 0;
  p.useFrag = 0;
  ASSERT_TRUE(store_.SaveProfile(p));
  const std::string path = *store_.ProfileKeyPath("Office");
  // The profile holds 1500 and 1024, and both are dropped in favour of 2347 and 0. The 0 does not
  // reach a caller as a threshold: with the switch off a load gives 2346.
  EXPECT_EQ(reg_->GetText(HKLM, path, "RtsThresh"), "2347");
  EXPECT_EQ(reg_->GetText(HKLM, path, "FragThresh"), "0");
}

TEST_F(ProfileStoreTest, AsciiWepKeysAreStoredAsLowercaseHexAndLoadBack) {
  StationProfile p;
  p.name = "Wep";
  p.wepKeyType = {1, 0, 1, 1};
  p.wepKey = {"AbC12", "ABCDEF0123", "", "z"};
  ASSERT_TRUE(store_.SaveProfile(p));
  const std::string path = *store_.ProfileKeyPath("Wep");
  // The character codes, two digits each: A is 41, b is 62, C is 43, 1 is 31 and 2 is 32.
  EXPECT_EQ(Revealed(path, "WEPKey1"), "4162433132");
  EXPECT_EQ(Revealed(path, "WEPKey2"), "ABCDEF0123");  // hex keys are kept as entered
  EXPECT_EQ(Revealed(path, "WEPKey3"), "");

  StationProfile loaded;
  ASSERT_TRUE(store_.LoadProfile("Wep", loaded));
  EXPECT_EQ(loaded.wepKey[0], "AbC12");
  EXPECT_EQ(loaded.wepKey[1], "ABCDEF0123");
  EXPECT_EQ(loaded.wepKey[2], "");
  EXPECT_EQ(loaded.wepKey[3], "");  // one character is stored as 2 digits: no ASCII form

  // A type-1 key stored with 12 digits has no ASCII form either.
  ASSERT_TRUE(reg_->SetValue(HKLM, path, RegValue::Binary("WEPKey1", *protection_.Protect("414243444546"))));
  // The marker separates two outcomes: a key that was read but has no ASCII form empties the
  // field, where a value that cannot be read would leave "previous" standing.
  loaded.wepKey[0] = "previous";
  ASSERT_TRUE(store_.LoadProfile("Wep", loaded));
  EXPECT_EQ(loaded.wepKey[0], "");
}

// Stored hex text with a character outside 0-9, a-f, A-F is not read as
// some other key or thumbprint.
TEST_F(ProfileStoreTest, StoredTextThatIsNotHexGivesNoAsciiKeyAndNoThumbprint) {
  StationProfile p;
  p.name = "Odd";
  p.wepKeyType = {1, 0, 0, 0};
  ASSERT_TRUE(store_.SaveProfile(p));
  const std::string path = *store_.ProfileKeyPath("Odd");
  // The text has the 10 digits of a 5-character key, so its length is right and only the x in
  // ninth place can rule it out.
  ASSERT_TRUE(reg_->SetValue(HKLM, path, RegValue::Binary("WEPKey1", *protection_.Protect("41424344x5"))));
  // Three pairs match the stored length of 3, but the middle pair is "0x". The whole thumbprint is
  // dropped and its length becomes 0, so the good first byte is not kept as a shorter one.
  StoreTexts("Odd", {{"ClientCertLen", "3"}, {"ClientCertData", "0a0x0c"}});

  StationProfile loaded;
  loaded.wepKey[0] = "previous";
  ASSERT_TRUE(store_.LoadProfile("Odd", loaded));
  EXPECT_EQ(loaded.wepKey[0], "");
  EXPECT_EQ(loaded.clientCertLen, 0u);
  EXPECT_TRUE(loaded.clientCertData.empty());
}

TEST_F(ProfileStoreTest, ProfileExistsIgnoresCaseAfterLongNames) {
  // Unavailable means that there is no key to look in, Absent that the key is there without this
  // name. Callers can tell the two apart.
  EXPECT_EQ(store_.ProfileExists("Home"), ProfilePresence::Unavailable);  // no profiles key yet
  // Stored ahead of the name that is looked for, so the search has to get past long names before
  // it reaches a shorter one.
  const std::string longNames[] = {"AAAAAAAAAAAAAAAA", std::string(32, 'B'), "Cccccccccccccccccccccccccccccc31"};
  for (const std::string& name : longNames) StoreTexts(name, {{"SSID", "x"}});
  StoreTexts("My Home Network", {{"SSID", "home"}});

  EXPECT_EQ(store_.ProfileExists("my home NETWORK"), ProfilePresence::Exists);
  EXPECT_EQ(store_.ProfileExists(std::string(32, 'b')), ProfilePresence::Exists);
  // 31 characters are a prefix of the stored 32, and "My Home" below is one of "My Home Network".
  // Neither may count as a match.
  EXPECT_EQ(store_.ProfileExists(std::string(31, 'b')), ProfilePresence::Absent);  // compared in full
  EXPECT_EQ(store_.ProfileExists("My Home"), ProfilePresence::Absent);

  // Saving under another case overwrites the same profile.
  StationProfile p;
  p.name = "MY HOME NETWORK";
  p.ssid = "changed";
  ASSERT_TRUE(store_.SaveProfile(p));
  // Three long names and one home network: the save in capitals did not add a fifth key.
  EXPECT_EQ(store_.ListProfiles().size(), 4u);
  EXPECT_EQ(reg_->GetText(HKLM, *store_.ProfileKeyPath("My Home Network"), "SSID"), "changed");
}

TEST_F(ProfileStoreTest, ClearTextSecretFromOlderInstallIsReadThenStoredProtected) {
  StoreTexts("Old", {{"WPAPSK", "legacy passphrase"}, {"AuthenType", "4"}});
  StationProfile p;
  ASSERT_TRUE(store_.LoadProfile("Old", p));
  EXPECT_EQ(p.wpaPsk, "legacy passphrase");
  EXPECT_EQ(p.authenType, 4u);

  p.name = "Old";
  ASSERT_TRUE(store_.SaveProfile(p));
  // Revealed would return "<not protected>" if the save had left the value as text, so this checks
  // the new form as well as the content.
  EXPECT_EQ(Revealed(*store_.ProfileKeyPath("Old"), "WPAPSK"), "legacy passphrase");
}

// LEAP credentials fill the driver's 256-byte fields and a server name may be
// as long: such texts come back from a save, where other texts stop at 127.
TEST_F(ProfileStoreTest, LongLeapTextsAndServerNamesSurviveASaveAndALoad) {
  StationProfile p = FullProfile();
  p.leapUserName = std::string(256, 'u');
  p.leapPassword = std::string(256, 'p');
  p.serverName = std::string(200, 'n');
  ASSERT_TRUE(store_.SaveProfile(p));
  StationProfile loaded;
  ASSERT_TRUE(store_.LoadProfile(p.name, loaded));
  EXPECT_EQ(loaded.leapUserName, p.leapUserName);
  EXPECT_EQ(loaded.leapPassword, p.leapPassword);
  EXPECT_EQ(loaded.serverName, p.serverName);

  // Both texts are one character over their limits of 256 and 127. They are not cut to fit: the
  // load skips them and keeps what the caller had.
  StoreTexts("Long", {{"LeapUserName", std::string(257, 'u')}, {"ID", std::string(128, 'i')}});
  StationProfile untouched;
  untouched.leapUserName = "keep";
  untouched.identity = "keep";
  ASSERT_TRUE(store_.LoadProfile("Long", untouched));
  EXPECT_EQ(untouched.leapUserName, "keep");
  EXPECT_EQ(untouched.identity, "keep");
}

TEST_F(ProfileStoreTest, UnreadableValuesLeaveTheirFieldsAlone) {
  const std::string path = *store_.ProfileKeyPath("Odd");
  // The SSID is one character too long, the server name has 127 and is read. "abc" holds no number
  // for the channel.
  StoreTexts("Odd", {{"SSID", std::string(128, 's')}, {"ServerName", std::string(127, 'n')}, {"Channel", "abc"}});
  ASSERT_TRUE(reg_->SetValue(HKLM, path, RegValue::Binary("WPAPSK", {'T', 'P', 'S', '1', 1, 2, 3})));
  // This value can be revealed without trouble. It is the revealed text that is too long at 128
  // characters, so the limit applies after revealing too.
  ASSERT_TRUE(reg_->SetValue(HKLM, path, RegValue::Binary("Password", *protection_.Protect(std::string(128, 'p')))));
  ASSERT_TRUE(reg_->SetDword(HKLM, path, "NetworkType", 0));  // not text
  StoreTexts("Odd", {{"ClientCertLen", "40"}, {"ClientCertData", "0a0b0c"}});

  StationProfile p;
  p.ssid = "initial";
  p.wpaPsk = "initial";
  p.password = "initial";
  ASSERT_TRUE(store_.LoadProfile("Odd", p));
  EXPECT_EQ(p.ssid, "initial");
  EXPECT_EQ(p.serverName, std::string(127, 'n'));
  // The test sets neither channel nor networkType, so 1 is the default of each, kept in spite of
  // the stored "abc" and the number 0 that is not text.
  EXPECT_EQ(p.channel, 1u);
  EXPECT_EQ(p.networkType, 1u);
  EXPECT_EQ(p.wpaPsk, "initial");
  EXPECT_EQ(p.password, "initial");
  // Never more than the text; the length says how many bytes there are.
  EXPECT_EQ(p.clientCertLen, 3u);
  EXPECT_EQ(p.clientCertData, (std::vector<std::uint8_t>{0x0A, 0x0B, 0x0C}));

  StationProfile untouched;
  untouched.ssid = "keep";
  // A missing profile is told by the false result, and the caller's fields stay as they were.
  EXPECT_FALSE(store_.LoadProfile("Missing", untouched));
  EXPECT_EQ(untouched.ssid, "keep");
}

TEST_F(ProfileStoreTest, CopyValuesActivatesAProfileWithoutTouchingAdapterSettings) {
  ASSERT_TRUE(store_.SaveProfile(FullProfile()));
  ASSERT_TRUE(reg_->SetText(HKLM, kAdapter, "WirelessMode", "3"));
  ASSERT_TRUE(store_.WriteCurrentProfile("Office"));
  // Puts another value in place before the copy, so that the "corp-net" found afterwards can only
  // come from the profile.
  ASSERT_TRUE(reg_->SetText(HKLM, kAdapter, "SSID", "old"));

  const std::string profile = *store_.ProfileKeyPath("Office");
  ASSERT_TRUE(store_.CopyValues(profile, kAdapter));
  // WirelessMode and the name of the current profile are not among a profile's values, so copying
  // over the adapter's key leaves them there.
  EXPECT_EQ(reg_->GetText(HKLM, kAdapter, "WirelessMode"), "3");
  EXPECT_EQ(store_.ReadCurrentProfile(), "Office");
  EXPECT_EQ(reg_->GetText(HKLM, kAdapter, "SSID"), "corp-net");
  // The protected bytes must arrive as they are stored in the profile, not just a text that
  // reveals the same.
  EXPECT_EQ(reg_->GetValue(HKLM, kAdapter, "WPAPSK")->data, reg_->GetValue(HKLM, profile, "WPAPSK")->data);
}

TEST_F(ProfileStoreTest, FailingCopyValuesChangesNothing) {
  ASSERT_TRUE(store_.SaveProfile(FullProfile()));
  ASSERT_TRUE(reg_->SetText(HKLM, kAdapter, "SSID", "in force"));
  ASSERT_TRUE(reg_->SetText(HKLM, kAdapter, "Channel", "6"));
  const std::string profile = *store_.ProfileKeyPath("Office");
  // The target key does not exist, and the copy fails instead of making it.
  EXPECT_FALSE(store_.CopyValues(profile, std::string(kAdapter) + "\\Missing"));

  // A damaged value half way through the profile makes the copy fail there;
  // the values before it must not be left in force.
  {
    // Opens the database file directly to store a type number that makes the value unreadable,
    // past the Registry class.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(platform::RegistryFile().c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "UPDATE reg_values SET type = 99 WHERE name = 'Encryption'", nullptr, nullptr, nullptr),
              SQLITE_OK);
    // An update that matched no row would succeed as well. The copy would then meet no damage and
    // the test would prove nothing.
    EXPECT_GT(sqlite3_changes(db), 0);
    sqlite3_close(db);
  }
  EXPECT_FALSE(store_.CopyValues(profile, kAdapter));
  EXPECT_EQ(reg_->GetText(HKLM, kAdapter, "SSID"), "in force");
  EXPECT_EQ(reg_->GetText(HKLM, kAdapter, "Channel"), "6");
  // NetworkType comes before Encryption in the writing order and was not in the adapter's key. Its
  // absence shows that what was written before the failure has been taken back and not just that
  // old values were kept.
  EXPECT_EQ(reg_->GetValue(HKLM, kAdapter, "NetworkType"), std::nullopt);
}

TEST_F(ProfileStoreTest, NamesThatWouldReachAnotherKeyAreRefused) {
  StationProfile office = FullProfile();
  ASSERT_TRUE(store_.SaveProfile(office));
  // Makes a real key below the profile, so that "Office\Nested" would have something to read,
  // overwrite or delete if the backslash were followed as a path.
  ASSERT_TRUE(reg_->CreateKey(HKLM, *store_.ProfileKeyPath("Office") + "\\Nested"));

  // The names reach below a profile, climb out with dots, end in a separator or are empty. Saving,
  // loading and deleting refuse each of them, and the lookup answers Absent and not Unavailable,
  // since the profiles key exists.
  for (const std::string name : {"Office\\Nested", "..\\..\\Evil", "Evil\\", ""}) {
    StationProfile p;
    p.name = name;
    p.ssid = "attacker";
    EXPECT_FALSE(store_.SaveProfile(p)) << name;
    EXPECT_FALSE(store_.LoadProfile(name, p)) << name;
    EXPECT_FALSE(store_.DeleteProfile(name)) << name;
    EXPECT_EQ(store_.ProfileExists(name), ProfilePresence::Absent) << name;
  }
  EXPECT_FALSE(store_.WriteCurrentProfile("Office\\Nested"));
  EXPECT_TRUE(reg_->KeyExists(HKLM, *store_.ProfileKeyPath("Office") + "\\Nested"));
  EXPECT_EQ(store_.ListProfiles(), std::vector<std::string>{"Office"});
  EXPECT_FALSE(reg_->KeyExists(HKLM, std::string(kAdapter) + "\\Evil"));
  // The nested key had no values, so an SSID in it could only come from one of the refused saves.
  EXPECT_EQ(reg_->GetValue(HKLM, *store_.ProfileKeyPath("Office") + "\\Nested", "SSID"), std::nullopt);
}

TEST_F(ProfileStoreTest, DeleteAndCurrentProfile) {
  EXPECT_FALSE(store_.DeleteProfile("Office"));  // no profiles key yet
  EXPECT_EQ(store_.ReadCurrentProfile(), "");
  ASSERT_TRUE(store_.SaveProfile(FullProfile()));
  ASSERT_TRUE(store_.WriteCurrentProfile("Office"));
  // The lowercase name finds "Office". The result says that the name is gone, not that this call
  // removed it, so the repeated delete below also returns true.
  ASSERT_TRUE(store_.DeleteProfile("office"));
  EXPECT_TRUE(store_.ListProfiles().empty());
  EXPECT_EQ(store_.ReadCurrentProfile(), "Office");  // deleting does not clear the active name
  EXPECT_TRUE(store_.DeleteProfile("Office"));       // already gone, the profiles key is there
}

// A save that cannot protect every secret writes nothing at all: not a new
// profile's key, not one value over an existing profile. Afterwards the name
// is free (or the old profile whole), and the key file is left as it was.
TEST_F(ProfileStoreTest, FailedSaveLeavesNothingHalfWritten) {
  StationProfile old = FullProfile();
  old.name = "Kept";
  ASSERT_TRUE(store_.SaveProfile(old));
  // Taken as raw bytes before the key is damaged, so the comparison later works without a usable
  // key.
  const auto keptValues = Rows(*store_.ProfileKeyPath("Kept"));
  const std::filesystem::path keyFile = platform::ProtectKeyFile();
  // The original key has to come back after each case. With a new one the secrets of "Kept" could
  // no longer be revealed and the next save would run under other conditions.
  std::string goodKey;
  {
    std::ifstream in(keyFile, std::ios::binary);
    goodKey.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  struct Case {
    const char* label;
    void (*damage)(const std::filesystem::path& keyFile);
    platform::ProtectionKeyStatus status;
  };
  const Case cases[] = {
      {"garbage key", [](const std::filesystem::path& f) { std::ofstream(f, std::ios::trunc) << "garbage\n"; },
       platform::ProtectionKeyStatus::kMalformed},
      {"key is a folder",
       [](const std::filesystem::path& f) {
         // The file must go first, because a directory cannot be created under a name that a file
         // holds.
         std::filesystem::remove(f);
         std::filesystem::create_directory(f);
       },
       platform::ProtectionKeyStatus::kMalformed},
  };
  for (const Case& c : cases) {
    c.damage(keyFile);
    // "N2" would be a new key and "kept" is the stored profile in another letter case, so both
    // adding and overwriting are tried with the unusable key.
    for (const char* name : {"N2", "kept"}) {
      StationProfile p = FullProfile();
      p.name = name;
      const SaveOutcome outcome = store_.SaveProfile(p, SaveMode::kOverwrite);
      EXPECT_EQ(outcome.result, SaveResult::kProtectionUnavailable) << c.label << " " << name;
      EXPECT_EQ(outcome.keyStatus, c.status) << c.label << " " << name;
    }
    EXPECT_EQ(store_.ListProfiles(), std::vector<std::string>{"Kept"}) << c.label;
    EXPECT_EQ(Rows(*store_.ProfileKeyPath("Kept")), keptValues) << c.label;

    // Removes the garbage file and the empty folder alike, so one line cleans up after both cases.
    std::filesystem::remove(keyFile);
    std::ofstream(keyFile, std::ios::binary) << goodKey;
    // A file made through a stream gets the default permissions of the process, so the mode is set
    // to owner-only by hand.
    ASSERT_EQ(::chmod(keyFile.c_str(), 0600), 0);
    StationProfile again = FullProfile();
    again.name = "N2";
    // kCreateNew would answer kNameTaken if the failed save had left even an empty key for N2. The
    // count below then shows that the profile is complete.
    EXPECT_EQ(store_.SaveProfile(again, SaveMode::kCreateNew).result, SaveResult::kSaved) << c.label;
    EXPECT_EQ(reg_->Values(HKLM, *store_.ProfileKeyPath("N2"))->size(), kProfileValueCount) << c.label;
    // Frees the name again: the next case expects "Kept" alone in the list.
    ASSERT_TRUE(store_.DeleteProfile("N2"));
  }
}

TEST_F(ProfileStoreTest, CreateNewRefusesATakenNameInAnyCase) {
  ASSERT_TRUE(store_.SaveProfile(FullProfile(), SaveMode::kCreateNew));
  StationProfile other;
  other.name = "OFFICE";
  other.ssid = "elsewhere";
  // The refusal comes back as an outcome and the stored SSID stays. The same profile goes through
  // with kOverwrite two lines further on.
  EXPECT_EQ(store_.SaveProfile(other, SaveMode::kCreateNew).result, SaveResult::kNameTaken);
  EXPECT_EQ(reg_->GetText(HKLM, *store_.ProfileKeyPath("Office"), "SSID"), "corp-net");
  EXPECT_EQ(store_.SaveProfile(other, SaveMode::kOverwrite).result, SaveResult::kSaved);
  EXPECT_EQ(reg_->GetText(HKLM, *store_.ProfileKeyPath("Office"), "SSID"), "elsewhere");
  // Overwriting as "OFFICE" replaces the values, but the key keeps the spelling it was created
  // with.
  EXPECT_EQ(store_.ListProfiles(), std::vector<std::string>{"Office"});
}

// Two stores on two connections (as two processes have) add one name, in
// the same or another letter case, at the same moment.
TEST_F(ProfileStoreTest, ConcurrentAddsOfOneNameStoreExactlyOneWholeProfile) {
  // A second connection to the same registry, so the two saves have to exclude each other through
  // the database and not through anything they share in memory.
  auto otherReg = platform::OpenSystemRegistry();
  ASSERT_TRUE(otherReg);
  const ProfileStore otherStore(*otherReg, protection_, kAdapter);
  // Makes the key before the threads start, so that the race is about the profile name alone.
  // kCreated also shows that there was no key before.
  ASSERT_TRUE(protection_.PrepareKey() == platform::ProtectionKeyStatus::kCreated);
  constexpr int kRounds = 20;
  for (int round = 0; round < kRounds; ++round) {
    StationProfile mine = FullProfile();
    mine.name = "p" + std::to_string(round);
    mine.ssid = "mine";
    StationProfile theirs = FullProfile();
    // In odd rounds the names differ in letter case, as "p1" and "P1" do, and must still collide.
    theirs.name = (round % 2 == 1 ? "P" : "p") + std::to_string(round);
    theirs.ssid = "theirs";
    theirs.wpaPsk = "their passphrase";
    // Holds each thread until both have arrived, so that the two saves overlap as closely as
    // possible.
    std::latch start(2);
    // Each thread writes only its own result, and both are read after the joins, so they need no
    // lock.
    SaveResult first{};
    SaveResult second{};
    std::thread a([&] {
      start.arrive_and_wait();
      first = store_.SaveProfile(mine, SaveMode::kCreateNew).result;
    });
    std::thread b([&] {
      start.arrive_and_wait();
      second = otherStore.SaveProfile(theirs, SaveMode::kCreateNew).result;
    });
    a.join();
    b.join();
    // The two comparisons add up as 0 or 1: a sum of 2 would mean that both saves won, 0 that
    // neither did.
    ASSERT_EQ((first == SaveResult::kSaved) + (second == SaveResult::kSaved), 1) << mine.name;
    EXPECT_EQ(first == SaveResult::kSaved ? second : first, SaveResult::kNameTaken) << mine.name;

    StationProfile loaded;
    ASSERT_TRUE(store_.LoadProfile(mine.name, loaded));
    EXPECT_EQ(reg_->Values(HKLM, *store_.ProfileKeyPath(mine.name))->size(), kProfileValueCount);
    // The profiles differ in SSID and passphrase, so a stored mixture of the two would match
    // neither. The name is copied over because a load does not set it.
    const StationProfile& winner = first == SaveResult::kSaved ? mine : theirs;
    loaded.name = winner.name;
    EXPECT_EQ(loaded, winner) << mine.name;
  }
  EXPECT_EQ(store_.ListProfiles().size(), static_cast<std::size_t>(kRounds));
}

// A key made while protected values are stored cannot reveal them; the save
// that made it says how many there are, once.
TEST_F(ProfileStoreTest, NewKeyOverStoredSecretsIsReportedWithTheirCount) {
  const std::size_t secretsPerProfile = 8;
  EXPECT_EQ(store_.SaveProfile(FullProfile()).orphanedSecrets, 0u);  // the first key: nothing before it
  ASSERT_TRUE(reg_->CreateKey(HKLM, store_.DefaultKeyPath()));
  ASSERT_TRUE(store_.CopyValues(*store_.ProfileKeyPath("Office"), kAdapter));
  ASSERT_TRUE(reg_->SetText(HKLM, store_.DefaultKeyPath(), "WPAPSK", "clear text, not protected"));
  // Eight secrets in "Office" and their eight copies in the adapter's key make 16. The passphrase
  // in the default key is clear text and does not count.
  EXPECT_EQ(store_.CountProtectedValues(), 2 * secretsPerProfile);
  EXPECT_EQ(store_.UnrevealableSecrets(kAdapter), 0u);

  std::filesystem::remove(platform::ProtectKeyFile());
  // Asking makes no new key: the save below still reports kCreated.
  EXPECT_EQ(store_.UnrevealableSecrets(kAdapter), secretsPerProfile);
  StationProfile next;
  next.name = "Next";
  const SaveOutcome made = store_.SaveProfile(next);
  EXPECT_TRUE(made.ok());
  EXPECT_EQ(made.keyStatus, platform::ProtectionKeyStatus::kCreated);
  // Counts the 16 values that the lost key protected, in the profile and in the adapter's key. The
  // secrets of "Next" itself are protected with the new key and are not among them.
  EXPECT_EQ(made.orphanedSecrets, 2 * secretsPerProfile);
  EXPECT_EQ(store_.UnrevealableSecrets(*store_.ProfileKeyPath("Office")), secretsPerProfile);
  EXPECT_EQ(store_.UnrevealableSecrets(*store_.ProfileKeyPath("Next")), 0u);
  // The key exists by now, so nothing is reported, although the secrets in "Office" still cannot
  // be revealed.
  EXPECT_EQ(store_.SaveProfile(next).orphanedSecrets, 0u);
}

// An edit learns which secrets it could not read, and its save refuses to
// write over a profile that changed since it was loaded.
TEST_F(ProfileStoreTest, LoadNamesUnrevealableSecretsAndAnEditSavesOnlyOverWhatItLoaded) {
  ASSERT_TRUE(store_.SaveProfile(FullProfile()));
  const std::string path = *store_.ProfileKeyPath("Office");
  StationProfile loaded;
  loaded.name = "Office";  // names are not stored values: loads keep it
  LoadedProfile from;
  ASSERT_TRUE(store_.LoadProfile("Office", loaded, &from));
  EXPECT_EQ(from.unrevealableSecrets, std::vector<std::string>{});
  EXPECT_EQ(from.values.size(), kProfileValueCount);

  // Another writer stores a change: the edit that loaded before it stores nothing.
  StationProfile theirs = loaded;
  // The two edits change different fields and are refused all the same, because the loaded values
  // are compared for the profile as a whole. Storing "mine" would set the threshold 1001 back to
  // its old value.
  theirs.rtsThreshold = 1001;
  ASSERT_TRUE(store_.SaveProfile(theirs));
  StationProfile mine = loaded;
  mine.fragThreshold = 1501;
  EXPECT_EQ(store_.SaveProfile(mine, SaveMode::kOverwrite, &from.values).result, SaveResult::kChangedMeanwhile);
  ASSERT_TRUE(store_.LoadProfile("Office", loaded, &from));
  EXPECT_EQ(loaded.rtsThreshold, 1001u);
  EXPECT_EQ(loaded.fragThreshold, 1024u);
  // Applies the edit again on top of the new load, whose values now match what is stored, so both
  // changes survive.
  mine = loaded;
  mine.fragThreshold = 1501;
  EXPECT_EQ(store_.SaveProfile(mine, SaveMode::kOverwrite, &from.values).result, SaveResult::kSaved);
  ASSERT_TRUE(store_.LoadProfile("Office", loaded, &from));
  EXPECT_EQ(loaded.rtsThreshold, 1001u);
  EXPECT_EQ(loaded.fragThreshold, 1501u);
  // Nor is a profile deleted meanwhile made again.
  ASSERT_TRUE(store_.DeleteProfile("Office"));
  // The values passed were current until the delete. A missing profile counts as changed, where
  // the save without them further down creates it.
  EXPECT_EQ(store_.SaveProfile(mine, SaveMode::kOverwrite, &from.values).result, SaveResult::kChangedMeanwhile);
  EXPECT_EQ(store_.ListProfiles(), std::vector<std::string>{});

  // Another key's secrets, a damaged protected one, and a clear one of an older installation.
  ASSERT_TRUE(store_.SaveProfile(FullProfile()));
  const platform::DataProtection otherKey(root_ / "other.key");
  // Written with a lowercase name on purpose: the list reports it as "WEPKey2", in the spelling
  // and order of the field table.
  ASSERT_TRUE(reg_->SetValue(HKLM, path, RegValue::Binary("wepkey2", *otherKey.Protect("0123456789"))));
  std::vector<std::uint8_t> damaged = *protection_.Protect("secret");
  // Flipping one bit leaves the data recognisable as protected, so it is listed as unrevealable
  // and not passed over as unknown bytes.
  damaged.back() ^= 1;
  ASSERT_TRUE(reg_->SetValue(HKLM, path, RegValue::Binary("tunnelpassword", damaged)));
  ASSERT_TRUE(reg_->SetText(HKLM, path, "WPAPSK", "clear"));
  ASSERT_TRUE(store_.LoadProfile("Office", loaded, &from));
  EXPECT_EQ(from.unrevealableSecrets, (std::vector<std::string>{"WEPKey2", "TunnelPassword"}));
  EXPECT_EQ(loaded.wpaPsk, "clear");

  // Without the key, every protected secret is unreadable, set or empty.
  std::filesystem::remove(platform::ProtectKeyFile());
  ASSERT_TRUE(store_.LoadProfile("Office", loaded, &from));
  // Seven of the eight secrets: WPAPSK was replaced by clear text above and needs no key to be
  // read.
  EXPECT_EQ(from.unrevealableSecrets, (std::vector<std::string>{"LeapPassword", "WEPKey1", "WEPKey2", "WEPKey3",
                                                                "WEPKey4", "Password", "TunnelPassword"}));
}

TEST_F(ProfileStoreTest, StoredSecretStates) {
  const platform::DataProtection otherKey(root_ / "other.key");
  struct Case {
    const char* label;
    RegValue stored;
    SecretState state;
    std::string text;
  };
  // Unrevealable is kept for data in protected form that this key cannot open, while bytes of
  // another form and numbers count as absent. The text is empty in both cases and for a protected
  // empty secret too, so a caller has to look at the state to know what the empty text means.
  const Case cases[] = {
      {"protected", RegValue::Binary("WPAPSK", *protection_.Protect("pass")), SecretState::kRevealed, "pass"},
      {"protected empty", RegValue::Binary("WPAPSK", *protection_.Protect("")), SecretState::kRevealed, ""},
      {"clear text", RegValue::Text("WPAPSK", "older"), SecretState::kRevealed, "older"},
      {"another key's", RegValue::Binary("WPAPSK", *otherKey.Protect("pass")), SecretState::kUnrevealable, ""},
      {"damaged bytes", RegValue::Binary("WPAPSK", {1, 2, 3, 4, 5}), SecretState::kAbsent, ""},
      {"a number", RegValue::Dword("WPAPSK", 7), SecretState::kAbsent, ""},
  };
  for (const Case& c : cases) {
    const StoredSecret secret = ReadStoredSecret(c.stored, protection_);
    EXPECT_EQ(secret.state, c.state) << c.label;
    EXPECT_EQ(secret.text, c.text) << c.label;
  }
}

}  // namespace
}  // namespace tessaly::profiles
