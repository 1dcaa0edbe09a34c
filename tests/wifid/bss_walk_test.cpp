// The walk of the supplicant's BSS table against a supplicant that answers
// as wpa_supplicant does (FIRST, NEXT-<id>, LAST by the ids of its table),
// with some replies spoiled and a clock that each request moves on.
#include "wifi/bss_walk.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tessaly::wifi {
namespace {

using namespace std::chrono_literals;

std::string EntryReply(long id) {
  char mac[18];
  std::snprintf(mac, sizeof mac, "02:00:00:00:%02lx:%02lx", (id >> 8) & 0xFF, id & 0xFF);
  return "id=" + std::to_string(id) + "\nbssid=" + mac + "\nfreq=2412\nlevel=-50\nie=0000\n";
}

class TableSupplicant final : public WpaControl {
 public:
  std::optional<std::string> Request(std::string_view text) override {
    const std::string command(text);
    commands.push_back(command);
    clock += perRequest;
    if (const auto spoiled = spoil.find(command); spoiled != spoil.end()) return spoiled->second;
    if (command == "BSS LAST") {
      if (!knowsLast) return std::string("UNKNOWN COMMAND\n");
      return ids.empty() ? std::string() : EntryReply(ids.back());
    }
    if (command == "BSS FIRST") return ids.empty() ? std::string() : EntryReply(ids.front());
    if (command.rfind("BSS NEXT-", 0) == 0) {
      const long after = std::stol(command.substr(9));
      for (std::size_t i = 0; i + 1 < ids.size(); ++i) {
        if (ids[i] == after) return EntryReply(ids[i + 1]);
      }
      return std::string();  // the last entry, or an id the table does not hold
    }
    return std::string("UNKNOWN COMMAND\n");
  }

  std::vector<long> ids;                                    // the table, in order
  std::map<std::string, std::optional<std::string>> spoil;  // command → its spoiled reply
  bool knowsLast = true;
  std::chrono::milliseconds perRequest{0};
  std::chrono::steady_clock::time_point clock{};
  std::vector<std::string> commands;
};

std::vector<long> IdsOf(const std::vector<ScannedBss>& scanned) {
  std::vector<long> ids;
  for (const ScannedBss& bss : scanned) ids.push_back(bss.bssid[4] * 256 + bss.bssid[5]);
  return ids;
}

std::vector<long> Range(long from, long to) {
  std::vector<long> ids;
  for (long id = from; id <= to; ++id) ids.push_back(id);
  return ids;
}

TEST(BssWalk, AnEntryThatCannotBeReadIsPassedOverAndTheRestAreKept) {
  struct Case {
    const char* name;
    std::vector<long> table;
    std::map<std::string, std::optional<std::string>> spoil;
    bool knowsLast;
    std::vector<long> read;
  };
  const Case cases[] = {
      {"every entry readable", Range(1, 5), {}, true, Range(1, 5)},
      {"FAIL after entry 2", Range(1, 5), {{"BSS NEXT-2", "FAIL\n"}}, true, {1, 2, 4, 5}},
      {"an empty reply after entry 2", Range(1, 5), {{"BSS NEXT-2", ""}}, true, {1, 2, 4, 5}},
      {"no reply after entry 2", Range(1, 5), {{"BSS NEXT-2", std::nullopt}}, true, {1, 2, 4, 5}},
      {"two unreadable in a row",
       Range(1, 6),
       {{"BSS NEXT-2", "FAIL\n"}, {"BSS NEXT-3", "FAIL\n"}},
       true,
       {1, 2, 5, 6}},
      {"an entry without a BSSID", Range(1, 4), {{"BSS NEXT-2", "id=3\nfreq=2412\n"}}, true, {1, 2, 4}},
      {"the first entry unreadable", Range(0, 3), {{"BSS FIRST", "FAIL\n"}}, true, {1, 2, 3}},
      {"ids with gaps", {3, 10, 11, 40}, {{"BSS NEXT-3", "FAIL\n"}}, true, {3, 11, 40}},
      {"a supplicant without BSS LAST", Range(1, 5), {{"BSS NEXT-2", "FAIL\n"}}, false, {1, 2, 4, 5}},
      {"an empty table", {}, {}, true, {}},
  };
  for (const Case& c : cases) {
    TableSupplicant supplicant;
    supplicant.ids = c.table;
    supplicant.spoil = c.spoil;
    supplicant.knowsLast = c.knowsLast;
    EXPECT_EQ(IdsOf(WalkBssTable(supplicant)), c.read) << c.name;
  }
}

TEST(BssWalk, ItsRequestsAreBounded) {
  // The last entry reached, the walk asks BSS LAST once and stops.
  TableSupplicant complete;
  complete.ids = Range(1, 3);
  WalkBssTable(complete);
  EXPECT_EQ(complete.commands,
            (std::vector<std::string>{"BSS FIRST", "BSS NEXT-1", "BSS NEXT-2", "BSS NEXT-3", "BSS LAST"}));
  // Without BSS LAST, a few ids past the end are tried.
  TableSupplicant noLast;
  noLast.ids = Range(1, 3);
  noLast.knowsLast = false;
  WalkBssTable(noLast);
  EXPECT_EQ(noLast.commands.size(), 5u + static_cast<std::size_t>(kMaxBssIdGap));
  // A table too long for the buffer stops at its bound.
  TableSupplicant huge;
  huge.ids = Range(1, 1000);
  EXPECT_EQ(WalkBssTable(huge).size(), kMaxScanEntries);
  // A supplicant that answers nothing costs a bounded number of requests.
  TableSupplicant silent;
  silent.ids = Range(1000, 1000 + static_cast<long>(kMaxBssRequests) * 2);
  silent.spoil["BSS FIRST"] = std::nullopt;
  for (long id = 0; id <= silent.ids.back(); ++id) silent.spoil["BSS NEXT-" + std::to_string(id)] = std::nullopt;
  EXPECT_TRUE(WalkBssTable(silent).empty());
  EXPECT_EQ(silent.commands.size(), kMaxBssRequests);
}

TEST(BssWalk, ALongListGetsTheTimeItNeedsUpToItsBudget) {
  struct Case {
    const char* name;
    std::chrono::milliseconds perRequest;
    std::size_t read;
  };
  const Case cases[] = {
      {"200 entries at 30 ms each", 30ms, 200},
      {"200 entries at 100 ms each: what the budget allows", 100ms, static_cast<std::size_t>(kBssWalkBudget / 100ms)},
  };
  for (const Case& c : cases) {
    TableSupplicant slow;
    slow.ids = Range(1, 200);
    slow.perRequest = c.perRequest;
    EXPECT_EQ(WalkBssTable(slow, [&slow] { return slow.clock; }).size(), c.read) << c.name;
  }
}

}  // namespace
}  // namespace tessaly::wifi
