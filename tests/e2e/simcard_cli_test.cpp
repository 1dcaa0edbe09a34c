// tessaly-simcard as a whole process: its device line, the ctl commands and
// the set trace, driven together with tessalyctl.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>

#include "platform/device_tree.h"
#include "platform/socket_transport.h"
#include "support/process.h"
#include "support/sim_card_fixture.h"
#include "support/sim_programs.h"

namespace tessaly {
namespace {

using namespace std::chrono_literals;
using testing::Process;
using testing::RunProgram;
using testing::RunResult;
using testing::RunSimcardCtl;
using testing::RunTessalyctl;
using testing::SimcardTrace;
using testing::SplitLines;

// Connects to a Unix socket, writes `bytes`, and closes; false when nothing
// listens there.
bool WriteToSocket(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  // The card may hang up before all the bytes are taken; MSG_NOSIGNAL turns that into an error
  // instead of a SIGPIPE that would end the test program. The result is dropped, because the
  // return value tells only whether the connection was made. With no bytes the call is a plain
  // probe.
  if (connected) (void)!::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  ::close(fd);
  return connected;
}

// Drives one card from both sides: RunSimcardCtl steers it, and RunTessalyctl uses it as a client
// would. The two paths are built from root_ and not taken from the running card, so tests can
// still probe them once the card is removed or has ended.
class SimcardCli : public testing::SimCardFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartCard());
    EXPECT_EQ(devicePath_, devicePath());
  }

  std::string devicePath() const { return (root_ / "run/simcard-card0.sock").string(); }
  std::string controlPath() const { return (root_ / "run/simcard-card0.ctl").string(); }
};

TEST_F(SimcardCli, RefusedSetIsRetriedUntilTheCardTakesIt) {
  // The next two sets are refused, so one oid set leaves three trace lines. The card sees
  // 0x0D810108 for 0x0D010108: a set goes out with bit 0x00800000 added, while refuse takes the
  // OID without it.
  const RunResult refuse = RunSimcardCtl({"refuse", "0x0D010108", "2"});
  ASSERT_EQ(refuse.exitCode, 0) << refuse.err;
  const RunResult set = RunTessalyctl({"oid", "set", "0x0D010108", "01000000"});
  EXPECT_EQ(set.exitCode, 0) << set.err;
  EXPECT_EQ(set.out, "ok\n");
  const std::vector<std::string> trace = SimcardTrace();
  EXPECT_EQ(trace, (std::vector<std::string>{
                       "SET 0x0D810108 01000000 refused",
                       "SET 0x0D810108 01000000 refused",
                       "SET 0x0D810108 01000000",
                   }));

  ASSERT_EQ(RunSimcardCtl({"clear-trace"}).exitCode, 0);
  EXPECT_TRUE(SimcardTrace().empty());
}

TEST_F(SimcardCli, AQueryNeverWritesToTheCard) {
  // The set form of an OID would make the driver take the zeroed buffer as a write.
  const RunResult query = RunTessalyctl({"oid", "query", "0x0D810108", "4"});
  EXPECT_EQ(query.exitCode, 2) << query.out;
  EXPECT_TRUE(SimcardTrace().empty());
  const RunResult plain = RunTessalyctl({"oid", "query", "0x0D010102", "36"});
  EXPECT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_EQ(plain.out.rfind("ok ", 0), 0u) << plain.out;
}

TEST_F(SimcardCli, RemovedCardStopsOpeningAndComesBackOnInsert) {
  // Removal keeps the device entry and its path and marks it as not present, and the socket stops
  // accepting. Termination, tested below, takes the entry away as well.
  ASSERT_EQ(RunSimcardCtl({"remove"}).exitCode, 0);
  auto entry = platform::DeviceTree::ForSystemRoot().Find("simcard-card0");
  ASSERT_TRUE(entry);
  EXPECT_FALSE(entry->present);
  EXPECT_EQ(entry->devicePath, devicePath());
  EXPECT_FALSE(WriteToSocket(devicePath(), {})) << "the device path does not open";
  EXPECT_NE(RunTessalyctl({"oid", "query", "0x00010110", "2"}).exitCode, 0);

  ASSERT_EQ(RunSimcardCtl({"insert"}).exitCode, 0);
  entry = platform::DeviceTree::ForSystemRoot().Find("simcard-card0");
  ASSERT_TRUE(entry);
  EXPECT_TRUE(entry->present);
  const RunResult version = RunTessalyctl({"oid", "query", "0x00010110", "2"});
  EXPECT_EQ(version.exitCode, 0) << version.err;
  EXPECT_NE(version.out.find("0105"), std::string::npos) << version.out;
}

