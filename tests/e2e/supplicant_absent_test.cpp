// The programs when TESSALY_SUPPLICANT names a file that is not there: the
// supplicant is not available, so tessalyctl offers no WPA kinds and shows
// no 802.1X mark, and Tessaly still brings the card into service.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <thread>

#include "support/process.h"
#include "support/sim_card_fixture.h"
#include "support/sim_programs.h"

namespace tessaly {
namespace {

using namespace std::chrono_literals;
using testing::RunResult;
using testing::RunTessalyctl;

constexpr const char* kDot1xMark = "802.1X";
// The trailing space ends the OID field, so the prefix matches this OID in full.
constexpr const char* kRatesSet = "SET 0x0D810210 ";  // OID_802_11_DESIRED_RATES: late in the first activation

class WithoutSupplicant : public testing::SimCardFixture {
 protected:
  // The variable lives in the test process and is inherited by every program it starts, so it is
  // removed before another test runs.
  void TearDown() override { ::unsetenv("TESSALY_SUPPLICANT"); }

  // Points into the test's own root at a name that is not created there. The last argument
  // replaces a value already set. Only programs started after this call see it.
  void DropSupplicant() { ::setenv("TESSALY_SUPPLICANT", (root_ / "missing-supplicant.so").c_str(), 1); }
};

TEST_F(WithoutSupplicant, CliOffersNoWpaAndShowsNo8021xMark) {
  // Stored while the simulated library is there: 802.1X over an open network.
  const RunResult dot1x =
      RunTessalyctl({"profile", "add", "Corp", "--ssid", "CorpNet", "--auth", "open", "--eap", "peap", "--identity",
                     "alice", "--tunnel-identity", "alice", "--tunnel-password", "wonderland"});
  ASSERT_EQ(dot1x.exitCode, 0) << dot1x.err;
  const RunResult withLibrary = RunTessalyctl({"profile", "list"});
  ASSERT_EQ(withLibrary.exitCode, 0) << withLibrary.err;
  // Serves as the control: the mark is shown while the library is present, so its absence later
  // comes from the library and not from the profile.
  EXPECT_NE(withLibrary.out.find(kDot1xMark), std::string::npos) << withLibrary.out;

  DropSupplicant();
  const RunResult wpa = RunTessalyctl({"profile", "add", "Office", "--ssid", "OfficeWPA2", "--auth", "wpa2-psk",
                                       "--encryption", "aes", "--psk", "tessaly-office"});
  EXPECT_EQ(wpa.exitCode, 1);
  EXPECT_NE(wpa.err.find("needs the 802.1X supplicant"), std::string::npos) << wpa.err;
  EXPECT_NE(wpa.err.find("no supplicant library at " + (root_ / "missing-supplicant.so").string()), std::string::npos)
      << wpa.err;

  const RunResult list = RunTessalyctl({"profile", "list"});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  // The one line left is "Corp", stored earlier; a second would mean the refused add had written
  // something.
  EXPECT_EQ(testing::SplitLines(list.out).size(), 1u) << "nothing stored for the refused profile:\n" << list.out;
  EXPECT_NE(list.out.find("Corp"), std::string::npos) << list.out;
  // "Corp" still uses 802.1X in the store, so the mark follows what the supplicant offers at
  // listing time as well as the profile.
  EXPECT_EQ(list.out.find(kDot1xMark), std::string::npos) << list.out;
}

TEST_F(WithoutSupplicant, UtilityStartsAndBringsTheCardIntoService) {
  if (std::string(TESSALY_BIN).empty()) GTEST_SKIP() << "built without the windows";
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::setenv("XDG_RUNTIME_DIR", (root_ / "xdg").c_str(), 1);
  std::filesystem::create_directories(root_ / "xdg");
  // The XDG rules require the runtime directory to be accessible to its owner only, and Qt checks
  // this.
  std::filesystem::permissions(root_ / "xdg", std::filesystem::perms::owner_all);
  // Must come before the start below, because the child takes its environment at that moment.
  DropSupplicant();

  std::unique_ptr<testing::Process> utility = testing::Process::Start({TESSALY_BIN});
  ASSERT_NE(utility, nullptr);
  bool activated = false;
  // Polls up to 300 times with 100 ms pauses, about 30 seconds plus the time to read the traces.
  // It stops early once the set is seen or the process has ended, so a crash does not cost the
  // full wait.
  for (int attempt = 0; attempt < 300 && !activated && utility->Running(); ++attempt) {
    // Tests whether a line begins with the prefix; the flag keeps an earlier hit while the
    // remaining lines are scanned.
    for (const std::string& line : testing::SimcardTrace()) activated = activated || line.rfind(kRatesSet, 0) == 0;
    if (!activated) std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(activated) << "no activation reached the card";
  EXPECT_TRUE(utility->Running()) << "Tessaly ended without its supplicant";
  utility->Terminate(10s);
}

}  // namespace
}  // namespace tessaly
