// tessalyctl's status, scan, profile and apply commands as whole processes
// against tessaly-simcard and its default world, read back through the
// card's set trace, the registry and the commands' own output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "driver/adapter_discovery.h"
#include "driver/oid_catalog.h"
#include "platform/data_protection.h"
#include "platform/device_tree.h"
#include "platform/registry.h"
#include "profiles/profile_store.h"
#include "support/process.h"
#include "support/sim_card_fixture.h"
#include "support/sim_programs.h"

namespace tessaly {
namespace {

using namespace std::chrono_literals;
using testing::HasLine;
using testing::Process;
using testing::RunResult;
using testing::RunSimcardCtl;
using testing::RunTessalyctl;
using testing::SimcardTrace;
using testing::SplitLines;

// --- what an activation must send, written out from the record layouts ----

std::string Hex(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  // Two digits and the terminating null of snprintf.
  char digits[3];
  for (std::uint8_t b : bytes) {
    std::snprintf(digits, sizeof digits, "%02x", b);
    out += digits;
  }
  return out;
}

// Appends the value with its lowest byte first, whatever the host's byte order: 2347, which is
// 0x092B, becomes 2b 09 00 00.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Builds a trace line as the card writes it. The flag turns the query OID into its set form, so
// 0x0D010108 is printed as 0x0D810108.
std::string SetLine(std::uint32_t oid, const std::vector<std::uint8_t>& payload) {
  char head[32];
  std::snprintf(head, sizeof head, "SET 0x%08X ", oid | driver::OID_SET_FLAG);
  return head + Hex(payload);
}

// The card's trace shows no secret: the bytes from `from` up to `to` (or the
// end) read ********.
std::string MaskedSetLine(std::uint32_t oid, const std::vector<std::uint8_t>& payload, std::size_t from,
                          std::size_t to) {
  // An end past the payload is cut back to its size, while `from` has to lie within the payload.
  // The eight stars stand for any number of bytes and so do not give away the length of the
  // secret.
  to = std::min(to, payload.size());
  return SetLine(oid, std::vector<std::uint8_t>(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(from))) +
         "********" + Hex(std::vector<std::uint8_t>(payload.begin() + static_cast<std::ptrdiff_t>(to), payload.end()));
}

std::string SetU32Line(std::uint32_t oid, std::uint32_t value) {
  std::vector<std::uint8_t> payload;
  PutU32(payload, value);
  return SetLine(oid, payload);
}

// Two digits make one byte: "0123456789" gives 01 23 45 67 89. A single digit left over at the end
// is dropped.
std::vector<std::uint8_t> HexBytes(const std::string& digits) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
  }
  return out;
}

// NDIS_802_11_KEY: Length, KeyIndex (bit 31 for the transmit key),
// KeyLength, broadcast BSSID, 6 bytes of padding, 8 bytes of KeyRSC, key.
std::vector<std::uint8_t> WepKeyRecord(std::uint32_t slot, bool transmit, const std::vector<std::uint8_t>& key) {
  std::vector<std::uint8_t> record;
  // The record is 39 bytes plus the key, although the key starts at offset 4+4+4+6+14 = 32. The
  // resize at the end supplies the 7 bytes of difference as zeros. A 5-byte key gives a record of
  // 44 bytes, with the key at 32 to 36 and zeros at 37 to 43.
  PutU32(record, 39 + static_cast<std::uint32_t>(key.size()));
  PutU32(record, slot | (transmit ? 0x80000000u : 0u));
  PutU32(record, static_cast<std::uint32_t>(key.size()));
  record.insert(record.end(), 6, 0xFF);
  // The 6 bytes of padding and the 8 bytes of KeyRSC in one step.
  record.insert(record.end(), 14, 0);
  record.insert(record.end(), key.begin(), key.end());
  record.resize(39 + key.size(), 0);
  return record;
}

// NDIS_802_11_REMOVE_KEY: Length 16, KeyIndex, broadcast BSSID, 2 bytes.
std::vector<std::uint8_t> RemoveKeyRecord(std::uint32_t slot) {
  std::vector<std::uint8_t> record;
  // The length counts the whole record, this field included: 4+4+6+2 = 16.
  PutU32(record, 16);
  PutU32(record, slot);
  record.insert(record.end(), 6, 0xFF);
  record.insert(record.end(), 2, 0);
  return record;
}

