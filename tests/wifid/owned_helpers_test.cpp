#include "wifi/owned_helpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "support/test_root.h"
#include "wifid/fake_network_manager.h"
#include "wifid/fake_system.h"

namespace tessaly::wifi {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;
using testing::FakeNetworkManager;
using testing::FakeSystem;

// Stand-ins for wpa_supplicant and dhcpcd that run until stopped; the
// system records each clearing and whether the DHCP client ran by then.
class OwnedHelpersTest : public ::testing::Test {
 protected:
  OwnedHelpersTest() {
    for (const fs::path& program : {supplicantProgram, dhcpProgram}) {
      std::ofstream(program) << "#!/bin/sh\nexec sleep 60\n";
      fs::permissions(program, fs::perms::owner_all);
    }
    system.onClear = [this] { dhcpRanAtClear.push_back(dhcp.Running()); };
  }

  // One turn of the bridge's loop, a second after the last.
  HelperTurn Turn(OwnedHelpers& helpers) {
    now += seconds(1);
    return helpers.Turn(now, seconds(60));
  }

  tessaly::testing::TestRoot root;
  fs::path supplicantProgram = root / "fake-wpa_supplicant";
  fs::path dhcpProgram = root / "fake-dhcpcd";
  SupplicantProcess supplicant{"wlan1", (root / "wpa").string(), supplicantProgram.string()};
  DhcpClient dhcp{"wlan1", dhcpProgram.string()};
  FakeSystem system;
  std::vector<bool> dhcpRanAtClear;
  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
};

TEST_F(OwnedHelpersTest, EachTakeOverClearsWhatNetworkManagerLeftBeforeTheDhcpClientStarts) {
  std::optional<bool> managed = true;
  InterfaceOwner owner("wlan1", std::make_unique<FakeNetworkManager>(managed));
  owner.Poll();
  OwnedHelpers helpers(owner, system, supplicant, dhcp, now);

  EXPECT_FALSE(Turn(helpers).tookOver);
  EXPECT_EQ(system.clears, 0) << "NetworkManager manages: its addresses are its own";
  EXPECT_FALSE(dhcp.Running());

  managed = false;  // the hand-over
  EXPECT_TRUE(Turn(helpers).tookOver);
  EXPECT_EQ(dhcpRanAtClear, std::vector<bool>{false}) << "cleared once, before the DHCP client ran";
  EXPECT_TRUE(dhcp.Running());
  Turn(helpers);
  EXPECT_EQ(system.clears, 1) << "the bridge's own address stays while it manages";

  managed = true;  // the hand-back
  Turn(helpers);
  EXPECT_FALSE(dhcp.Running());
  managed = false;  // and over again (the helpers start after their restart pause)
  Turn(helpers);
  EXPECT_EQ(dhcpRanAtClear, (std::vector<bool>{false, false}));
}

// A set that comes right after the release has the server thread ask
// NetworkManager first; the bridge's loop still clears before its DHCP client.
TEST_F(OwnedHelpersTest, AHandOverSeenByTheServerThreadIsCleared) {
  std::optional<bool> managed = true;
  InterfaceOwner owner("wlan1", std::make_unique<FakeNetworkManager>(managed));
  owner.Poll();
  OwnedHelpers helpers(owner, system, supplicant, dhcp, now);
  Turn(helpers);
  managed = false;
  EXPECT_TRUE(owner.Poll()) << "the server thread's ask";
  EXPECT_TRUE(Turn(helpers).tookOver);
  EXPECT_EQ(dhcpRanAtClear, std::vector<bool>{false});
  EXPECT_TRUE(dhcp.Running());
}

// NetworkManager's signals say when to ask it: while none comes the bridge
// asks nothing and sleeps its full wait on the bus's descriptor.
TEST_F(OwnedHelpersTest, WithSignalsNetworkManagerIsAskedOnlyWhenOneCame) {
  std::optional<bool> managed = true;
  auto manager = std::make_unique<FakeNetworkManager>(managed, true);
  FakeNetworkManager& seen = *manager;
  InterfaceOwner owner("wlan1", std::move(manager));
  owner.Poll();
  OwnedHelpers helpers(owner, system, supplicant, dhcp, now);
  for (int turn = 0; turn < 5; ++turn) {
    const HelperTurn quiet = Turn(helpers);
    EXPECT_EQ(quiet.lookAgainWithin, seconds(60)) << "turn " << turn;
    EXPECT_EQ(quiet.watch, std::vector<int>{FakeNetworkManager::kBusFd}) << "turn " << turn;
  }
  EXPECT_EQ(seen.asked.size(), 1u) << "asked once at the start, then not again without a signal";

  managed = false;  // the hand-over, and its signal
  seen.signalled = true;
  EXPECT_TRUE(Turn(helpers).tookOver);
  EXPECT_EQ(seen.asked.size(), 2u);
  EXPECT_TRUE(dhcp.Running());
}

// With no hand-over there is nothing of NetworkManager's on the interface:
// a user's own static address stays.
TEST_F(OwnedHelpersTest, WithoutAHandOverNothingIsCleared) {
  struct Case {
    const char* name;
    bool networkManager;
  };
  for (const Case c : {Case{"no NetworkManager", false}, Case{"NetworkManager leaves wlan1 alone", true}}) {
    std::optional<bool> managed = false;
    InterfaceOwner owner("wlan1", c.networkManager ? std::make_unique<FakeNetworkManager>(managed) : nullptr);
    owner.Poll();
    SupplicantProcess ownSupplicant("wlan1", (root / "wpa").string(), supplicantProgram.string());
    DhcpClient ownDhcp("wlan1", dhcpProgram.string());
    OwnedHelpers helpers(owner, system, ownSupplicant, ownDhcp, now);
    Turn(helpers);
    Turn(helpers);
    EXPECT_TRUE(ownDhcp.Running()) << c.name;
    EXPECT_EQ(system.clears, 0) << c.name;
  }
}

}  // namespace
}  // namespace tessaly::wifi
