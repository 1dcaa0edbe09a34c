// tessalyctl advanced and radio as whole processes against tessaly-simcard:
// what reaches the card (its set trace), what is stored, and that a second
// Apply of the same values sends only what Apply always sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry.h"
#include "support/process.h"
#include "support/sim_card_fixture.h"
#include "support/sim_programs.h"

namespace tessaly {
namespace {

using namespace std::chrono_literals;
using platform::RegRoot;
using testing::HasLine;
using testing::RunResult;
using testing::RunSimcardCtl;
using testing::RunTessalyctl;
using testing::SimcardTrace;

// These heads carry the OID in its set form, with bit 0x00800000 on: the radio's 0x0D710108
// appears in the trace as 0x0DF10108.
constexpr const char* kModeSet = "SET 0x0DF1010C";
constexpr const char* kAdvancedSet = "SET 0x0DF10111";
constexpr const char* kRegionSet = "SET 0x0DF10107";
constexpr const char* kRatesSet = "SET 0x0D810210";
constexpr const char* kCcxSet = "SET 0x0DF1011E";
constexpr const char* kRadioSet = "SET 0x0DF10108";

// The "SET 0xOID" heads of the trace, in order.
std::vector<std::string> TraceHeads() {
  std::vector<std::string> heads;
  // The search starts behind "SET " and so finds the space after the OID: "SET 0x0DF1010C
  // 01000000" becomes "SET 0x0DF1010C". A line without a payload is kept whole.
  for (const std::string& line : SimcardTrace()) heads.push_back(line.substr(0, line.find(' ', 4)));
  return heads;
}

class CliAdvancedTest : public testing::SimCardFixture {
 protected:
  void ClearTrace() { ASSERT_EQ(RunSimcardCtl({"clear-trace"}).exitCode, 0); }

  // Renders the adapter key as name=data strings so that two snapshots can be compared in one
  // step. A key that cannot be read gives the same empty list as a key without values.
  std::vector<std::string> StoredValues() {
    std::vector<std::string> out;
    const auto values = registry_->Values(RegRoot::LocalMachine, adapterKey_);
    for (const auto& value : values.value_or(std::vector<platform::RegValue>{})) {
      out.push_back(value.name + "=" + std::string(value.data.begin(), value.data.end()));
    }
    return out;
  }