// The sets of an activation of a stored infrastructure profile without LEAP
// or a supplicant, without the adapter-wide settings, on an NDIS 5.1 driver.
std::vector<std::string> ExpectedActivation(const profiles::StationProfile& p) {
  using namespace driver;
  // The order of these lines is part of the expectation, as the test compares the complete trace.
  // The SSID comes last because setting it makes the card join, and by then the mode,
  // authentication, encryption and keys must be in place.
  std::vector<std::string> sets;
  sets.push_back(SetU32Line(OID_802_11_INFRASTRUCTURE_MODE, p.networkType));
  sets.push_back(SetU32Line(OID_CARD_PREAMBLE, 2));  // infrastructure: automatic
  // A threshold that is switched off is still sent, so that a value from an earlier profile does
  // not stay in the card. Off is 2347 for RTS but 0 for fragmentation.
  sets.push_back(SetU32Line(OID_802_11_RTS_THRESHOLD, p.useRts ? p.rtsThreshold : 2347));
  sets.push_back(SetU32Line(OID_802_11_FRAGMENTATION_THRESHOLD, p.useFrag ? p.fragThreshold : 0));
  sets.push_back(SetU32Line(OID_802_11_AUTHENTICATION_MODE, p.authenType));
  sets.push_back(SetU32Line(OID_802_11_ENCRYPTION_STATUS, p.encryption));
  // The stored power level is an index into this table: level 2 sends 75. Level 0 and a level past
  // the table send -1, which the cast turns into 0xFFFFFFFF, ffffffff in the trace.
  const std::int32_t percents[] = {-1, 100, 75, 50, 25, 10, 6};
  sets.push_back(SetU32Line(OID_CARD_TX_POWER, static_cast<std::uint32_t>(p.txPower < 7 ? percents[p.txPower] : -1)));
  // LEAP off; its password field masked all the same.
  sets.push_back(MaskedSetLine(OID_CARD_LEAP_CONFIG, std::vector<std::uint8_t>(524, 0), 264, 520));
  // Keys go out for shared authentication or WEP encryption. Each of the four slots then gets a
  // set, and an empty one is removed explicitly, or a key of an earlier profile could remain in
  // it.
  if (p.authenType == kAuthShared || p.encryption == kEncWepEnabled) {
    for (std::uint32_t slot = 0; slot < 4; ++slot) {
      if (p.wepKey[slot].empty()) {
        sets.push_back(SetLine(OID_802_11_REMOVE_KEY, RemoveKeyRecord(slot)));
      } else {
        // A profile holds a key as entered: characters for the ASCII form.
        const std::string& key = p.wepKey[slot];
        // Type 1 takes the characters themselves as key bytes, so "abcde" is 61 62 63 64 65. Other
        // types are read as hex digits.
        const std::vector<std::uint8_t> bytes =
            p.wepKeyType[slot] == 1 ? std::vector<std::uint8_t>(key.begin(), key.end()) : HexBytes(key);
        // The profile counts its transmit key from 1 while the slots count from 0: wepKeyUse 1
        // marks slot 0.
        const std::vector<std::uint8_t> record = WepKeyRecord(slot, p.wepKeyUse == slot + 1, bytes);
        // Masking starts at 32, where the key begins, and runs to the end, so the zeros behind the
        // key are hidden as well.
        sets.push_back(MaskedSetLine(OID_802_11_ADD_KEY, record, 32, record.size()));
      }
    }
  }
  // Stored power save mode 1 is sent as 2, and other values are sent as 0.
  sets.push_back(SetU32Line(OID_802_11_POWER_MODE, p.psMode == 1 ? 2 : 0));
  sets.push_back(SetU32Line(OID_CARD_AC_POWER_CAM, p.acPowerCam));
  std::vector<std::uint8_t> ssid;
  PutU32(ssid, static_cast<std::uint32_t>(p.ssid.size()));
  ssid.insert(ssid.end(), p.ssid.begin(), p.ssid.end());
  // The record has a fixed size, a 4-byte length and 32 bytes for the name. For "Lobby" that is 05
  // 00 00 00, five characters and 27 zeros, so the length field alone tells where the name ends.
  ssid.resize(36, 0);
  sets.push_back(SetLine(OID_802_11_SSID, ssid));
  return sets;
}

