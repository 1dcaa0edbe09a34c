/*
 * Runs the event loop and the bridge against a fake supplicant on a real socket, and judges them
 * by the view they keep and the commands the fake received. A test sets the fake's replies, sends
 * an event or moves the clock, then turns the loop with Step, which takes in what came and
 * refreshes the view. Loop and bridge share one clock that stands still unless a test moves it, so
 * freshness, retry and PING periods pass without waiting.
 */
#include "wifi/supplicant_events.h"

#include <gtest/gtest.h>

#include <memory>

#include "driver/oid_catalog.h"
#include "platform/byte_order.h"
#include "support/test_root.h"
#include "wifid/fake_system.h"
#include "wifid/fake_wpa_socket.h"

namespace tessaly::wifi {
namespace {

using namespace std::chrono_literals;
using namespace tessaly::driver;
using Payload = std::vector<std::uint8_t>;

constexpr const char* kDisconnected = "wpa_state=DISCONNECTED\n";
constexpr const char* kCompleted =
    "bssid=02:00:00:00:00:00\nfreq=2437\nssid=Lobby\nid=0\nmode=station\nwpa_state=COMPLETED\n";

// The bridge over a real control connection to a fake supplicant, its
// event loop stepped by hand on a clock of the test's own.
class SupplicantEventsTest : public ::testing::Test {
 protected:
  SupplicantEventsTest() { StartSupplicant(); }

  // A new fake has an empty record, so counts after a restart begin at zero. In a restart
  // KillSupplicant comes first: the assignment builds the new fake before it destroys the old one,
  // and both would use the same socket path.
  void StartSupplicant() {
    supplicant = std::make_unique<testing::FakeWpaSocket>(socketPath);
    supplicant->Answer("STATUS", kDisconnected);
    supplicant->Answer("SIGNAL_POLL", "RSSI=-41\nLINKSPEED=54\nNOISE=-92\nFREQUENCY=2437\n");
    supplicant->Answer("LIST_NETWORKS", "network id / ssid / bssid / flags\n");
    supplicant->Answer("PING", "PONG\n");
    supplicant->Answer("ADD_NETWORK", "0\n");
    for (const char* command : {"SET_NETWORK ", "SELECT_NETWORK ", "DISABLE_NETWORK ", "REMOVE_NETWORK "}) {
      supplicant->AnswerStart(command, "OK\n");
    }
  }
  // The supplicant killed outright: its socket goes, nothing is said.
  void KillSupplicant() { supplicant.reset(); }

  // One turn of the loop with nothing to wait for.
  void Step(bool pingForLiveness = false) { events.Step(socketPath, 0ms, {}, pingForLiveness); }
  // The loop turning while time passes and nobody asks.
  void QuietStretch(std::chrono::seconds length, bool pingForLiveness = false) {
    // The clock moves before each turn, so the last turn runs at exactly the full length: 600s
    // means 600 turns.
    for (auto passed = 0s; passed < length; passed += 1s) {
      now += 1s;
      Step(pingForLiveness);
    }
  }
  // Goes through a query, which may make the bridge refresh an old view first. A refused query
  // also reads as false here.
  bool Connected() {
    const auto answer = bridge.Handle({OID_GEN_MEDIA_CONNECT_STATUS, Payload(4)});
    return answer.success && ReadU32Le(answer.payload, 0) == kMediaConnected;
  }
  // The payload is a four-byte length and 32 bytes of name, so ssid may have at most 32 bytes: the
  // copy does not check.
  bool SetSsid(const std::string& ssid) {
    Payload payload(4 + 32);
    WriteU32Le(payload, 0, static_cast<std::uint32_t>(ssid.size()));
    std::copy(ssid.begin(), ssid.end(), payload.begin() + 4);
    return bridge.Handle({SetFormOf(OID_802_11_SSID), payload}).success;
  }
  std::size_t Commands() {
    std::size_t count = 0;
    for (const std::string& command : supplicant->Received()) count += command != "ATTACH" ? 1 : 0;
    return count;
  }

