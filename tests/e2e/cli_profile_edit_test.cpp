// tessalyctl profile edit as a whole process against tessaly-simcard: the
// given settings change and the rest stays; a change the editor would refuse
// is refused with the editor's message and leaves the profile as it was.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/data_protection.h"
#include "platform/registry.h"
#include "platform/system_root.h"
#include "profiles/profile_store.h"
#include "support/process.h"
#include "support/sim_card_fixture.h"
#include "support/sim_programs.h"

namespace tessaly {
namespace {

using testing::RunResult;
using testing::RunTessalyctl;

// The tests change a profile by running tessalyctl and read it back through ProfileStore, so the
// settings they check are the stored ones. SetUp gives each test a running card and one profile,
// Office, with WPA2-PSK, AES and a known key.
class CliProfileEdit : public testing::SimCardFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartCard());
    const RunResult added = RunTessalyctl({"profile", "add", "Office", "--ssid", "OfficeWPA2", "--auth", "wpa2-psk",
                                           "--encryption", "aes", "--psk", "tessaly-office"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
  }

  profiles::StationProfile Stored(const std::string& name) {
    profiles::StationProfile profile;
    // A function that returns a value can't use ASSERT here, so a failed load is recorded, the
    // test goes on, and the caller gets whatever is in profile.
    EXPECT_TRUE(profiles::ProfileStore(*registry_, protection_, adapterKey_).LoadProfile(name, profile)) << name;
    return profile;
  }

  RunResult Edit(std::vector<std::string> args) {
    // args is a copy, so the two command words can go in front and callers start with the profile
    // name. It also lets several threads call Edit at once without sharing a list.
    args.insert(args.begin(), {"profile", "edit"});
    return RunTessalyctl(args);
  }

  platform::DataProtection protection_ = platform::DataProtection::ForCurrentUser();
};

TEST_F(CliProfileEdit, ChangesTheGivenSettingsAndKeepsTheRest) {
  // The name is matched without regard to case: office finds Office, and the output gives the
  // stored spelling.
  const RunResult edited = Edit({"office", "--power", "psm", "--cam-on-ac", "on", "--preamble", "long", "--tx-power",
                                 "50", "--rts", "500", "--frag", "1024"});
  ASSERT_EQ(edited.exitCode, 0) << edited.err;
  EXPECT_EQ(edited.out, "edited Office\n");
  const profiles::StationProfile p = Stored("Office");
  EXPECT_EQ(p.psMode, 1u);
  EXPECT_EQ(p.acPowerCam, 1u);
  EXPECT_EQ(p.preambleType, 0u);
  // The level is stored as its place in the list 100, 75, 50, 25, 10, lowest, counted from 1, so
  // 50 becomes 3.
  EXPECT_EQ(p.txPower, 3u);
  EXPECT_EQ(p.useRts, 1u);
  EXPECT_EQ(p.rtsThreshold, 500u);
  EXPECT_EQ(p.useFrag, 1u);
  EXPECT_EQ(p.fragThreshold, 1024u);
  // Untouched: the network, the security choice and the key.
  EXPECT_EQ(p.ssid, "OfficeWPA2");
  EXPECT_EQ(p.authenType, 7u);
  EXPECT_EQ(p.encryption, 6u);
  EXPECT_EQ(p.wpaPsk, "tessaly-office");

  // Turning it off clears the switch and also puts the threshold back to 2347, the top of the
  // range --rts takes, in place of the 500 set above. The registry text is read directly to check
  // that.
  ASSERT_EQ(Edit({"Office", "--rts", "off"}).exitCode, 0);
  EXPECT_EQ(Stored("Office").useRts, 0u);
  EXPECT_EQ(registry_->GetText(platform::RegRoot::LocalMachine,
                               *profiles::ProfileStore(*registry_, protection_, adapterKey_).ProfileKeyPath("Office"),
                               "RtsThresh"),
            "2347");
}

TEST_F(CliProfileEdit, CertificateFieldsGoThroughThe8021xChecks) {
  // Forty hex digits make 20 bytes, the first 0x00 and the last 0x33; the length, front and back
  // checks below rely on this.
  const std::string thumbprint = "00112233445566778899aabbccddeeff00112233";
  ASSERT_EQ(RunTessalyctl({"profile", "add", "Corp", "--ssid", "CorpNet", "--auth", "wpa2", "--identity", "alice",
                           "--tunnel-identity", "alice", "--tunnel-password", "wonderland"})
                .exitCode,
            0);
  // Validating the server needs a server name; the domain rule needs a dot inside it.
  RunResult refused = Edit({"Corp", "--server-cert", thumbprint});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("Identity required in authentication setting!"), std::string::npos) << refused.err;
  refused = Edit({"Corp", "--server-cert", "any", "--server-name", "corp.", "--name-rule", "domain"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("Invalid domain name"), std::string::npos) << refused.err;
  EXPECT_EQ(Stored("Corp").useServerCert, 0u) << "a refused edit stores nothing";

  const RunResult edited = Edit({"Corp", "--server-cert", thumbprint, "--server-name", "corp.com", "--name-rule",
                                 "domain", "--intermediate", "on", "--client-cert", thumbprint});
  ASSERT_EQ(edited.exitCode, 0) << edited.err;
  const profiles::StationProfile p = Stored("Corp");
  EXPECT_EQ(p.useServerCert, 1u);
  EXPECT_EQ(p.serverCertLen, 20u);
  EXPECT_EQ(p.serverCertData.front(), 0x00);
  EXPECT_EQ(p.serverCertData.back(), 0x33);
  EXPECT_EQ(p.useClientCert, 1u);
  EXPECT_EQ(p.clientCertLen, 20u);
  EXPECT_EQ(p.serverName, "corp.com");
  EXPECT_EQ(p.nameRule, 1u);
  EXPECT_EQ(p.intermediateCert, 1u);
  EXPECT_EQ(p.identity, "alice");
}

TEST_F(CliProfileEdit, RefusesWhatTheEditorRefusesAndLeavesTheProfileAlone) {
  // Compared as a whole after the last case, so a field changed by any refused edit shows up,
  // whichever option it belongs to.
  const profiles::StationProfile before = Stored("Office");
  struct Case {
    std::vector<std::string> args;
    // 1 means that the arguments were understood but the change was refused or the profile wasn't
    // found; 2 means that an option's value was itself malformed or out of range.
    int exitCode;
    std::string message;
  };
  // An edit is judged on the merged profile: --adhoc alone fails because of the WPA2-PSK that
  // Office already has. The 33 letters are one byte past the SSID limit. The WEP key holds an
  // accented letter as the UTF-8 bytes C3 A9, and the message names the first; its literal is
  // split because a d straight after \xA9 would be read as part of the escape.
  const Case cases[] = {
      {{"Office", "--psk", "short"}, 1, "Invalid WPA Pre-Shared key"},
      {{"Office", "--adhoc", "--ssid", "", "--auth", "open"}, 1, "Please enter SSID"},
      {{"Office", "--adhoc"}, 1, "--auth wpa2-psk is not offered for ad hoc networks"},
      {{"Office", "--ssid", std::string(33, 's')}, 1, "Please enter no more than 32 bytes"},
      {{"Office", "--adhoc", "--auth", "wpa2-psk"}, 1, "not offered"},
      {{"Office", "--channel", "6"}, 1, "--channel applies to ad hoc profiles"},
      {{"Nobody", "--power", "psm"}, 1, "no profile named 'Nobody'"},
      {{"Office", "--rts", "3000"}, 2, "--rts takes a threshold from 0 to 2347"},
      {{"Office", "--frag", "100"}, 2, "--frag takes a threshold from 256 to 2346"},
      {{"Office", "--client-cert", "abc"}, 2, "--client-cert takes a thumbprint"},
      {{"Office", "--tx-power", "60"}, 2, "--tx-power takes"},
      {{"Office", "--wep-key",
        "2:ascii:ab\xC3\xA9"
        "d"},
       2,
       "--wep-key 2: '\\xC3' is not a printable ASCII character"},
  };
  for (const Case& c : cases) {
    const RunResult r = Edit(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  EXPECT_EQ(Stored("Office"), before);
}

TEST_F(CliProfileEdit, AdHocEditFollowsTheNetworkTypeAsTheEditorDoes) {
  const RunResult edited =
      Edit({"Office", "--adhoc", "--ssid", "Picnic", "--channel", "10", "--auth", "wpa-psk", "--encryption", "tkip"});
  ASSERT_EQ(edited.exitCode, 0) << edited.err;
  const profiles::StationProfile p = Stored("Office");
  EXPECT_EQ(p.networkType, 0u);
  EXPECT_EQ(p.channel, 10u);
  EXPECT_EQ(p.authenType, 5u) << "WPA-PSK in ad hoc is WPA-None";
  EXPECT_EQ(p.wpaPsk, "tessaly-office");

  // No --auth is given: the stored 5 turns back into 4, the infrastructure form of WPA-PSK, and
  // channel 10 gives way to 1.
  ASSERT_EQ(Edit({"Office", "--infrastructure"}).exitCode, 0);
  const profiles::StationProfile back = Stored("Office");
  EXPECT_EQ(back.authenType, 4u);
  EXPECT_EQ(back.channel, 1u) << "infrastructure profiles store the first allowed channel";
}

// Edits of one profile started together: each change survives, or the edit
// that lost says so and exits 1. None of them may claim a change that is
// not stored.
TEST_F(CliProfileEdit, ConcurrentEditsOfOneProfileKeepEveryChangeOrSayWhichLost) {
  constexpr int kRounds = 6;
  const char* const txPowers[] = {"100", "75", "50", "25", "10", "lowest"};
  for (int round = 0; round < kRounds; ++round) {
    // The values move with the round, so one left by an earlier round can't pass for this one's.
    // Round 2 uses 1003, 1503 and level 3, which is txPowers[2], "50".
    const std::uint32_t rts = 1001 + static_cast<std::uint32_t>(round);
    const std::uint32_t frag = 1501 + static_cast<std::uint32_t>(round);
    const std::uint32_t txPower = static_cast<std::uint32_t>(round) + 1;  // the list position
    const std::vector<std::vector<std::string>> edits = {
        {"Office", "--rts", std::to_string(rts)},
        {"office", "--frag", std::to_string(frag)},
        {"OFFICE", "--tx-power", txPowers[round]},
    };
    // Sized before the threads start: each writes only its own element, so no lock is needed, and
    // the joins come before the first read.
    std::vector<RunResult> results(edits.size());
    std::vector<std::thread> threads;
    // i is captured by value because the loop goes on changing it while the threads run.
    for (std::size_t i = 0; i < edits.size(); ++i) threads.emplace_back([&, i] { results[i] = Edit(edits[i]); });
    for (std::thread& thread : threads) thread.join();

    const profiles::StationProfile p = Stored("Office");
    // Kept in the order of edits, since kept[i] is matched with results[i].
    const bool kept[] = {p.useRts == 1 && p.rtsThreshold == rts, p.useFrag == 1 && p.fragThreshold == frag,
                         p.txPower == txPower};
    for (std::size_t i = 0; i < edits.size(); ++i) {
      const RunResult& r = results[i];
      if (r.exitCode == 0) {
        EXPECT_EQ(r.out, "edited Office\n");
        EXPECT_TRUE(kept[i]) << "round " << round << ": '" << edits[i][1] << "' claimed but lost";
      } else {
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find("changed by others"), std::string::npos) << r.err;
      }
    }
    EXPECT_EQ(p.wpaPsk, "tessaly-office");
    EXPECT_EQ(p.ssid, "OfficeWPA2");
  }
}

}  // namespace
}  // namespace tessaly