// --- the fixture: a card with the default world in a fresh root -----------

class CliCommands : public testing::SimCardFixture {
 protected:
  // Builds a store over the fixture's registry and adapter key, so the tests can check what
  // tessalyctl wrote without going through its own output.
  profiles::ProfileStore Store() { return profiles::ProfileStore(*registry_, protection_, adapterKey_); }

  // A profile that cannot be loaded is recorded as a failure, but the test goes on with what the
  // load left in the structure.
  profiles::StationProfile Stored(const std::string& name) {
    profiles::StationProfile profile;
    EXPECT_TRUE(Store().LoadProfile(name, profile)) << name;
    return profile;
  }

  // The first argument is the profile's name, which the parameterised tests use again as add[0] to
  // activate it.
  void Add(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"profile", "add"};
    argv.insert(argv.end(), args.begin(), args.end());
    const RunResult r = RunTessalyctl(argv);
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }

  // Protection is tied to the user. The tessalyctl processes run as the same user as the test, so
  // secrets they stored can be read back here in clear.
  platform::DataProtection protection_ = platform::DataProtection::ForCurrentUser();
};

struct ActivationCase {
  const char* label;
  std::vector<std::string> add;
  std::string ssid;
};

class CliActivationTrace : public CliCommands, public ::testing::WithParamInterface<ActivationCase> {};

// The trace is cleared after the add, so it holds the activation alone. The expected lines are
// built from the profile as stored, not from the arguments, so defaults filled in by the add are
// covered too. The adapter key must then name the profile as current and hold its SSID.
TEST_P(CliActivationTrace, ActivateSendsTheStoredProfileInOrderAndConnects) {
  const ActivationCase& c = GetParam();
  Add(c.add);
  ASSERT_EQ(RunSimcardCtl({"clear-trace"}).exitCode, 0);

  const RunResult activate = RunTessalyctl({"profile", "activate", c.add[0]});
  ASSERT_EQ(activate.exitCode, 0) << activate.err;

  EXPECT_EQ(SimcardTrace(), ExpectedActivation(Stored(c.add[0])));
  EXPECT_EQ(registry_->GetText(platform::RegRoot::LocalMachine, adapterKey_, "CurProfile"), c.add[0]);
  EXPECT_EQ(registry_->GetText(platform::RegRoot::LocalMachine, adapterKey_, "SSID"), c.ssid);

  const RunResult status = RunTessalyctl({"status"});
  EXPECT_EQ(status.exitCode, 0) << status.err;
  EXPECT_TRUE(HasLine(status.out, "status: Connected")) << status.out;
  EXPECT_TRUE(HasLine(status.out, "ssid: " + c.ssid)) << status.out;
}

// The two cases take both sides of the WEP branch. Lobby sends no key sets. Wep fills slots 0 and
// 2 and so expects add, remove, add, remove, with slot 0 as the transmit key.
INSTANTIATE_TEST_SUITE_P(Profiles, CliActivationTrace,
                         ::testing::Values(ActivationCase{"Open", {"Lobby", "--ssid", "Lobby"}, "Lobby"},
                                           ActivationCase{"WepKeys1And3",
                                                          {"Wep", "--ssid", "Wep64", "--encryption", "wep", "--wep-key",
                                                           "1:hex:0123456789", "--wep-key", "3:ascii:abcde"},
                                                          "Wep64"}),
                         [](const ::testing::TestParamInfo<ActivationCase>& info) {
                           return std::string(info.param.label);
                         });

struct AuthenticationCase {
  const char* label;
  std::vector<std::string> add;
  bool connects;
};

class CliAuthentication : public CliCommands, public ::testing::WithParamInterface<AuthenticationCase> {};

