/*
 * Exercises the arbitration between the bridge and NetworkManager over one wireless interface.
 * InterfaceOwner asks a fake manager and remembers the answer; Admits and OwnedWpaControl then
 * follow that remembered state, so a change shows after the next Poll or AwaitTakeOver. The tests
 * drive it by assigning to a local variable, managed, that the fake reads when asked. It must
 * therefore outlive the owner.
 */
#include "wifi/interface_owner.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/oid_catalog.h"
#include "wifid/fake_network_manager.h"

namespace tessaly::wifi {
namespace {

using testing::FakeNetworkManager;

// A supplicant that answers with its own name.
class NamedSupplicant final : public WpaControl {
 public:
  explicit NamedSupplicant(std::string name) : name_(std::move(name)) {}
  // Prefixing the command shows which supplicant was reached: "own:STATUS" or
  // "networkmanager:STATUS".
  std::optional<std::string> Request(std::string_view command) override { return name_ + ":" + std::string(command); }

 private:
  std::string name_;
};

platform::RequestFrame Request(std::uint32_t oid) {
  // The payload is the same four zero bytes for every OID, so differing answers from Admits come
  // from the OID or the owner's state.
  return platform::RequestFrame{oid, std::vector<std::uint8_t>(4)};
}

TEST(InterfaceOwner, WithoutNetworkManagerTheBridgeManagesAndTakesEveryRequest) {
  InterfaceOwner owner("wlan1", nullptr);
  EXPECT_FALSE(owner.Poll());
  EXPECT_FALSE(owner.OthersManage());
  EXPECT_TRUE(owner.Admits(Request(driver::SetFormOf(driver::OID_802_11_SSID))));
}

TEST(InterfaceOwner, WhileNetworkManagerManagesTheBridgeOnlyWatches) {
  // Three states matter: true means NetworkManager manages the interface, false that it leaves it
  // alone, and nullopt that it gives no answer.
  std::optional<bool> managed = true;
  auto manager = std::make_unique<FakeNetworkManager>(managed);
  // Taken before the move: the owner gets the pointer, the fake itself stays where it is. The
  // reference is valid as long as the owner lives.
  FakeNetworkManager& seen = *manager;
  InterfaceOwner owner("wlan1", std::move(manager));
  NamedSupplicant own("own");
  NamedSupplicant others("networkmanager");
  OwnedWpaControl control(own, others, owner);

  // Poll tells whether the ownership changed, not who has it. It is true for the switch to
  // NetworkManager and for the switch back, and false when the same answer comes twice.
  EXPECT_TRUE(owner.Poll());
  EXPECT_EQ(seen.asked, std::vector<std::string>{"wlan1"});
  ASSERT_TRUE(owner.OthersManage());
  EXPECT_EQ(control.Request("STATUS"), "networkmanager:STATUS");
  struct Case {
    const char* name;
    std::uint32_t oid;
    bool admitted;
  };
  // The scan is a set form too and is still admitted, so refusal is not a matter of query against
  // set: what would change the connection is refused.
  const Case cases[] = {
      {"status query", driver::OID_802_11_SSID, true},
      {"scan list", driver::OID_802_11_BSSID_LIST, true},
      {"scan", driver::SetFormOf(driver::OID_802_11_BSSID_LIST_SCAN), true},
      {"join a network", driver::SetFormOf(driver::OID_802_11_SSID), false},
      {"disassociate", driver::SetFormOf(driver::OID_802_11_DISASSOCIATE), false},
  };
  for (const Case& c : cases) EXPECT_EQ(owner.Admits(Request(c.oid)), c.admitted) << c.name;

  managed = false;  // the hand-over to this utility
  EXPECT_TRUE(owner.Poll());
  EXPECT_FALSE(owner.OthersManage());
  EXPECT_EQ(control.Request("STATUS"), "own:STATUS");
  EXPECT_TRUE(owner.Admits(Request(driver::SetFormOf(driver::OID_802_11_SSID))));
  EXPECT_FALSE(owner.Poll()) << "no change, nothing to report";

  EXPECT_TRUE(seen.changes.empty()) << "watching changes nothing";
  owner.RestartManagerOnInterface();  // the bridge manages: nothing to restart
  EXPECT_TRUE(seen.changes.empty());
  managed = true;  // the hand-back
  ASSERT_TRUE(owner.Poll());
  owner.RestartManagerOnInterface();
  // The order matters: off and then on makes NetworkManager start afresh on the interface, and it
  // ends up managing it.
  EXPECT_EQ(seen.changes, (std::vector<std::string>{"wlan1 off", "wlan1 on"}));
  EXPECT_FALSE(owner.Poll()) << "NetworkManager keeps the interface";
  EXPECT_TRUE(owner.OthersManage());

  managed = std::nullopt;  // NetworkManager went away: the bridge keeps the interface
  owner.Poll();
  EXPECT_FALSE(owner.OthersManage());
}

TEST(InterfaceOwner, ASetRightAfterTheReleaseWaitsForTheBridgeOneStillManagedIsRefused) {
  std::optional<bool> managed = true;
  InterfaceOwner owner("wlan1", std::make_unique<FakeNetworkManager>(managed));
  owner.Poll();
  int wakes = 0;
  int readyAfter = 3;  // the own supplicant serves at the third look
  // The counter goes 2, 1, 0, so the third call is the first to return true, and later calls stay
  // true.
  const auto ready = [&](std::chrono::steady_clock::time_point) { return --readyAfter <= 0; };
  const auto wake = [&] { ++wakes; };

  EXPECT_FALSE(owner.AwaitTakeOver(ready, wake, std::chrono::seconds(5)));
  EXPECT_EQ(wakes, 0) << "NetworkManager still manages: nothing to take";
  EXPECT_TRUE(owner.OthersManage());

  managed = false;  // released a moment ago; the poller has not seen it yet
  // No Poll happens between the release and this call, so AwaitTakeOver has to ask NetworkManager
  // itself. One wake is expected although ready needs three looks.
  EXPECT_TRUE(owner.AwaitTakeOver(ready, wake, std::chrono::seconds(5)));
  EXPECT_EQ(wakes, 1);
  EXPECT_FALSE(owner.OthersManage());

  managed = true;
  owner.Poll();
  managed = false;
  // Here the release is seen, but ready stays false and the wait is zero: being free to take the
  // interface is not enough for a set to go through.
  EXPECT_FALSE(owner.AwaitTakeOver([](std::chrono::steady_clock::time_point) { return false; }, wake,
                                   std::chrono::milliseconds(0)))
      << "a bridge that cannot take the interface in time refuses the set";
}

// What the bridge says it cannot reach is the socket it asked.
TEST(InterfaceOwner, TheSupplicantAskedIsNamedByItsSocket) {
  std::optional<bool> managed = false;
  InterfaceOwner owner("wlan1", std::make_unique<FakeNetworkManager>(managed));
  // Just the address is asked for and no request is sent, so nothing needs to listen at these
  // paths.
  WpaControlSocket own("/troot/run/wpa-wlan1/wlan1", "/troot/run");
  WpaControlSocket others(SystemSupplicantSocket("wlan1"), "/troot/run");
  OwnedWpaControl current(own, others, owner);
  owner.Poll();
  EXPECT_EQ(current.Address(), "/troot/run/wpa-wlan1/wlan1");
  managed = true;
  owner.Poll();
  EXPECT_EQ(current.Address(), "/run/wpa_supplicant/wlan1");
}

TEST(InterfaceOwner, NetworkManagersSupplicantIsTheSystemOne) {
  EXPECT_EQ(SystemSupplicantSocket("wlan1"), "/run/wpa_supplicant/wlan1");
}

}  // namespace
}  // namespace tessaly::wifi