  // The order of the members matters: socketPath needs root, and bridge and events are built from
  // the members above them.
  tessaly::testing::TestRoot root;
  std::string socketPath = (root / "wlan0").string();
  std::unique_ptr<testing::FakeWpaSocket> supplicant;
  std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
  SteadyNow clock = [this] { return now; };
  WpaControlSocket wpa{socketPath, root.path().string()};
  testing::FakeSystem system;
  WifiBridge bridge{wpa, system, root / "private", clock};
  SupplicantEvents events{bridge, root.path().string(), clock};
};

TEST_F(SupplicantEventsTest, EventsUpdateTheViewAndAQuietLinkCostsNoCommand) {
  Step();
  ASSERT_TRUE(events.Attached());
  EXPECT_EQ(supplicant->CountOf("ATTACH"), 1u);
  EXPECT_TRUE(bridge.View().reachable) << "the state is read once attached";
  EXPECT_FALSE(bridge.View().connected);

  // The reply is set before the event goes out, because the event makes the loop ask STATUS within
  // the same Step.
  supplicant->Answer("STATUS", kCompleted);
  supplicant->Event("<3>CTRL-EVENT-CONNECTED - Connection to 02:00:00:00:00:00 completed [id=0 id_str=]");
  Step();
  EXPECT_TRUE(bridge.View().connected);
  EXPECT_EQ(bridge.View().rssiDbm, -41);

  const std::size_t before = Commands();
  QuietStretch(600s);
  EXPECT_EQ(Commands(), before) << "ten minutes connected with nobody asking: no command";

  supplicant->Answer("STATUS", kDisconnected);
  supplicant->Event("<3>CTRL-EVENT-SCAN-RESULTS ");
  Step();
  EXPECT_EQ(Commands(), before) << "scan results change nothing the view holds";
  // Both events are waiting when the one Step runs; the STATUS count may rise by one for the pair,
  // not by two.
  supplicant->Event("<3>CTRL-EVENT-DISCONNECTED bssid=02:00:00:00:00:00 reason=3");
  supplicant->Event("<3>CTRL-EVENT-STATE-CHANGE id=0 state=0");
  Step();
  EXPECT_FALSE(bridge.View().connected);
  EXPECT_EQ(supplicant->CountOf("STATUS"), 3u) << "attach, connected, and one refresh for the burst";
}

TEST_F(SupplicantEventsTest, AQueryAfterTheBoundAsksStatusOnce) {
  Step();
  const std::size_t asked = supplicant->CountOf("STATUS");
  now += kViewFreshFor / 2;
  EXPECT_FALSE(Connected());
  EXPECT_EQ(supplicant->CountOf("STATUS"), asked) << "a fresh view answers";

  supplicant->Answer("STATUS", kCompleted);
  // The view is now one and a half times kViewFreshFor old. The clock then stands still, so the
  // second and third query meet a view refreshed at this very moment.
  now += kViewFreshFor;
  EXPECT_TRUE(Connected()) << "an older one is refreshed first";
  EXPECT_TRUE(Connected());
  EXPECT_TRUE(Connected());
  EXPECT_EQ(supplicant->CountOf("STATUS"), asked + 1) << "one refresh for the burst of queries";
}

TEST_F(SupplicantEventsTest, ASupplicantThatDiesAndComesBackIsAttachedAgainAndJoinsAgain) {
  Step();
  ASSERT_TRUE(SetSsid("Lobby"));
  ASSERT_EQ(supplicant->CountOf("SELECT_NETWORK 0"), 1u);

  // A supplicant stopped in order says so before it goes.
  supplicant->Event("<3>CTRL-EVENT-TERMINATING ");
  Step();
  EXPECT_FALSE(bridge.View().reachable);
  KillSupplicant();
  Step();
  EXPECT_FALSE(events.Attached());
  EXPECT_NE(bridge.View().unreachableReason.find("nothing at " + socketPath), std::string::npos)
      << bridge.View().unreachableReason;
  EXPECT_EQ(bridge.View().supplicantSocket, socketPath);

  StartSupplicant();
  // Waiting the longest retry delay makes the next attach due, however far the delay has grown by
  // now.
  now += kAttachRetryMax;
  Step();
  ASSERT_TRUE(events.Attached());
  EXPECT_EQ(supplicant->CountOf("ATTACH"), 1u);
  EXPECT_EQ(supplicant->CountOf("SET_NETWORK 0 ssid 4c6f626279"), 1u) << "the new supplicant is told the network";
  EXPECT_EQ(supplicant->CountOf("SELECT_NETWORK 0"), 1u);

  // Killed outright: the loop learns it from the process's end (here: Lost,
  // as the bridge's program calls it).
  KillSupplicant();
  events.Lost("wpa_supplicant exited");
  EXPECT_FALSE(bridge.View().reachable);
  StartSupplicant();
  // The clock has not moved since Lost, so a loss reported that way leaves the next attach due at
  // once.
  Step();
  ASSERT_TRUE(events.Attached());
  EXPECT_EQ(supplicant->CountOf("SELECT_NETWORK 0"), 1u);
  EXPECT_TRUE(bridge.View().reachable);
}

TEST_F(SupplicantEventsTest, WithoutAProcessToWatchARarePingNoticesADeadSupplicant) {
  Step(true);
  for (int period = 0; period < 3; ++period) {
    QuietStretch(kLivenessPeriod, true);  // its last step sends the PING
    // The PONG comes over a real socket and needs real time, so the loop waits up to 100 ms a
    // turn, at most 100 turns. The test's clock stands still meanwhile and no further PING falls
    // due.
    for (int i = 0; i < 100 && events.PingUnanswered(); ++i) events.Step(socketPath, 100ms, {}, true);
  }
  EXPECT_EQ(supplicant->CountOf("PING"), 3u) << "one PING per period";
  EXPECT_EQ(Commands(), 4u) << "and nothing else but the STATUS of the attach";
  EXPECT_TRUE(bridge.View().reachable);

  KillSupplicant();
  QuietStretch(kLivenessPeriod, true);
  EXPECT_FALSE(bridge.View().reachable) << "the PING found nobody";
  StartSupplicant();
  QuietStretch(1s, true);
  EXPECT_TRUE(events.Attached());
  EXPECT_TRUE(bridge.View().reachable);
}

}  // namespace
}  // namespace tessaly::wifi