// The command's exit status has to reflect the network's answer and not merely that the card took
// the settings. After a rejection the card must also be left without a link.
TEST_P(CliAuthentication, ActivationWaitsForTheNetworksAnswer) {
  const AuthenticationCase& c = GetParam();
  Add(c.add);
  const RunResult activate = RunTessalyctl({"profile", "activate", c.add[0]});
  EXPECT_EQ(activate.exitCode, c.connects ? 0 : 1) << activate.err;
  EXPECT_TRUE(HasLine(activate.out, c.connects ? "authentication: accepted" : "authentication: password rejected"))
      << activate.out;

  const RunResult status = RunTessalyctl({"status"});
  EXPECT_EQ(SplitLines(status.out).front(), c.connects ? "status: Connected" : "status: Disconnected") << status.out;
}

// The wrong passphrase differs from the right one in its last letter. It is still well formed, so
// the add stores it and the refusal comes from the network.
INSTANTIATE_TEST_SUITE_P(
    Networks, CliAuthentication,
    ::testing::Values(AuthenticationCase{"Wpa2PskRightPassphrase",
                                         {"Office", "--ssid", "OfficeWPA2", "--auth", "wpa2-psk", "--encryption", "aes",
                                          "--psk", "tessaly-office"},
                                         true},
                      AuthenticationCase{"Wpa2PskWrongPassphrase",
                                         {"Office", "--ssid", "OfficeWPA2", "--auth", "wpa2-psk", "--encryption", "aes",
                                          "--psk", "tessaly-offica"},
                                         false},
                      AuthenticationCase{
                          "Wpa2Peap",
                          {"Corp", "--ssid", "CorpNet", "--auth", "wpa2", "--encryption", "aes", "--eap", "peap",
                           "--identity", "alice", "--tunnel-identity", "alice", "--tunnel-password", "wonderland"},
                          true}),
    [](const ::testing::TestParamInfo<AuthenticationCase>& info) { return std::string(info.param.label); });

// Profile names are found whatever their case: Home is shown as HOME and deleted as home.
TEST_F(CliCommands, ShowMasksSecretsAndDeleteRemovesTheProfile) {
  Add({"Home", "--ssid", "HomeWPA", "--auth", "wpa-psk", "--psk", "tessaly-home"});
  const RunResult show = RunTessalyctl({"profile", "show", "HOME"});
  ASSERT_EQ(show.exitCode, 0) << show.err;
  EXPECT_TRUE(HasLine(show.out, "WPAPSK: ********")) << show.out;
  EXPECT_TRUE(HasLine(show.out, "AuthenType: 4")) << show.out;
  EXPECT_TRUE(HasLine(show.out, "Encryption: 4")) << show.out;  // TKIP, the first offered
  // The whole output is searched, so the passphrase may not turn up under another name either. The
  // store is read next to show that the masking affects the display and not the stored value.
  EXPECT_EQ(show.out.find("tessaly-home"), std::string::npos);
  EXPECT_EQ(Stored("Home").wpaPsk, "tessaly-home");

  const RunResult list = RunTessalyctl({"profile", "list"});
  EXPECT_EQ(list.exitCode, 0) << list.err;
  EXPECT_EQ(SplitLines(list.out).size(), 1u) << list.out;
  // rfind with position 0 can match only at the start, so this tests the beginning of the line.
  EXPECT_EQ(list.out.rfind("Home\tHomeWPA\t", 0), 0u) << list.out;

  EXPECT_EQ(RunTessalyctl({"profile", "delete", "home"}).exitCode, 0);
  EXPECT_EQ(RunTessalyctl({"profile", "list"}).out, "");
  // The name is gone after the first delete, so deleting or showing it again is an error and not a
  // silent success.
  EXPECT_EQ(RunTessalyctl({"profile", "delete", "home"}).exitCode, 1);
  EXPECT_EQ(RunTessalyctl({"profile", "show", "home"}).exitCode, 1);
}

