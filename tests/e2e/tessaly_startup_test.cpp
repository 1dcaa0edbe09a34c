// Tessaly as a whole process against tessaly-simcard: started on the
// offscreen platform with a fresh system root, it brings the card into
// service (a scan, then an activation carrying the adapter-wide settings of
// the stored configuration), and a second copy ends at once. Its sheet has
// no Profile page while the competing service manages the card.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <thread>

#include "platform/registry.h"
#include "shell/zero_config.h"
#include "support/process.h"
#include "support/sim_card_fixture.h"
#include "support/sim_programs.h"

namespace tessaly {
namespace {

using namespace std::chrono_literals;
using testing::Process;
using testing::RunProgram;

constexpr const char* kScanSet = "0x0D81011A";  // OID_802_11_BSSID_LIST_SCAN, set
constexpr const char* kWirelessModeSet = "0x0DF1010C";
constexpr const char* kAdvancedConfigSet = "0x0DF10111";
constexpr const char* kRatesSet = "0x0D810210";  // OID_802_11_DESIRED_RATES, set

struct TraceLine {
  std::string oid;
  std::string payload;
};

std::vector<TraceLine> ReadTrace() {
  std::vector<TraceLine> trace;
  const testing::RunResult result = testing::RunSimcardCtl({"trace"});
  for (const std::string& line : testing::SplitLines(result.out)) {
    // "SET 0xOID HEX [refused]"
    if (line.rfind("SET ", 0) != 0) continue;
    const std::size_t oidEnd = line.find(' ', 4);
    TraceLine entry;
    entry.oid = line.substr(4, oidEnd == std::string::npos ? std::string::npos : oidEnd - 4);
    if (oidEnd != std::string::npos) {
      const std::size_t payloadEnd = line.find(' ', oidEnd + 1);
      entry.payload =
          line.substr(oidEnd + 1, payloadEnd == std::string::npos ? std::string::npos : payloadEnd - oidEnd - 1);
    }
    trace.push_back(entry);
  }
  return trace;
}

std::optional<std::size_t> FirstIndex(const std::vector<TraceLine>& trace, const std::string& oid) {
  for (std::size_t i = 0; i < trace.size(); ++i) {
    if (trace[i].oid == oid) return i;
  }
  return std::nullopt;
}

class TessalyStartupTest : public testing::SimCardFixture {
 protected:
  void SetUp() override {
    if (std::string(TESSALY_BIN).empty()) GTEST_SKIP() << "built without the windows";
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("XDG_RUNTIME_DIR", (root_.path() / "xdg").c_str(), 1);
    std::filesystem::create_directories(root_.path() / "xdg");
    std::filesystem::permissions(root_.path() / "xdg", std::filesystem::perms::owner_all);
    StartCard();
  }

  // Waits until the trace holds `oid`; the trace then.
  std::vector<TraceLine> WaitForSet(const std::string& oid) {
    std::vector<TraceLine> trace;
    for (int attempt = 0; attempt < 300; ++attempt) {
      trace = ReadTrace();
      if (FirstIndex(trace, oid)) break;
      std::this_thread::sleep_for(100ms);
    }
    return trace;
  }
};

TEST_F(TessalyStartupTest, BringsTheCardIntoServiceWithTheStoredAdapterSettings) {
  // A stored configuration that differs from every default: B only, transmit
  // burst on, all rates.
  {
    const std::string key = adapterKey_;
    ASSERT_FALSE(key.empty());
    auto registry = platform::OpenRegistry(root_.path() / "registry.db");
    ASSERT_NE(registry, nullptr);
    ASSERT_TRUE(registry->SetText(platform::RegRoot::LocalMachine, key, "WirelessMode", "1"));
    ASSERT_TRUE(registry->SetText(platform::RegRoot::LocalMachine, key, "TXBurst", "1"));
    ASSERT_TRUE(registry->SetText(platform::RegRoot::LocalMachine, key, "TransRate", "0"));
  }

  std::unique_ptr<Process> utility = Process::Start({TESSALY_BIN});
  ASSERT_NE(utility, nullptr);
  const std::vector<TraceLine> trace = WaitForSet(kRatesSet);
  ASSERT_TRUE(utility->Running()) << "Tessaly ended early";

  const auto scan = FirstIndex(trace, kScanSet);
  const auto mode = FirstIndex(trace, kWirelessModeSet);
  const auto advanced = FirstIndex(trace, kAdvancedConfigSet);
  const auto rates = FirstIndex(trace, kRatesSet);
  ASSERT_TRUE(scan && mode && advanced && rates) << "trace of " << trace.size() << " sets";
  EXPECT_LT(*scan, *mode) << "the first scan comes before the activation";
  EXPECT_EQ(trace[*mode].payload, "01000000");
  ASSERT_EQ(trace[*advanced].payload.size(), 64u) << "32-byte advanced configuration";
  EXPECT_EQ(trace[*advanced].payload.substr(0, 8), "01000000") << "TXBurst at offset 0";
  EXPECT_EQ(trace[*rates].payload, "160b040200000000") << "the B-only rate set";

  // A second copy hands over to the first (which brings its sheet forward)
  // and ends without the "already running" message; the first goes on.
  const testing::RunResult second = RunProgram({TESSALY_BIN}, 30s);
  EXPECT_FALSE(second.timedOut);
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_EQ(second.err.find("is already running"), std::string::npos) << second.err;
  EXPECT_TRUE(utility->Running());

  // SIGTERM ends it like any other process; the lock goes with it.
  utility->Terminate(10s);
}

struct PagesCase {
  const char* label;
  bool serviceManagesCard;
  bool profilePageShown;
};

class TessalySheetPages : public TessalyStartupTest, public ::testing::WithParamInterface<PagesCase> {};

// The picture mode prints the sheet's pages: the line the machine checks
// read to see the rule from outside the process.
TEST_P(TessalySheetPages, TheProfilePageIsShownOnlyWhileThisUtilityManagesTheCard) {
  if (GetParam().serviceManagesCard) {
    // The service runs, and a card without an entry of its own is its card.
    ASSERT_TRUE(registry_->CreateKey(platform::RegRoot::LocalMachine, shell::kZeroConfigServiceKey));
    ASSERT_TRUE(registry_->SetDword(platform::RegRoot::LocalMachine, shell::kZeroConfigServiceKey,
                                    shell::kZeroConfigStateValue,
                                    static_cast<std::uint32_t>(shell::ServiceState::kRunning)));
  }
  const std::string picture = (root_.path() / "sheet.png").string();
  const testing::RunResult run = RunProgram({"/usr/bin/env", "TESSALY_SCREENSHOT=" + picture, TESSALY_BIN}, 60s);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::string pages;
  for (const std::string& line : testing::SplitLines(run.out)) {
    if (line.rfind("Pages: ", 0) == 0) pages = line.substr(7);
  }
  ASSERT_NE(pages.find("Site Survey"), std::string::npos) << run.out;
  EXPECT_EQ(pages.find("Profile") != std::string::npos, GetParam().profilePageShown) << pages;
}

INSTANTIATE_TEST_SUITE_P(Managers, TessalySheetPages,
                         ::testing::Values(PagesCase{"ThisUtility", false, true},
                                           PagesCase{"CompetingService", true, false}),
                         [](const ::testing::TestParamInfo<PagesCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace tessaly
