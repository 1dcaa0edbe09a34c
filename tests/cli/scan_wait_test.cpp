/*
 * Runs the wait for a finished scan against a fake card that replays scripted BSS lists, and
 * checks the file in which the last list is remembered. The wait tests give AwaitScanList the list
 * already fetched and the one from before the scan, then look at the returned state, the list left
 * in the argument and how many further queries the card answered. The memory tests store a list
 * with a time through RememberScanList and question IsRecentScanList with other times and lists.
 * Times are passed in as plain numbers, so freshness does not depend on the real clock.
 */
#include "cli/scan_wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/oid_catalog.h"
#include "platform/event_loop.h"
#include "scanlist/bss_list_builder.h"
#include "support/test_root.h"

namespace tessaly::cli {
namespace {

using List = std::vector<std::uint8_t>;

// One network whose signal strength is the only thing that varies, so kOld and kNew differ by rssi
// alone and must still count as different lists.
List ListOf(std::int32_t rssi) {
  testing::TestBssEntry entry;
  entry.ssid = "OfficeWPA2";
  entry.rssi = rssi;
  return testing::BuildBssList({entry});
}

const List kEmpty = testing::BuildBssList({});
const List kOld = ListOf(-70);
const List kNew = ListOf(-55);

// A card whose scan takes longer than the queue's fetch: its BSS list
// answers are given in turn, the last one over and over.
class SlowScanTransport final : public platform::DeviceTransport {
 public:
  explicit SlowScanTransport(std::vector<List> answers) : answers_(std::move(answers)) {}
  std::unique_ptr<platform::DeviceConnection> Open(const std::string& path) override {
    if (path.empty() || gone) return nullptr;
    return std::make_unique<Connection>(*this);
  }
  int queries = 0;
  bool gone = false;

 private:
  class Connection final : public platform::DeviceConnection {
   public:
    explicit Connection(SlowScanTransport& owner) : owner_(owner) {}
    bool Request(std::uint32_t oid, std::span<std::uint8_t> payload, std::uint32_t& bytesReturned) override {
      // A refused request returns before queries is advanced, so the count covers answered list
      // requests only.
      if (oid != driver::OID_802_11_BSSID_LIST || owner_.gone) return false;
      // The index stops at the last answer: with two answers, three queries read entries 0, 1 and
      // 1. The list of answers must hold at least one entry, or size() - 1 wraps around.
      const auto index = std::min<std::size_t>(static_cast<std::size_t>(owner_.queries++), owner_.answers_.size() - 1);
      const List& answer = owner_.answers_[index];
      std::copy_n(answer.begin(), std::min(answer.size(), payload.size()), payload.begin());
      bytesReturned = static_cast<std::uint32_t>(answer.size());
      return true;
    }

   private:
    // The query count lives in the transport, so it carries on when the channel opens another
    // connection. The transport must outlive its connections.
    SlowScanTransport& owner_;
  };
  std::vector<List> answers_;
};

TEST(ScanWait, WaitsWhileTheCardStillGivesTheListFromBeforeTheScan) {
  struct Case {
    const char* name;
    List before;
    List fetched;               // what the queue's fetch found
    std::vector<List> answers;  // the card's answers to the fetches after it
    bool radioOn;
    ScanListState state;
    List result;
    int queries;  // -1: fetched until the bound
  };
  const Case cases[] = {
      {"cold radio, the list comes late", kEmpty, kEmpty, {kEmpty, kEmpty, kNew}, true, ScanListState::kNew, kNew, 3},
      {"old list replaced late", kOld, kOld, {kOld, kNew}, true, ScanListState::kNew, kNew, 2},
      {"new list at the fetch", kOld, kNew, {kOld}, true, ScanListState::kNew, kNew, 0},
      {"nothing ever heard", kEmpty, kEmpty, {kEmpty}, true, ScanListState::kEmpty, kEmpty, -1},
      {"old list never replaced", kOld, kOld, {kOld}, true, ScanListState::kUnchanged, kOld, -1},
      {"radio off", kEmpty, kEmpty, {kNew}, false, ScanListState::kRadioOff, kEmpty, 0},
  };
  const ScanWaitLimits limits{std::chrono::milliseconds(1), std::chrono::milliseconds(40)};
  for (const Case& c : cases) {
    SlowScanTransport transport(c.answers);
    platform::EventLoop loop;
    driver::OidChannel channel(transport, loop);
    channel.SetDevicePath("card");
    // AwaitScanList replaces this list in place, so each case works on a copy.
    List list = c.fetched;
    EXPECT_EQ(AwaitScanList(channel, loop, list, c.before, c.radioOn, std::chrono::milliseconds(0), limits), c.state)
        << c.name;
    EXPECT_TRUE(SameBssList(list, c.result)) << c.name;
    if (c.queries >= 0) {
      EXPECT_EQ(transport.queries, c.queries) << c.name;
    } else {
      // How often the card is asked before the bound depends on timing, so only a lower limit
      // holds: two queries show that the wait asked again.
      EXPECT_GE(transport.queries, 2) << c.name;
    }
  }
}

TEST(ScanWait, ACardThatGoesAwayEndsTheWaitWithTheListItHad) {
  SlowScanTransport transport({kEmpty});
  // Set before the first request, so Open yields nullptr and the scripted kEmpty can never arrive.
  // Finding kOld afterwards shows that a failed fetch leaves the list alone.
  transport.gone = true;
  platform::EventLoop loop;
  driver::OidChannel channel(transport, loop);
  channel.SetDevicePath("card");
  List list = kOld;
  EXPECT_EQ(AwaitScanList(channel, loop, list, kOld, true, std::chrono::milliseconds(0),
                          {std::chrono::milliseconds(1), std::chrono::seconds(5)}),
            ScanListState::kUnchanged);
  EXPECT_TRUE(SameBssList(list, kOld));
}

TEST(ScanWait, ARememberedListServesOnlyWhileFreshAndUnchanged) {
  testing::TestRoot root;
  const std::string file = (root / "last-scan").string();
  using std::chrono::milliseconds;
  RememberScanList(file, kNew, milliseconds(100000));
  const milliseconds bound(5000);
  struct Case {
    const char* name;
    List list;
    milliseconds now;
    bool recent;
  };
  // The list was stored at 100000 with a bound of 5000. At 101000 its age is 1000 and it is
  // recent; at 105000 the age equals the bound and is already too old; at 99000 the age would be
  // -1000, which does not count as fresh.
  const Case cases[] = {
      {"same list, a moment later", kNew, milliseconds(101000), true},
      {"same list, too old", kNew, milliseconds(105000), false},
      {"another list", kOld, milliseconds(101000), false},
      {"an empty list", kEmpty, milliseconds(101000), false},
      {"a clock that went back", kNew, milliseconds(99000), false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsRecentScanList(file, c.list, c.now, bound), c.recent) << c.name;
  // The age would be just 1 ms and the list is the same, so the absent file alone makes this
  // false.
  EXPECT_FALSE(IsRecentScanList((root / "none").string(), kNew, milliseconds(100001), bound));
}

TEST(ScanWait, RememberingFollowsNoLink) {
  testing::TestRoot root;
  const std::filesystem::path target = root / "target";
  std::ofstream(target) << "keep";
  std::filesystem::create_symlink(target, root / "last-scan");
  // The path is a link to a file that already has content; a write that followed it would replace
  // "keep".
  RememberScanList((root / "last-scan").string(), kNew, std::chrono::milliseconds(1));
  std::ifstream in(target);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "keep");
}

}  // namespace
}  // namespace tessaly::cli