TEST_F(SimcardCli, ControlCommandsReportFailuresAndBadUsage) {
  EXPECT_EQ(RunSimcardCtl({"signal", "02-00-4C-00-00-01", "-70"}).exitCode, 0);
  EXPECT_EQ(RunSimcardCtl({"hw-radio", "off"}).exitCode, 0);
  EXPECT_EQ(RunSimcardCtl({"hw-radio", "on"}).exitCode, 0);
  // Exit code 1 is for a well-formed command that can't be carried out, such as one for an unknown
  // network or a card that isn't running; 2 is for a command line that makes no sense, an empty
  // one included.
  const RunResult unknownNetwork = RunSimcardCtl({"signal", "02-00-00-00-99-99", "-70"});
  EXPECT_EQ(unknownNetwork.exitCode, 1);
  EXPECT_FALSE(unknownNetwork.err.empty());
  EXPECT_EQ(RunSimcardCtl({"refuse", "0xnope", "2"}).exitCode, 2);
  EXPECT_EQ(RunSimcardCtl({"launch"}).exitCode, 2);
  EXPECT_EQ(RunSimcardCtl({}).exitCode, 2);
  const RunResult otherCard = RunSimcardCtl({"--name", "card9", "trace"});
  EXPECT_EQ(otherCard.exitCode, 1);
  EXPECT_NE(otherCard.err.find("card9"), std::string::npos);
}

TEST_F(SimcardCli, GarbageOnEitherSocketLeavesTheCardServing) {
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    std::vector<std::uint8_t> junk(random() % 70000);
    for (auto& b : junk) b = static_cast<std::uint8_t>(random());
    // Every fourth round sets bytes 4 to 7, the length field, to 0xFF, which reads as the same
    // huge number in either byte order. The size check keeps the fill inside the vector.
    if (round % 4 == 0 && junk.size() >= 8) {
      std::fill(junk.begin() + 4, junk.begin() + 8, 0xFF);  // a request length far past the limit
    }
    // True means only that the connection was made, so each round also shows that both sockets
    // still accept after the junk before it.
    EXPECT_TRUE(WriteToSocket(devicePath(), junk));
    EXPECT_TRUE(WriteToSocket(controlPath(), junk));
  }
  EXPECT_TRUE(WriteToSocket(devicePath(), {0x10, 0x01}));  // a cut-off header
  EXPECT_TRUE(card_->Running());
  EXPECT_EQ(RunTessalyctl({"oid", "set", "0x0D010108", "01000000"}).out, "ok\n");
  // The list must hold just this one set: none of the junk may have been taken for one.
  EXPECT_EQ(SimcardTrace(), std::vector<std::string>{"SET 0x0D810108 01000000"});
}

TEST_F(SimcardCli, TerminationRemovesSocketsAndDeviceEntry) {
  EXPECT_TRUE(std::filesystem::exists(devicePath()));
  EXPECT_TRUE(platform::DeviceTree::ForSystemRoot().Find("simcard-card0"));
  EXPECT_EQ(card_->Terminate(), 0);
  EXPECT_FALSE(std::filesystem::exists(devicePath()));
  EXPECT_FALSE(std::filesystem::exists(controlPath()));
  EXPECT_FALSE(platform::DeviceTree::ForSystemRoot().Find("simcard-card0"));
}

TEST(SimcardProgram, BadScenarioIsRefusedWithItsReason) {
  testing::TestRoot root;
  const std::string file = (root / "broken.json").string();
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // program reads it.
  std::ofstream(file) << R"({"networks":[{"ssid":"A","bssid":"02-00-00-00-00-01","channel":99}]})";
  const RunResult r = RunProgram({TESSALY_SIMCARD_BIN, "--scenario", file}, 20s);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "") << "no device line";
  EXPECT_NE(r.err.find("networks[0].channel"), std::string::npos) << r.err;
  EXPECT_EQ(RunProgram({TESSALY_SIMCARD_BIN, "--bogus"}, 20s).exitCode, 2);
  const RunResult help = RunProgram({TESSALY_SIMCARD_BIN, "--help"}, 20s);
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("ctl"), std::string::npos);
}