TEST_F(CliCommands, SecretsGivenAsDashAreReadFromStandardInput) {
  const std::string input = (root_ / "secrets.txt").string();
  // The temporary stream closes at the end of the statement, so the text is in the file before the
  // command opens it. The line break that ends the input is not part of the secret, as the check
  // on the stored value shows.
  std::ofstream(input) << "tessaly-office\n";
  const RunResult added =
      RunTessalyctl({"profile", "add", "Office", "--ssid", "OfficeWPA2", "--auth", "wpa2-psk", "--psk", "-"}, input);
  EXPECT_EQ(added.exitCode, 0) << added.err;
  EXPECT_EQ(Stored("Office").wpaPsk, "tessaly-office");

  std::ofstream(input, std::ios::trunc) << "";  // nothing to read: refused, nothing stored
  // The missing secret counts as a usage error with status 2, unlike a value the editor's rules
  // refuse, which gives 1.
  EXPECT_EQ(RunTessalyctl({"profile", "add", "Other", "--auth", "wpa2-psk", "--psk", "-"}, input).exitCode, 2);
  EXPECT_EQ(Store().ListProfiles(), std::vector<std::string>{"Office"});
}

TEST_F(CliCommands, PassphraseGivenAsDashIsReadFromStandardInput) {
  const std::string input = (root_ / "passphrase.txt").string();
  std::ofstream(input) << "password\n";
  const RunResult fromInput = RunTessalyctl({"passphrase", "IEEE", "-"}, input);
  EXPECT_EQ(fromInput.exitCode, 0) << fromInput.err;
  EXPECT_EQ(fromInput.out, RunTessalyctl({"passphrase", "IEEE", "password"}).out);
  // This is the published 802.11i test vector for the passphrase "password" and the SSID "IEEE",
  // so the result is checked against the standard as well as against the other way of giving the
  // passphrase.
  EXPECT_EQ(fromInput.out, "f42c6fc52df0ebef9ebb4b90b38a5f902e83fe1b135a70e23aed762e9710a12e\n");
}

