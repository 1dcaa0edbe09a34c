// tessalyctl connect as a whole process against tessaly-simcard's default
// world: a hidden network joined by the entered SSID, a WEP network with its
// key, and refusals that leave the card and the registry as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "driver/oid_catalog.h"
#include "platform/registry.h"
#include "support/process.h"
#include "support/sim_card_fixture.h"
#include "support/sim_programs.h"

namespace tessaly {
namespace {

using testing::RunResult;
using testing::RunTessalyctl;
using testing::SimcardTrace;

// A trace line for a set carries the OID with its set flag, so the flag is ORed in before the
// compare. The text is 15 characters long, well within the buffer, and the trailing space belongs
// to the prefix so that what follows it is the payload alone.
std::string SetPrefix(std::uint32_t oid) {
  char text[32];
  std::snprintf(text, sizeof text, "SET 0x%08X ", oid | driver::OID_SET_FLAG);
  return text;
}

// The payloads of every set of `oid` in the card's trace, in order.
std::vector<std::string> Payloads(const std::vector<std::string>& trace, std::uint32_t oid) {
  // The result is empty when the OID was never set, which the tests below use as proof that no
  // such request was sent. Payloads are hex text, two characters to a byte, so byte n of a record
  // starts at character 2n.
  std::vector<std::string> payloads;
  const std::string prefix = SetPrefix(oid);
  for (const std::string& line : trace) {
    // rfind with position 0 matches at the start of the line only, so the same text further along
    // does not count.
    if (line.rfind(prefix, 0) == 0) payloads.push_back(line.substr(prefix.size()));
  }
  return payloads;
}

class CliConnect : public testing::SimCardFixture {
 protected:
  // The adapter key's values but the marks every activation leaves.
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> Stored() {
    // Names and data are kept in the order the registry lists them, and the comparison of two
    // snapshots depends on that order. The value's type is not part of it.
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> values;
    for (const platform::RegValue& value :
         registry_->Values(platform::RegRoot::LocalMachine, adapterKey_).value_or(std::vector<platform::RegValue>{})) {
      if (value.name != "ActivationToken" && value.name != "ActivationWepCheck") {
        values.emplace_back(value.name, value.data);
      }
    }
    return values;
  }
};

TEST_F(CliConnect, JoinsTheHiddenNetworkByTheEnteredSsid) {
  // Taken before the command runs, since the comparison at the end is against the registry as the
  // fixture left it.
  const auto before = Stored();
  const RunResult r = RunTessalyctl({"connect", "Attic", "--ssid", "Attic"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "connected Attic 02-00-41-00-00-08\n");
  const std::vector<std::string> trace = SimcardTrace();
  // 5 bytes "Attic" in the 36-byte SSID record; no join by BSSID.
  const std::vector<std::string> ssids = Payloads(trace, driver::OID_802_11_SSID);
  // Must stop the test when it fails: back() on an empty vector is undefined.
  ASSERT_FALSE(ssids.empty());
  // 18 characters are 9 bytes: the length as a little-endian 32-bit number, 05000000, then 41 74
  // 74 69 63 for the name. The rest of the record is not compared.
  EXPECT_EQ(ssids.back().substr(0, 18), "050000004174746963");
  EXPECT_TRUE(Payloads(trace, driver::OID_802_11_BSSID).empty());
  EXPECT_EQ(Stored(), before) << "joining from the survey stores nothing";
}

TEST_F(CliConnect, JoinsAWepNetworkWithItsKey) {
  // The key argument reads slot, form, digits: slot 1 and ten hex digits, which make the 5 bytes
  // of a 64-bit WEP key.
  const RunResult r = RunTessalyctl({"connect", "Wep64", "--wep-key", "1:hex:0123456789"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "connected Wep64 02-00-57-00-00-02\n");
  const std::vector<std::string> trace = SimcardTrace();
  // Of each setting the last payload counts, because that is what the card is left with. The
  // numbers are little-endian, so 2b090000 below is 0x092B, or 2347.
  EXPECT_EQ(Payloads(trace, driver::OID_802_11_AUTHENTICATION_MODE).back(), "00000000");
  EXPECT_EQ(Payloads(trace, driver::OID_802_11_ENCRYPTION_STATUS).back(), "00000000");
  EXPECT_EQ(Payloads(trace, driver::OID_CARD_PREAMBLE).back(), "02000000");
  EXPECT_EQ(Payloads(trace, driver::OID_802_11_RTS_THRESHOLD).back(), "2b090000");
  EXPECT_EQ(Payloads(trace, driver::OID_802_11_FRAGMENTATION_THRESHOLD).back(), "00000000");
  // Slot 1, the transmit key, 5 bytes.
  const std::vector<std::string> keys = Payloads(trace, driver::OID_802_11_ADD_KEY);
  // Exactly one key may be sent: the slots that were not given must not be written.
  ASSERT_EQ(keys.size(), 1u);
  // 24 characters are three little-endian numbers: 0x2C, the record's 44 bytes; 0x80000000, index
  // 0 for slot 1 with the top bit marking the transmit key; and 5, the key's length.
  EXPECT_EQ(keys[0].substr(0, 24), "2c0000000000008005000000");
  // Character 64 is byte 32, where the key's own bytes begin in the record; the trace puts
  // asterisks there.
  EXPECT_EQ(keys[0].substr(64), "********") << "the trace shows no key";
  // A network that shows its SSID is joined by its address, the six bytes of 02-00-57-00-00-02
  // with no length in front, unlike the hidden one above.
  EXPECT_EQ(Payloads(trace, driver::OID_802_11_BSSID).back(), "020057000002");
  EXPECT_TRUE(Payloads(trace, driver::OID_CARD_WIRELESS_MODE).empty()) << "no adapter-wide settings";
  EXPECT_TRUE(Payloads(trace, driver::OID_802_11_DESIRED_RATES).empty());
}

TEST_F(CliConnect, JoinsAnAdHocCellOnItsOwnChannel) {
  const RunResult r = RunTessalyctl({"connect", "Picnic"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Just the start of the line is compared; the cell's BSSID is left open.
  EXPECT_EQ(r.out.rfind("connected Picnic ", 0), 0u) << r.out;
  const std::vector<std::string> trace = SimcardTrace();
  // DSConfig (byte 12) is channel 10's 2457000 kHz, and the card took it.
  const std::vector<std::string> configurations = Payloads(trace, driver::OID_802_11_CONFIGURATION);
  // One configuration and no more, so the entry checked below is the one that set the channel.
  ASSERT_EQ(configurations.size(), 1u);
  // Byte 12 is character 24, and 8 characters are the 4-byte number: a87d2500 read little-endian
  // is 0x00257DA8, which is 2457000.
  EXPECT_EQ(configurations[0].substr(24, 8), "a87d2500");
  EXPECT_EQ(configurations[0].find("refused"), std::string::npos) << configurations[0];
  // An ad hoc cell is joined by SSID: length 6, then 50 69 63 6e 69 63 for the name, 10 bytes or
  // 20 characters in all.
  EXPECT_EQ(Payloads(trace, driver::OID_802_11_SSID).back().substr(0, 20), "060000005069636e6963");
}

TEST_F(CliConnect, RefusesWhatDoesNotFitTheNetworkAndChangesNothing) {
  // The message is a part of the expected error text, not the whole. In the table, code 2 goes
  // with arguments wrong in themselves, such as slot 5 or a 33-byte SSID, and code 1 with those
  // that do not suit the network, and with a WEP key of the wrong length.
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"connect", "Attic"}, 1, "with --ssid"},
      {{"connect", "02-00-41-00-00-08"}, 1, "hides its SSID: name it with --ssid"},
      {{"connect", "Lobby", "--ssid", "Lobby"}, 1, "--ssid is for hidden networks"},
      {{"connect", "Wep64"}, 1, "needs a WEP key"},
      {{"connect", "Wep64", "--wep-key", "1:hex:012345"}, 1, "10 or 26"},
      {{"connect", "Wep64", "--wep-key", "1:hex:01234567x9"}, 2, "'x' is not a hex digit (position 9)"},
      {{"connect", "Lobby", "--wep-key", "1:hex:0123456789"}, 1, "open network"},
      {{"connect", "Nowhere"}, 1, "no network 'Nowhere'"},
      {{"connect", "Attic", "--ssid", std::string(33, 'a')}, 2, "no more than 32"},
      {{"connect", "Attic", "--ssid", ""}, 2, "Please enter SSID"},
      {{"connect", "Wep64", "--wep-key", "5:hex:0123456789"}, 2, "slot is 1 to 4"},
      {{"connect", "Wep128", "--wep-key", "1:ascii:abc\x7F"}, 2, "'\\x7F' is not a printable ASCII character"},
      {{"connect"}, 2, "missing"},
  };
  const auto before = Stored();
  for (const Case& c : cases) {
    // The last case has the command word alone, so args[1] may be read only after the size is
    // checked.
    SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : "no arguments");
    // Emptied before each case, so that the join check below speaks of this run alone.
    ASSERT_TRUE(testing::RunSimcardCtl({"clear-trace"}).exitCode == 0);
    const RunResult r = RunTessalyctl(c.args);
    // These are EXPECTs, so one failing case does not hide the ones after it.
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    const std::vector<std::string> trace = SimcardTrace();
    // Both OIDs have to be looked at, since a join goes out by SSID or by BSSID depending on the
    // network. Other requests are not ruled out here.
    EXPECT_TRUE(Payloads(trace, driver::OID_802_11_SSID).empty() && Payloads(trace, driver::OID_802_11_BSSID).empty())
        << "no join sent";
    // Compared with the one snapshot from before the loop, so a change made by any case stays
    // visible in the cases after it.
    EXPECT_EQ(Stored(), before);
  }
}

TEST_F(CliConnect, AnSsidOfControlBytesAndBrokenUtf8IsSentAsTypedAndShownEscaped) {
  // Nine awkward bytes and 23 letters make 32, the longest SSID. The letters are a separate string
  // because an 'a' written straight after \xfe would be read as a further digit of that escape.
  const std::string ssid = std::string("\x01\t\n\x1b[2J\xff\xfe") + std::string(23, 'a');
  ASSERT_EQ(ssid.size(), 32u);
  const RunResult r = RunTessalyctl({"connect", "Attic", "--ssid", ssid});
  // No network of that name answers: the card reports no link.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("reported no link"), std::string::npos) << r.err;
  // The SSID itself holds a line feed. Printed raw it would add a second line, so a count of one
  // shows that it was escaped.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line";
  const std::vector<std::string> ssids = Payloads(SimcardTrace(), driver::OID_802_11_SSID);
  ASSERT_FALSE(ssids.empty());
  // 26 characters are 13 bytes: 20000000 for the length 32, then the nine special bytes exactly as
  // typed, with no escaping on the way to the card.
  EXPECT_EQ(ssids.back().substr(0, 26), "2000000001090a1b5b324afffe");
}

TEST_F(CliConnect, ACardPulledOutBeforehandIsReported) {
  // The card goes before the command starts, so tessalyctl meets its absence from the beginning
  // rather than halfway through a join.
  ASSERT_EQ(testing::RunSimcardCtl({"remove"}).exitCode, 0);
  const RunResult r = RunTessalyctl({"connect", "Lobby"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_FALSE(r.err.empty());
  ASSERT_EQ(testing::RunSimcardCtl({"insert"}).exitCode, 0);
}

// The tray follows a connection made from the command line: a wrong WEP key
// shows the WEP error icon within the check's period, the right one clears it.
class TrayFollowsCliConnect : public CliConnect {
 protected:
  // The number the utility prints in its tray-icon line while the WEP error is shown.
  static constexpr int kWepErrorIcon = 204;

  void SetUp() override {
    // The skip comes before the base SetUp, so no card is started for it. GoogleTest still calls
    // TearDown after a skip, which is why that tests utility_ for null.
    if (std::string(TESSALY_BIN).empty()) GTEST_SKIP() << "built without the windows";
    CliConnect::SetUp();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("TESSALY_REPORT_TRAY_ICON", "1", 1);
    ::setenv("XDG_RUNTIME_DIR", (root_.path() / "xdg").c_str(), 1);
    // The folder has to exist with access for its owner alone, as the XDG rules ask of a runtime
    // directory, before the utility starts. The variables are set first too, because a child takes
    // its environment at the start.
    std::filesystem::create_directories(root_.path() / "xdg");
    std::filesystem::permissions(root_.path() / "xdg", std::filesystem::perms::owner_all);
    utility_ = testing::Process::Start({TESSALY_BIN});
    ASSERT_NE(utility_, nullptr);
  }
  void TearDown() override {
    ::unsetenv("TESSALY_REPORT_TRAY_ICON");
    // Stopped here, while the fixture's own members, the root folder among them, still exist.
    if (utility_) utility_->Terminate(std::chrono::seconds(10));
  }

  // Reads the utility's icon reports until `wanted` says yes; the last icon.
  int WaitForIcon(const std::function<bool(int)>& wanted, std::chrono::seconds limit) {
    // One deadline covers the whole wait. Each read gets what is left of it, so a stream of
    // unwanted lines cannot stretch the limit.
    const auto end = std::chrono::steady_clock::now() + limit;
    // Stays 0 when no icon line arrives. After a timeout the last icon seen is returned even if it
    // was not wanted, so callers compare the result themselves.
    int icon = 0;
    std::string line;
    while (std::chrono::steady_clock::now() < end) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (!utility_->ReadLine(line, left)) break;
      if (line.rfind("tray-icon ", 0) != 0) continue;
      // The prefix is 10 characters long, so "tray-icon 204" gives 204.
      icon = std::stoi(line.substr(10));
      if (wanted(icon)) break;
    }
    return icon;
  }

  std::unique_ptr<testing::Process> utility_;
};

TEST_F(TrayFollowsCliConnect, AWrongWepKeyShowsTheWepErrorInTheTray) {
  // The utility is up once it shows its first icon.
  ASSERT_NE(WaitForIcon([](int) { return true; }, std::chrono::seconds(30)), 0);
  // Well formed but for the last digit, 0 instead of 9, so it passes every check of the key's form
  // and only the traffic can show it wrong.
  const RunResult wrong = RunTessalyctl({"connect", "Wep64", "--wep-key", "1:hex:0123456780"});
  ASSERT_EQ(wrong.exitCode, 0) << "the card associates even with a wrong key: " << wrong.err;
  // One poll to notice the other program's activation, one 10 s check, one poll to show it.
  EXPECT_EQ(WaitForIcon([](int icon) { return icon == kWepErrorIcon; }, std::chrono::seconds(25)), kWepErrorIcon);

  // The utility keeps running between the two connects, so it has to notice the second activation
  // by itself as well.
  const RunResult right = RunTessalyctl({"connect", "Wep64", "--wep-key", "1:hex:0123456789"});
  ASSERT_EQ(right.exitCode, 0) << right.err;
  EXPECT_NE(WaitForIcon([](int icon) { return icon != kWepErrorIcon; }, std::chrono::seconds(25)), kWepErrorIcon);
}

}  // namespace
}  // namespace tessaly