TEST(SimcardProgram, TraceOfManyLargeSetsStaysWithinItsLimit) {
  // Declared before the card, so it is destroyed after it.
  testing::TestRoot root;
  constexpr std::size_t kLimit = 1u << 20;
  constexpr int kSets = 300;
  constexpr std::uint32_t kTxPowerSet = 0x0DF10118;  // refused: the payload is far too long
  const testing::SimCard card = testing::StartSimCard({"--trace-limit", std::to_string(kLimit)});
  ASSERT_TRUE(card.process);
  ASSERT_FALSE(card.devicePath.empty()) << "no device line";
  platform::SocketTransport transport;
  std::vector<std::uint8_t> payload(platform::kMaxFramePayload);
  for (int i = 0; i < kSets; ++i) {
    // The byte wraps at 256: the last set, 299, is filled with 299 - 256 = 43, or 2b in the trace,
    // which the check of the last line relies on.
    std::fill(payload.begin(), payload.end(), static_cast<std::uint8_t>(i));
    const auto connection = transport.Open(card.devicePath);
    ASSERT_TRUE(connection) << i;
    std::uint32_t returned = 0;
    EXPECT_FALSE(connection->Request(kTxPowerSet, payload, returned));
  }

  const RunResult trace = RunSimcardCtl({"trace"});
  ASSERT_EQ(trace.exitCode, 0) << trace.err;
  const std::vector<std::string> lines = SplitLines(trace.out);
  ASSERT_GE(lines.size(), 2u);
  const std::string prefix = "# ", suffix = " older sets dropped";
  ASSERT_EQ(lines.front().rfind(prefix, 0), 0u) << lines.front();
  ASSERT_EQ(lines.front().substr(lines.front().size() - suffix.size()), suffix) << lines.front();
  const std::size_t dropped = std::stoul(lines.front().substr(prefix.size()));
  // One line is the note on dropped sets, hence the minus one: with 290 dropped there would be 10
  // sets left and 11 lines.
  EXPECT_EQ(dropped + lines.size() - 1, static_cast<std::size_t>(kSets));
  // The limit covers the set lines alone, so the note and its line break are taken off first.
  EXPECT_LE(trace.out.size() - lines.front().size() - 1, kLimit);
  std::string last = "SET 0x0DF10118 ";
  for (std::size_t i = 0; i < payload.size(); ++i) last += "2b";  // set 299
  EXPECT_EQ(lines.back(), last + " refused");
  EXPECT_EQ(testing::SimcardTrace().size(), lines.size() - 1) << "the helper gives the sets only";

  EXPECT_EQ(RunTessalyctl({"oid", "set", "0x0D010108", "01000000"}).out, "ok\n") << "still serving";
  // The other name keeps these runs from colliding with the card that is still up, so the exit
  // code answers the limit and not the name.
  for (const char* bad : {"1000", "lots", ""}) {
    EXPECT_EQ(RunProgram({TESSALY_SIMCARD_BIN, "--name", "other", "--trace-limit", bad}, 20s).exitCode, 2) << bad;
  }
}

TEST(SimcardProgram, TwoCardsOfOneNameDoNotRunTogether) {
  testing::TestRoot root;
  const testing::SimCard first = testing::StartSimCard({"--name", "solo"});
  ASSERT_TRUE(first.process);
  ASSERT_FALSE(first.devicePath.empty()) << "no device line";
  const RunResult second = RunProgram({TESSALY_SIMCARD_BIN, "--name", "solo"}, 20s);
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_NE(second.err.find("already running"), std::string::npos) << second.err;
  // The refused start used the first card's name, so the first must be shown to have kept its
  // process and its control socket.
  EXPECT_TRUE(first.process->Running());
  EXPECT_EQ(RunSimcardCtl({"--name", "solo", "trace"}).exitCode, 0) << "the first one still answers";
}

}  // namespace
}  // namespace tessaly
