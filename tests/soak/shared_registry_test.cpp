// The utility, three tessalyctl loops and the card on one registry for a
// bounded time: no stored profile lost or torn, no "database is locked"
// reaching a user, no crash.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "driver/adapter_discovery.h"
#include "platform/data_protection.h"
#include "platform/device_tree.h"
#include "platform/registry.h"
#include "profiles/profile_store.h"
#include "support/process.h"
#include "support/sim_programs.h"
#include "support/test_root.h"

namespace tessaly {
namespace {

using namespace std::chrono_literals;
using testing::RunResult;
using testing::RunTessalyctl;

// This is only the sleep before the stop flag is raised; each loop then finishes its pass, so the
// test lasts somewhat longer.
constexpr auto kRunFor = 20s;
constexpr int kLoops = 3;

// Each loop thread fills its own report without a lock, and the test reads it only after joining
// the threads.
struct LoopReport {
  std::map<std::string, bool> exists;  // profile name → whether the loop left it stored
  std::vector<std::string> problems;
  int commands = 0;
};

// Exit codes from 128 up are taken as an end by signal, after the shell's 128 + signal number. A
// hang or a lock message counts even when mustSucceed is false; that flag only decides whether a
// nonzero exit is itself a problem.
void Check(const RunResult& r, const std::string& what, LoopReport& report, bool mustSucceed) {
  ++report.commands;
  if (r.timedOut || r.exitCode >= 128) report.problems.push_back(what + ": ended by a signal or hung");
  if (r.err.find("database is locked") != std::string::npos || r.out.find("database is locked") != std::string::npos) {
    report.problems.push_back(what + ": " + r.err);
  }
  if (mustSucceed && r.exitCode != 0) report.problems.push_back(what + " failed: " + r.err);
}

// The id in each name keeps the loops off one another's profiles, so a loop's own map can tell
// what must be stored at the end. The stop flag is read only between passes, so no command is left
// without its map update.
void Loop(int id, std::atomic<bool>& stop, LoopReport& report) {
  const char* ssids[] = {"Lobby", "Wep64", "HomeWPA"};
  for (int n = 0; !stop; ++n) {
    const std::string name = "L" + std::to_string(id) + "-" + std::to_string(n % 4);
    const bool stored = report.exists[name];
    if (stored) {
      // Edit by replacing, then activate or delete.
      Check(RunTessalyctl({"profile", "delete", name}), "delete " + name, report, true);
      report.exists[name] = false;
      // Every third pass leaves a deleted name absent: name 0 is added at n = 0, replaced at 4 and
      // 8, deleted at 12 and added again at 16.
      if (n % 3 == 0) continue;
    }
    std::vector<std::string> add = {"profile", "add", name, "--ssid", ssids[n % 3]};
    if (n % 3 == 1) add.insert(add.end(), {"--encryption", "wep", "--wep-key", "1:hex:0123456789"});
    if (n % 3 == 2) add.insert(add.end(), {"--auth", "wpa-psk", "--encryption", "tkip", "--psk", "tessaly-home"});
    Check(RunTessalyctl(add), "add " + name, report, true);
    report.exists[name] = true;
    // The exit code is not held against the loop here, as all loops activate different profiles on
    // the same card.
    Check(RunTessalyctl({"profile", "activate", name}), "activate " + name, report, false);
    Check(RunTessalyctl({"status"}), "status", report, true);
    Check(RunTessalyctl({"profile", "list"}), "list", report, true);
  }
}

TEST(SharedRegistry, UtilityCommandLinesAndCardKeepEveryProfileWhole) {
  testing::TestRoot root;
  testing::SimCard card = testing::StartSimCard();
  ASSERT_TRUE(card.process);
  ASSERT_FALSE(card.devicePath.empty());

  std::unique_ptr<testing::Process> utility;
  if (!std::string(TESSALY_BIN).empty()) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("XDG_RUNTIME_DIR", (root.path() / "xdg").c_str(), 1);
    std::filesystem::create_directories(root.path() / "xdg");
    std::filesystem::permissions(root.path() / "xdg", std::filesystem::perms::owner_all);
    utility = testing::Process::Start({TESSALY_BIN, "-S"});
    ASSERT_TRUE(utility);
  }

  std::atomic<bool> stop{false};
  // Sized before the threads start, because each thread holds a reference to its element and a
  // growing vector would move them.
  std::vector<LoopReport> reports(kLoops);
  std::vector<std::thread> loops;
  for (int i = 0; i < kLoops; ++i) loops.emplace_back(Loop, i, std::ref(stop), std::ref(reports[i]));
  std::this_thread::sleep_for(kRunFor);
  stop = true;
  for (auto& loop : loops) loop.join();
  if (utility) {
    EXPECT_TRUE(utility->Running()) << "the utility ended";
  }

  const std::string adapterKey = testing::SimCardAdapterKey();
  ASSERT_FALSE(adapterKey.empty());
  auto registry = platform::OpenSystemRegistry();
  ASSERT_TRUE(registry);
  // The store keeps a reference: the protection must outlive it.
  const platform::DataProtection protection = platform::DataProtection::ForCurrentUser();
  const profiles::ProfileStore store(*registry, protection, adapterKey);
  std::size_t wholeSize = 0;
  for (const LoopReport& report : reports) {
    EXPECT_GT(report.commands, 0);
    for (const std::string& problem : report.problems) ADD_FAILURE() << problem;
    for (const auto& [name, exists] : report.exists) {
      const auto path = store.ProfileKeyPath(name);
      const auto values = path ? registry->Values(platform::RegRoot::LocalMachine, *path) : std::nullopt;
      // Checked both ways: a stored profile must still be there, and a deleted one must not have
      // come back.
      EXPECT_EQ(values.has_value(), exists) << name;
      profiles::StationProfile profile;
      if (exists) {
        EXPECT_TRUE(store.LoadProfile(name, profile)) << name;
      }
      if (!values) continue;
      // Every profile is stored with the same set of values.
      if (wholeSize == 0) wholeSize = values->size();
      // The first profile found sets the size for all loops' profiles, so a partly written one
      // shows up as the odd one out.
      EXPECT_EQ(values->size(), wholeSize) << name;
    }
  }
  if (utility) utility->Terminate(10s);
}

}  // namespace
}  // namespace tessaly