  std::optional<std::string> Stored(const char* name) {
    return registry_->GetText(RegRoot::LocalMachine, adapterKey_, name);
  }
};

// The trace is compared as a whole and in order, so one additional set fails the test as surely as
// a missing one. The first run sends five sets. The second drops the wireless mode and advanced
// sets, whose values have not changed, and repeats region, rates and ccx.
TEST_F(CliAdvancedTest, SecondApplyOfTheSameValuesSendsOnlyWhatApplyAlwaysSends) {
  const std::vector<std::string> set = {"advanced",        "set",          "wireless-mode=1", "tx-burst=on", "ccx=on",
                                        "fast-roaming=on", "roam-dbm=-75", "limit=500",       "region=2"};
  ClearTrace();
  const RunResult first = RunTessalyctl(set);
  ASSERT_EQ(first.exitCode, 0) << first.err;
  // The word carries two of the numbers given: 0x01F4 is 500, the limit, and 0x4B is 75, the
  // roam-dbm without its sign. The trace below shows the same word with its lowest byte first, as
  // 3f4bf401.
  EXPECT_TRUE(HasLine(first.out, "ccx2control: 0x01F44B3F")) << first.out;
  const std::vector<std::string> trace = SimcardTrace();
  auto has = [&trace](const std::string& line) { return std::find(trace.begin(), trace.end(), line) != trace.end(); };
  EXPECT_TRUE(has(std::string(kModeSet) + " 01000000"));
  EXPECT_TRUE(has(std::string(kRegionSet) + " 02000000"));
  // In the 500 kbps units of 802.11, 0x16, 0x0b, 4 and 2 are 11, 5.5, 2 and 1 Mbps, the rates of
  // 802.11b, which wireless-mode=1 selects.
  EXPECT_TRUE(has(std::string(kRatesSet) + " 160b040200000000"));
  EXPECT_TRUE(has(std::string(kCcxSet) + " 3f4bf401"));
  EXPECT_EQ(TraceHeads(), (std::vector<std::string>{kModeSet, kAdvancedSet, kRegionSet, kRatesSet, kCcxSet}));
  EXPECT_EQ(Stored("WirelessMode"), "1");
  EXPECT_EQ(Stored("TXBurst"), "1");

  ClearTrace();
  const RunResult second = RunTessalyctl(set);
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(TraceHeads(), (std::vector<std::string>{kRegionSet, kRatesSet, kCcxSet}));

  const RunResult show = RunTessalyctl({"advanced", "show"});
  ASSERT_EQ(show.exitCode, 0) << show.err;
  for (const char* line : {"wireless-mode: 1 (802.11 B only)", "tx-burst: on", "roam-dbm: -75", "limit: 500",
                           "region: 2 (2: ETSI, CH1-13)", "ccx2control: 0x01F44B3F", "radio: on"}) {
    EXPECT_TRUE(HasLine(show.out, line)) << line << "\n" << show.out;
  }
}

// Several cases put a valid setting before the bad one, such as ccx=on before limit=2001, so a
// command that stored or sent settings one by one would be caught. The numbers lie just past their
// ranges. A refused value exits with 1, an unknown key with 2.
TEST_F(CliAdvancedTest, OutOfRangeNumbersAndUnofferedChoicesChangeNothing) {
  ClearTrace();
  const std::vector<std::string> before = StoredValues();
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* message;
  };
  const Case cases[] = {
      {{"advanced", "set", "ccx=on", "limit=2001"}, 1, "Please enter an integer between 0 and 2000."},
      {{"advanced", "set", "fast-roaming=on", "roam-dbm=-91"}, 1, "Please enter an integer between -90 and -60."},
      {{"advanced", "set", "wireless-mode=1", "tx-rate=7"}, 1, "tx-rate 7 is not offered here (0 to 4)"},
      {{"advanced", "set", "wireless-mode=4"}, 1, "wireless-mode 4 is not offered here (0 to 3)"},
      {{"advanced", "set", "cckm=on"}, 1, "cckm cannot be set: needs ccx=on"},
      {{"advanced", "set", "speed=9"}, 2, "is not KEY=VALUE with a known key"},
  };
  for (const Case& c : cases) {
    const RunResult result = RunTessalyctl(c.args);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.message;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
  // The trace was cleared once before the loop, so this covers every case together.
  EXPECT_TRUE(SimcardTrace().empty());
  EXPECT_EQ(StoredValues(), before);
}

TEST_F(CliAdvancedTest, RadioSwitchTurnsTheCardsRadioOffAndOn) {
  ClearTrace();
  const RunResult off = RunTessalyctl({"radio", "off"});
  ASSERT_EQ(off.exitCode, 0) << off.err;
  EXPECT_EQ(SimcardTrace().front(), std::string(kRadioSet) + " 00000000");
  EXPECT_EQ(Stored("Radio"), "1") << "1 means off";
  EXPECT_TRUE(HasLine(RunTessalyctl({"status"}).out, "status: RF OFF"));
  EXPECT_TRUE(HasLine(RunTessalyctl({"advanced", "show"}).out, "radio: off"));

  const RunResult on = RunTessalyctl({"radio", "on"});
  ASSERT_EQ(on.exitCode, 0) << on.err;
  EXPECT_EQ(Stored("Radio"), "0");
  // The configuration in force went out again after the switch.
  const std::vector<std::string> heads = TraceHeads();
  // The trace was not cleared after the switch to off, and heads carry no payload, so the first
  // match is the off set. The search that starts behind it has to find the one for on.
  const auto radioOn = std::find(heads.begin(), heads.end(), kRadioSet);
  ASSERT_NE(std::find(radioOn + 1, heads.end(), kRadioSet), heads.end());
  EXPECT_NE(std::find(heads.begin(), heads.end(), "SET 0x0D810102"), heads.end()) << "the SSID joined";
  std::string status;
  // The link may come up after the command has ended, so the status is polled, with up to 50
  // pauses of 100 ms, about 5 seconds plus the time of the commands.
  for (int attempt = 0; attempt < 50 && !HasLine(status, "status: Connected"); ++attempt) {
    std::this_thread::sleep_for(100ms);
    status = RunTessalyctl({"status"}).out;
  }
  EXPECT_TRUE(HasLine(status, "status: Connected")) << status;
}

TEST_F(CliAdvancedTest, ARadioSwitchTheCardRefusesFailsAndChangesNothing) {
  struct Case {
    const char* to;
    const char* shown;  // what `advanced show` says of the radio afterwards
  };
  const Case cases[] = {{"off", "radio: on"}, {"on", "radio: off"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    // Switching on is a change only from off, so the radio is turned off first, while the card
    // still accepts the set.
    if (std::string(c.to) == "on") {
      ASSERT_EQ(RunTessalyctl({"radio", "off"}).exitCode, 0);
    }
    // Kept as an optional, so a value that was absent before must also be absent afterwards.
    const std::optional<std::string> before = Stored("Radio");
    ASSERT_EQ(RunSimcardCtl({"refuse", "0x0D710108", "1000"}).exitCode, 0);
    // Clearing after the preparation leaves the refused switch alone in the trace. Refused sets
    // are recorded too, which is why three tries can be counted below.
    ClearTrace();

    const RunResult r = RunTessalyctl({"radio", c.to});
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.err.find(std::string("the card refused to switch the radio ") + c.to), std::string::npos) << r.err;
    EXPECT_FALSE(HasLine(r.out, std::string("radio: ") + c.to)) << r.out;
    EXPECT_EQ(Stored("Radio"), before);
    const std::vector<std::string> heads = TraceHeads();
    EXPECT_EQ(std::count(heads.begin(), heads.end(), kRadioSet), 3) << "three tries";
    EXPECT_EQ(std::find(heads.begin(), heads.end(), "SET 0x0D810102"), heads.end()) << "no configuration sent";

    // The refusal is lifted here because the next case starts with a switch to off that has to
    // succeed.
    ASSERT_EQ(RunSimcardCtl({"refuse", "0x0D710108", "0"}).exitCode, 0);
    EXPECT_TRUE(HasLine(RunTessalyctl({"advanced", "show"}).out, c.shown));
  }
}

TEST_F(CliAdvancedTest, UsageErrors) {
  // The first element spells out its type so that the compiler can deduce the list's element type.
  // The bare braces after it are converted to that type.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"advanced"},
                                               {"advanced", "set"},
                                               {"advanced", "show", "extra"},
                                               {"radio"},
                                               {"radio", "maybe"}}) {
    EXPECT_EQ(RunTessalyctl(args).exitCode, 2) << args.back();
  }
  EXPECT_EQ(RunTessalyctl({"advanced", "--help"}).exitCode, 0);
}

}  // namespace
}  // namespace tessaly