TEST_F(CliCommands, ListShowsEachProfilesAuthenticationOnOneLine) {
  Add({"Corp", "--ssid", "CorpNet", "--auth", "wpa2", "--encryption", "aes", "--eap", "peap", "--identity", "alice",
       "--tunnel-identity", "alice", "--tunnel-password", "wonderland"});
  // Written raw, the tab would add a column and the line break a third line. Escaped as \x09 and
  // \x0A, they leave one line per profile.
  Add({"Odd", "--ssid", "a\tb\nc"});
  const RunResult list = RunTessalyctl({"profile", "list"});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  const std::vector<std::string> lines = SplitLines(list.out);
  ASSERT_EQ(lines.size(), 2u) << list.out;
  EXPECT_NE(list.out.find("\tWPA2\t"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("a\\x09b\\x0Ac"), std::string::npos) << list.out;
}

struct RefusalCase {
  std::vector<std::string> add;
  std::string message;
};

// Many cases lie just past a limit: 7 characters where a passphrase needs 8, 33 where a name may
// have 32, 8 hex digits where a WEP key needs 10. A text of 64 characters has to be a hex key, so
// the 63 letters a followed by g fail on the g. LOBBY counts as a duplicate because case is
// ignored.
TEST_F(CliCommands, AddRefusesWhatTheEditorRefusesAndStoresNothing) {
  Add({"Lobby", "--ssid", "Lobby"});
  const std::vector<RefusalCase> cases = {
      {{"P", "--ssid", "HomeWPA", "--auth", "wpa-psk", "--psk", "1234567"},
       "Invalid WPA Pre-Shared key. WPA-PSK used field should use 8-63 ASCII characters or 64 Hex characters."},
      {{"P", "--auth", "wpa2-psk", "--psk", std::string(63, 'a') + "g"}, "Invalid WPA Pre-Shared key."},
      {{"P", "--adhoc", "--ssid", "Cell", "--auth", "wpa-none", "--psk", "short"}, "Invalid WPA Pre-Shared key."},
      {{"P", "--encryption", "wep", "--wep-key", "1:hex:01234567"}, "WEP key requires 10 or 26 Hex characters."},
      {{"P", "--encryption", "wep", "--wep-key", "1:hex:0123456789", "--wep-key", "2:ascii:abc"},
       "WEP key requires 5 or 13 characters.(Note: 1 character is 2 hex)"},
      {{"P", "--auth", "shared"}, "WEP key requires 10 or 26 Hex characters."},  // no transmit key
      {{"P", "--encryption", "wep", "--wep-key", "1:hex:0123456789", "--tx-key", "2"},
       "WEP key requires 10 or 26 Hex characters."},
      {{"LOBBY", "--ssid", "Elsewhere"}, "Duplicate profile name"},
      {{"  ", "--ssid", "Lobby"}, "Please enter profile name"},
      {{std::string(33, 'N')}, "Please enter no more than 32 characters."},
      {{"P", "--ssid", std::string(33, 's')}, "Please enter no more than 32 bytes"},
      {{"P", "--adhoc"}, "Please enter SSID"},
      {{"P", "--adhoc", "--ssid", "Cell", "--channel", "14"}, "channel 14 is not allowed"},
      {{"P", "--auth", "wpa2", "--encryption", "aes"}, "Identity required in authentication setting!"},
      {{"P", "--auth", "wpa2", "--identity", "alice", "--tunnel-identity", "alice"},
       "Tunneled identity and password required for TTLS or PEAP authentication!"},
      {{"P", "--auth", "leap", "--leap-user", "  ", "--leap-password", "x"}, "ID and Password required for LEAP!"},
      {{"P", "--adhoc", "--ssid", "Cell", "--auth", "wpa2-psk", "--psk", "tessaly-office"}, "not offered"},
      {{"A\\B"}, "backslash"},
  };
  for (const RefusalCase& c : cases) {
    std::vector<std::string> argv = {"profile", "add"};
    argv.insert(argv.end(), c.add.begin(), c.add.end());
    const RunResult r = RunTessalyctl(argv);
    EXPECT_EQ(r.exitCode, 1) << c.add[0] << " " << c.message;
    // The message is searched for within the error output, so a case may give just a part of it.
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // One check after the loop is enough, because a profile stored by one of the cases would still
  // be listed. The SSID shows that the attempt with LOBBY did not overwrite the existing profile.
  EXPECT_EQ(Store().ListProfiles(), std::vector<std::string>{"Lobby"});
  EXPECT_EQ(Stored("Lobby").ssid, "Lobby");
}

TEST_F(CliCommands, AddStoresTheEditorsDefaultsAndAdjustments) {
  Add({"  Cell  ", "--adhoc", "--ssid", "Picnic", "--auth", "wpa-psk", "--psk", "tessaly-picnic", "--channel", "10"});
  const profiles::StationProfile cell = Stored("Cell");  // stored trimmed
  EXPECT_EQ(cell.networkType, 0u);
  EXPECT_EQ(cell.channel, 10u);
  EXPECT_EQ(cell.authenType, 5u);  // WPA-PSK in ad hoc is WPA-None
  EXPECT_EQ(cell.encryption, 4u);

  // A new profile's starting values, as stored text; channel 1 is the first
  // of the default region's plan.
  Add({"Plain"});
  const auto key = Store().ProfileKeyPath("Plain");
  ASSERT_TRUE(key);
  const std::vector<std::pair<const char*, const char*>> expected = {
      {"SSID", ""},          {"Channel", "1"},        {"NetworkType", "1"},
      {"PreambleType", "2"}, {"ACPowerCam", "0"},     {"PSMode", "0"},
      {"TXPower", "0"},      {"UseRts", "0"},         {"RtsThresh", "2347"},
      {"UseFrag", "0"},      {"FragThresh", "0"},     {"AuthenType", "0"},
      {"Encryption", "1"},   {"LeapEnabled", "0"},    {"WEPKeyUse", "1"},
      {"Use8021X", "0"},     {"AuthenProtocol", "0"}, {"TunnelProtocol", "3"},
      {"PasswordMode", "1"}, {"UseServerCert", "0"}};
  // Reads the raw registry text and not a loaded profile, so a value missing from the store cannot
  // be hidden by a default set on loading.
  for (const auto& [name, text] : expected) {
    EXPECT_EQ(registry_->GetText(platform::RegRoot::LocalMachine, *key, name), text) << name;
  }
}

// Pulls the card out in the middle of an activation and then checks that the stored profile is
// unchanged, that its values were copied to the adapter key, and that the card works again once it
// is back.
TEST_F(CliCommands, CardRemovedWhileSetsAreRetriedLosesNothing) {
  Add({"Lobby", "--ssid", "Lobby"});
  const auto profileKey = Store().ProfileKeyPath("Lobby");
  ASSERT_TRUE(profileKey);
  const auto profileBefore = registry_->Values(platform::RegRoot::LocalMachine, *profileKey);
  ASSERT_TRUE(profileBefore);
  // The refusals keep the activation busy with its retries, which gives the test time to remove
  // the card.
  ASSERT_EQ(RunSimcardCtl({"refuse", "0x0D010108", "100"}).exitCode, 0);  // infrastructure mode

  // Started as a separate process and not through RunTessalyctl, because the test has to act while
  // the command is still running.
  auto activate = Process::Start({TESSALYCTL_BIN, "profile", "activate", "Lobby"});
  ASSERT_TRUE(activate);
  bool refused = false;
  // Waits for the first refused set in the trace, with up to 200 pauses of 10 ms, about 2 seconds
  // plus the time of reading the trace. Removing the card earlier would test a command that had
  // not reached it yet.
  for (int i = 0; i < 200 && !refused; ++i) {
    for (const std::string& line : SimcardTrace()) refused = refused || line.find("refused") != std::string::npos;
    if (!refused) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(refused) << "the activation never reached the card";
  ASSERT_EQ(RunSimcardCtl({"remove"}).exitCode, 0);

  const std::optional<int> exit = activate->Wait(60s);
  ASSERT_TRUE(exit) << "tessalyctl did not end";
  // How far the command has got when the card goes is a matter of timing, so success and failure
  // are both accepted. Another status, such as that of a crash, is not.
  EXPECT_TRUE(*exit == 0 || *exit == 1) << "exit status " << *exit;

  const auto profileAfter = registry_->Values(platform::RegRoot::LocalMachine, *profileKey);
  ASSERT_TRUE(profileAfter);
  // The sizes are asserted first because the loop uses the same index for both lists.
  ASSERT_EQ(profileAfter->size(), profileBefore->size());
  for (std::size_t i = 0; i < profileBefore->size(); ++i) {
    EXPECT_EQ((*profileAfter)[i].name, (*profileBefore)[i].name);
    EXPECT_EQ((*profileAfter)[i].data, (*profileBefore)[i].data) << (*profileBefore)[i].name;
  }
  EXPECT_EQ(registry_->GetText(platform::RegRoot::LocalMachine, adapterKey_, "CurProfile"), "Lobby");
  // Every value of the profile is in force, byte for byte.
  for (const platform::RegValue& value : *profileBefore) {
    // The adapter key holds a copy of the profile under the same value names, and type and data
    // both have to agree.
    const auto inForce = registry_->GetValue(platform::RegRoot::LocalMachine, adapterKey_, value.name);
    ASSERT_TRUE(inForce) << value.name;
    EXPECT_EQ(inForce->type, value.type) << value.name;
    EXPECT_EQ(inForce->data, value.data) << value.name;
  }

  // The refusals are lifted before the card returns, or apply could fail on the infrastructure
  // mode. Apply names no profile, so the SSID in the status shows that the configuration survived
  // in the registry.
  ASSERT_EQ(RunSimcardCtl({"refuse", "0x0D010108", "0"}).exitCode, 0);
  ASSERT_EQ(RunSimcardCtl({"insert"}).exitCode, 0);
  EXPECT_EQ(RunTessalyctl({"apply"}).exitCode, 0);
  EXPECT_TRUE(HasLine(RunTessalyctl({"status"}).out, "ssid: Lobby"));
}

TEST_F(CliCommands, ScanListsTheWorldsNetworksHiddenOnesWithoutName) {
  const RunResult scan = RunTessalyctl({"scan"});
  ASSERT_EQ(scan.exitCode, 0) << scan.err;
  std::set<std::string> ssids;
  // An optional tells a network that was not listed from one listed with an empty name, which is
  // what the hidden network must show.
  std::optional<std::string> attic;
  for (const std::string& line : SplitLines(scan.out)) {
    const std::string ssid = line.substr(0, line.find('\t'));
    ssids.insert(ssid);
    // The hidden network has no name to look for, so its line is found by the BSSID. The tabs on
    // both sides make the match a whole column.
    if (line.find("\t02-00-41-00-00-08\t") != std::string::npos) attic = ssid;
  }
  for (const char* name : {"Lobby", "HomeWPA", "OfficeWPA2", "CorpNet", "Picnic"}) {
    EXPECT_EQ(ssids.count(name), 1u) << name << "\n" << scan.out;
  }
  ASSERT_TRUE(attic) << scan.out;
  EXPECT_EQ(*attic, "");
  EXPECT_EQ(ssids.count("Attic"), 0u);
}

// Nothing heard is no success: the list stays empty and the reason is told.
TEST_F(CliCommands, AScanThatHearsNothingSaysSoAndFails) {
  // With the radio switched off in the hardware the scan has nothing to report, although the
  // simulated networks are still there.
  ASSERT_EQ(RunSimcardCtl({"hw-radio", "off"}).exitCode, 0);
  const RunResult scan = RunTessalyctl({"scan"});
  EXPECT_EQ(scan.exitCode, 1);
  EXPECT_EQ(scan.out, "");
  EXPECT_EQ(scan.err, "tessalyctl scan: no networks found: the radio is off\n");
  // Connect looks the name up in a scan, so it has to pass on why the scan was empty and not just
  // say that Lobby is missing.
  const RunResult connect = RunTessalyctl({"connect", "Lobby"});
  EXPECT_EQ(connect.exitCode, 1);
  EXPECT_EQ(connect.err, "tessalyctl connect: no network 'Lobby' in the scan: no networks found (the radio is off)\n");
}

TEST_F(CliCommands, StatusTellsRadioOffFromDisconnected) {
  // The whole output is compared: without a link the status is a single line, with no SSID or
  // other details of a network.
  EXPECT_EQ(SplitLines(RunTessalyctl({"status"}).out), std::vector<std::string>{"status: Disconnected"});
  ASSERT_EQ(RunSimcardCtl({"hw-radio", "off"}).exitCode, 0);
  EXPECT_EQ(SplitLines(RunTessalyctl({"status"}).out), std::vector<std::string>{"status: RF OFF"});
}

// Uses a bare root and not the card fixture, so no simulator is started. Adding a profile fails as
// well, although it sends nothing to a card, because profiles are kept under the adapter's key.
TEST(CliWithoutCard, EveryCardCommandSaysSoAndFails) {
  testing::TestRoot root;
  const std::vector<std::vector<std::string>> commands = {{"status"},
                                                          {"scan"},
                                                          {"apply"},
                                                          {"profile", "list"},
                                                          {"profile", "activate", "Lobby"},
                                                          {"profile", "add", "Lobby"}};
  for (const auto& command : commands) {
    const RunResult r = RunTessalyctl(command);
    EXPECT_EQ(r.exitCode, 1) << command[0];
    EXPECT_NE(r.err.find("no card"), std::string::npos) << r.err;
  }
}

// Help has to work without a card or a root. It exits with 0 and writes to standard output, while
// usage errors exit with 2.
TEST(CliHelp, EveryCommandFamilyExplainsItself) {
  for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{{"--help"},
                                                                                       {"status", "--help"},
                                                                                       {"scan", "--help"},
                                                                                       {"apply", "--help"},
                                                                                       {"profile", "--help"},
                                                                                       {"profile", "add", "--help"},
                                                                                       {"oid", "--help"},
                                                                                       {"decode-bss", "--help"},
                                                                                       {"passphrase", "--help"}}) {
    const RunResult r = RunTessalyctl(command);
    EXPECT_EQ(r.exitCode, 0) << command[0];
    EXPECT_NE(r.out.find("Usage"), std::string::npos) << r.out;
  }
  EXPECT_EQ(RunTessalyctl({"profile", "frobnicate"}).exitCode, 2);
  EXPECT_EQ(RunTessalyctl({"status", "extra"}).exitCode, 2);
  // WEP is a choice of --encryption and not of --auth, so this is an unknown option value and a
  // usage error.
  EXPECT_EQ(RunTessalyctl({"profile", "add", "P", "--auth", "wep"}).exitCode, 2);
}

}  // namespace
}  // namespace tessaly
