#include "shell/zero_config.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/card_state.h"
#include "driver/oid_channel.h"
#include "driver/supported_cards.h"
#include "platform/data_protection.h"
#include "platform/device_tree.h"
#include "platform/manual_clock.h"
#include "platform/network_manager_client.h"
#include "platform/registry.h"
#include "profiles/configuration_activation.h"
#include "shell/command_queue.h"
#include "shell/network_manager_service.h"
#include "shell/wep_error_check.h"
#include "support/fake_authentication.h"
#include "support/fake_card_transport.h"
#include "support/test_root.h"

namespace tessaly::shell {
namespace {

using namespace tessaly::driver;
using platform::RegRoot;
using platform::RegType;
using platform::RegValue;

constexpr const char* kAdapterKey = "System\\CurrentControlSet\\Control\\Class\\{4D36E972}\\0003";
constexpr const char* kInstanceId = "{11111111-2222-3333-4444-555555555555}";

// The registry stand-in, with every control it is sent written down.
class RecordingService final : public ZeroConfigService {
 public:
  explicit RecordingService(platform::Registry& registry) : inner_(registry) {}
  std::optional<ServiceState> QueryState() override { return inner_.QueryState(); }
  // Logged before it is forwarded, so a control that the inner service refuses still shows in the
  // list.
  bool Stop() override {
    controls.push_back("stop");
    return inner_.Stop();
  }
  bool Start() override {
    controls.push_back("start");
    return inner_.Start();
  }
  std::vector<std::string> controls;

 private:
  RegistryZeroConfigService inner_;
};

// Logs opening and releasing in call order. SelectAdapter() is not logged, so the lists compared
// in the tests hold context openings and releases only.
class FakeContexts final : public SupplicantContexts {
 public:
  void OpenGlobal() override { calls.push_back("open-global"), global = true; }
  void ReleaseGlobal() override { calls.push_back("release-global"), global = false; }
  bool HasGlobalContext() const override { return global; }
  // An assignment, not a comparison: it sets the flag and returns true, so selecting succeeds.
  bool SelectAdapter() override { return adapter = true; }
  void ReleaseAdapter() override { calls.push_back("release-adapter"), adapter = false; }
  bool HasAdapterContext() const override { return adapter; }
  bool IsAvailable() const override { return adapter; }
  dot1x::PollOutcome PollSupplicant() override { return {}; }
  bool global = false;
  bool adapter = false;
  std::vector<std::string> calls;
};

// Each test starts as Windows XP with a card whose adapter key holds the SSID "office". No service
// key exists yet, so the service counts as not installed until a test calls InstallService().
class ZeroConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(registry);
    card.osVersionCode = kOsWinXp;
    card.adapterInstanceId = kInstanceId;
    card.adapterKeyPath = kAdapterKey;
    channel.SetDevicePath("card");
    registry->CreateKey(RegRoot::LocalMachine, kAdapterKey);
    registry->SetText(RegRoot::LocalMachine, kAdapterKey, "SSID", "office");
  }

  void InstallService(std::optional<std::uint32_t> state) {
    registry->CreateKey(RegRoot::LocalMachine, kZeroConfigServiceKey);
    if (state) registry->SetDword(RegRoot::LocalMachine, kZeroConfigServiceKey, kZeroConfigStateValue, *state);
  }
  std::string CardKey() const { return ZeroConfigInterfaceKey(kInstanceId); }
  // Takes a whole RegValue so that a case can choose the type as well as the data. The value's
  // name travels inside it and has to be the one Flags() looks up.
  void SetFlags(const RegValue& value) {
    registry->CreateKey(RegRoot::LocalMachine, CardKey());
    registry->SetValue(RegRoot::LocalMachine, CardKey(), value);
  }
  std::optional<RegValue> Flags() { return registry->GetValue(RegRoot::LocalMachine, CardKey(), kControlFlagsValue); }
  std::int32_t Compute() { return ComputeZeroConfigState(card.osVersionCode, service, *registry, kInstanceId); }

  // Members are built in declaration order and each is handed the ones above it, so the order
  // matters: queue needs channel, card, wepCheck and the opened registry, activation needs queue,
  // and zeroConfig needs service, supplicant and activation. Moving one above something it uses
  // would pass on an object that is not built yet.
  testing::TestRoot root;
  std::unique_ptr<platform::Registry> registry = platform::OpenRegistry(root / "registry.db");
  platform::DataProtection protection{root / "protect.key"};
  testing::FakeCardTransport transport;
  platform::ManualClock clock;
  OidChannel channel{transport, clock};
  CardState card;
  testing::FakeAuthentication authentication;
  WepErrorCheck wepCheck{channel, card, clock};
  CommandQueue queue{channel, card, authentication, wepCheck, clock, *registry};
  profiles::ConfigurationActivation activation{*registry, protection, channel, card, queue, [] { return false; }};
  RecordingService service{*registry};
  FakeContexts supplicant;
  ZeroConfigSwitch zeroConfig{service, *registry, card, supplicant, activation};
};

// Expected values are 0 for no active service, 1 for a running service that leaves the card alone
// and 2 for one that manages it. The system and the service state are decisive first: Windows 2000
// gives 0 even with a running service and a flagged card.
TEST_F(ZeroConfigTest, StateFromSystemServiceAndCardFlags) {
  struct Case {
    const char* name;
    std::int32_t os;
    std::optional<std::optional<std::uint32_t>> service;  // absent: not installed; inner absent: no state yet
    std::optional<RegValue> flags;                        // absent: no per-card key
    std::int32_t expected;
  };
  // Bit 0x8000 decides. 0x8001 has it and gives 2; 0x7FFF has every lower bit but not this one and
  // gives 1. The bytes {0, 0x80, 0, 0} are the same 0x8000 in little-endian order. A card without
  // an entry counts as managed, while a value that is present but unusable, being two bytes long
  // or text, counts as left alone.
  const Case cases[] = {
      {"Windows 2000 with the service running", kOsWin2000, 4u, RegValue::Dword("ControlFlags", 0x8000), 0},
      {"not installed", kOsWinXp, std::nullopt, RegValue::Dword("ControlFlags", 0x8000), 0},
      {"installed, never run", kOsWinXp, std::optional<std::uint32_t>{}, std::nullopt, 0},
      {"stopped", kOsWinXp, 1u, std::nullopt, 0},
      {"start pending", kOsWinXp, 2u, std::nullopt, 0},
      {"unreadable service state", kOsWinXp, 99u, std::nullopt, 0},
      {"running, card has no entry", kOsWinXp, 4u, std::nullopt, 2},
      {"running, card flagged", kOsWinXp, 4u, RegValue::Dword("ControlFlags", 0x8001), 2},
      {"running, card flagged in binary form", kOsWinXp, 4u, RegValue::Binary("ControlFlags", {0, 0x80, 0, 0}), 2},
      {"running, card left alone", kOsWinXp, 4u, RegValue::Dword("ControlFlags", 0x7FFF), 1},
      {"running, flags of the wrong size", kOsWinXp, 4u, RegValue::Binary("ControlFlags", {0, 0x80}), 1},
      {"running, flags as text", kOsWinXp, 4u, RegValue::Text("ControlFlags", "32768"), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cases that expect no service or no card entry depend on the keys being absent, so whatever
    // the previous case created has to go first.
    registry->DeleteKeyTree(RegRoot::LocalMachine, "SYSTEM");
    registry->DeleteKeyTree(RegRoot::LocalMachine, "SOFTWARE");
    if (c.service) InstallService(*c.service);
    if (c.flags) SetFlags(*c.flags);
    card.osVersionCode = c.os;
    zeroConfig.RefreshZeroConfigState();
    EXPECT_EQ(card.zeroConfigState, c.expected);
  }
}

// Without an instance id there is no per-card key and so no flags to look up. The card is then
// treated like one without an entry: a running service manages it.
TEST_F(ZeroConfigTest, CardWithoutInstanceIdIsTheRunningServicesCard) {
  InstallService(4);
  EXPECT_EQ(ComputeZeroConfigState(kOsWinXp, service, *registry, ""), kZeroConfigManagesCard);
  EXPECT_EQ(ZeroConfigInterfaceKey(""), "");
}

// The flags start as 0x10 and gain 0x8000, giving 0x8010, stored as {0x10, 0x80, 0, 0}. The other
// bits must survive, since only the one bit belongs to the hand-over. Because the flags changed,
// the running service is stopped and started once.
TEST_F(ZeroConfigTest, HandOverFlagsTheCardAndRestartsTheService) {
  InstallService(4);
  SetFlags(RegValue::Binary("ControlFlags", {0x10, 0, 0, 0}));
  // The context has to be held beforehand, so that its release by the hand-over can be observed.
  supplicant.adapter = true;
  zeroConfig.UseZeroConfig();
  EXPECT_EQ(service.controls, (std::vector<std::string>{"stop", "start"}));
  const std::optional<RegValue> flags = Flags();
  ASSERT_TRUE(flags);
  EXPECT_EQ(flags->type, RegType::Binary);  // type kept
  EXPECT_EQ(flags->data, (std::vector<std::uint8_t>{0x10, 0x80, 0, 0}));
  EXPECT_EQ(card.zeroConfigState, kZeroConfigManagesCard);
  EXPECT_EQ(supplicant.calls, std::vector<std::string>{"release-adapter"});
  // Recomputes the state from the service and the stored flags, which must agree with what the
  // hand-over reported.
  zeroConfig.RefreshZeroConfigState();
  EXPECT_EQ(card.zeroConfigState, kZeroConfigManagesCard);
}

TEST_F(ZeroConfigTest, HandOverWithCardAlreadyFlaggedOnlyStartsAStoppedService) {
  struct Case {
    std::uint32_t serviceState;
    std::vector<std::string> controls;
  };
  // The flag is already set, so a running service (4) needs no control and a stopped one (1) only
  // a start. A restart here would interrupt the service for nothing.
  const Case cases[] = {{4, {}}, {1, {"start"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.serviceState);
    service.controls.clear();
    InstallService(c.serviceState);
    SetFlags(RegValue::Dword("ControlFlags", 0x8000));
    zeroConfig.UseZeroConfig();
    EXPECT_EQ(service.controls, c.controls);
    EXPECT_EQ(Flags()->AsDword(), 0x8000u);
    EXPECT_EQ(service.QueryState(), ServiceState::kRunning);
  }
}

// The state becomes "manages" even with no service installed, although a refresh would compute 0
// for that situation. In the second half the flags are text, so the bit cannot be added: the value
// stays as it was and the running service is not restarted.
TEST_F(ZeroConfigTest, HandOverWithoutServiceOrUnreadableFlagsChangesNothingButTheState) {
  zeroConfig.UseZeroConfig();  // not installed
  EXPECT_TRUE(service.controls.empty());
  EXPECT_EQ(card.zeroConfigState, kZeroConfigManagesCard);

  InstallService(4);
  SetFlags(RegValue::Text("ControlFlags", "junk"));
  zeroConfig.UseZeroConfig();
  EXPECT_TRUE(service.controls.empty());
  EXPECT_EQ(Flags()->AsText(), "junk");
}

TEST_F(ZeroConfigTest, TakeBackStopsTheServiceAndReappliesTheAdapterConfiguration) {
  InstallService(4);
  SetFlags(RegValue::Dword("ControlFlags", 0x8000));
  zeroConfig.RefreshZeroConfigState();
  ASSERT_EQ(card.zeroConfigState, kZeroConfigManagesCard);

  // Expects a global context to be opened, as none exists yet, then one stop and one activation.
  // The SSID "office" comes from the adapter key filled in SetUp(), which shows where the
  // configuration was read from.
  zeroConfig.UseThisUtility();
  EXPECT_EQ(supplicant.calls, std::vector<std::string>{"open-global"});
  EXPECT_EQ(service.controls, std::vector<std::string>{"stop"});
  EXPECT_EQ(card.zeroConfigState, kZeroConfigAbsent);
  EXPECT_EQ(Flags()->AsDword(), 0x8000u);  // the card's flags stay
  ASSERT_NE(queue.LastActivation(), nullptr);
  EXPECT_EQ(SsidText(queue.LastActivation()->ssid), "office");
  EXPECT_EQ(queue.LastActivation()->applyAdapterSettings, 1);
  EXPECT_EQ(transport.CountSets(OID_802_11_SSID), 1u);

  // The card is still flagged with 0x8000, yet the state stays absent, because a service that is
  // not running outweighs the card's flags.
  zeroConfig.RefreshZeroConfigState();  // the next poll
  EXPECT_EQ(card.zeroConfigState, kZeroConfigAbsent);

  // Only the context log is cleared. The control log keeps its first "stop", so finding exactly
  // one afterwards proves that the second call sent none.
  supplicant.calls.clear();
  zeroConfig.UseThisUtility();  // global context exists, service already stopped
  EXPECT_TRUE(supplicant.calls.empty());
  EXPECT_EQ(service.controls, std::vector<std::string>{"stop"});
}

// Three situations are told apart: no key gives no state, a key without a state value reads as
// stopped, and a DWORD gives the state itself. Start() and Stop() take effect at once, with no
// pending state in between. Start() fails without the key and must not create it, or starting
// would install the service.
TEST_F(ZeroConfigTest, RegistryServiceStandIn) {
  RegistryZeroConfigService standIn(*registry);
  EXPECT_EQ(standIn.QueryState(), std::nullopt);
  EXPECT_FALSE(standIn.Start());
  EXPECT_FALSE(registry->KeyExists(RegRoot::LocalMachine, kZeroConfigServiceKey));  // not installed by a start

  InstallService(std::nullopt);
  EXPECT_EQ(standIn.QueryState(), ServiceState::kStopped);
  EXPECT_TRUE(standIn.Start());
  EXPECT_EQ(standIn.QueryState(), ServiceState::kRunning);
  EXPECT_TRUE(standIn.Stop());
  EXPECT_EQ(standIn.QueryState(), ServiceState::kStopped);

  registry->SetText(RegRoot::LocalMachine, kZeroConfigServiceKey, kZeroConfigStateValue, "4");
  EXPECT_EQ(standIn.QueryState(), std::nullopt);  // not a DWORD
}

// NetworkManager as the bus would show it, with every change written down.
class FakeNetworkManager final : public platform::NetworkManager {
 public:
  bool Running() override { return running; }
  // An unknown interface or a manager that is not running gives no answer rather than false, so
  // the caller has to decide what a missing answer means.
  std::optional<bool> Managed(std::string_view interface) override {
    if (!running || interface != known) return std::nullopt;
    return managed;
  }
  // The request is logged before it can be refused, so a refused call shows too. The flag changes
  // only when the call succeeds.
  bool SetManaged(std::string_view interface, bool value) override {
    calls.push_back(std::string(interface) + (value ? " managed" : " unmanaged"));
    if (!running || interface != known) return false;
    managed = value;
    return true;
  }
  bool running = true;
  bool managed = true;
  std::string known = "wlan1";
  std::vector<std::string> calls;
};

// Adds a second switch over the same card, registry, contexts and activation as the base fixture,
// so that only the service behind it differs. These tests work through nmSwitch, not the inherited
// zeroConfig.
class NetworkManagerZeroConfigTest : public ZeroConfigTest {
 protected:
  FakeNetworkManager manager;
  NetworkManagerService networkManager{manager, "wlan1"};
  ZeroConfigSwitch nmSwitch{networkManager, *registry, card, supplicant, activation};
};

TEST_F(NetworkManagerZeroConfigTest, StateFromNetworkManagerAndTheDevicesManagedFlag) {
  struct Case {
    const char* name;
    bool running;
    bool managed;
    const char* known;
    std::int32_t expected;
  };
  // A manager that is not running gives absent even though its managed flag is true. In the last
  // case only wlan0 is known while wlan1 is asked for, and the missing answer counts as leaving
  // the card; with the registry service a missing entry counts as managing it.
  const Case cases[] = {
      {"no NetworkManager", false, true, "wlan1", kZeroConfigAbsent},
      {"manages the card", true, true, "wlan1", kZeroConfigManagesCard},
      {"leaves the card", true, false, "wlan1", kZeroConfigLeavesCard},
      {"does not know the interface", true, true, "wlan0", kZeroConfigLeavesCard},
  };
  // The registry stand-in's flags say the opposite: they are not asked.
  InstallService(1);
  SetFlags(RegValue::Dword("ControlFlags", 0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    manager.running = c.running;
    manager.managed = c.managed;
    manager.known = c.known;
    nmSwitch.RefreshZeroConfigState();
    EXPECT_EQ(card.zeroConfigState, c.expected);
  }
  EXPECT_TRUE(manager.calls.empty()) << "reading changes nothing";
}

// One "unmanaged" request frees the card while NetworkManager keeps running. The state is absent
// right after the switch and becomes "leaves" at the next refresh, because the refresh sees a
// running manager with its flag off. Code reading the state must accept both as not managed. The
// registry's per-card key is not created, as the flags there belong to the other service.
TEST_F(NetworkManagerZeroConfigTest, TakingTheCardReleasesItFromNetworkManagerWithoutStoppingIt) {
  nmSwitch.RefreshZeroConfigState();
  ASSERT_EQ(card.zeroConfigState, kZeroConfigManagesCard);
  nmSwitch.UseThisUtility();
  EXPECT_EQ(manager.calls, std::vector<std::string>{"wlan1 unmanaged"});
  EXPECT_TRUE(manager.running);
  EXPECT_EQ(card.zeroConfigState, kZeroConfigAbsent);
  ASSERT_NE(queue.LastActivation(), nullptr);
  EXPECT_EQ(SsidText(queue.LastActivation()->ssid), "office");
  nmSwitch.RefreshZeroConfigState();  // the next poll: running, leaving the card
  EXPECT_EQ(card.zeroConfigState, kZeroConfigLeavesCard);
  EXPECT_FALSE(registry->KeyExists(RegRoot::LocalMachine, CardKey()));
}

// The reverse path: one "managed" request, the adapter context released and no registry key
// written.
TEST_F(NetworkManagerZeroConfigTest, HandingTheCardBackSetsManagedOnly) {
  manager.managed = false;
  supplicant.adapter = true;
  nmSwitch.UseZeroConfig();
  EXPECT_EQ(manager.calls, std::vector<std::string>{"wlan1 managed"});
  EXPECT_TRUE(manager.managed);
  EXPECT_EQ(card.zeroConfigState, kZeroConfigManagesCard);
  EXPECT_EQ(supplicant.calls, std::vector<std::string>{"release-adapter"});
  EXPECT_FALSE(registry->KeyExists(RegRoot::LocalMachine, CardKey()));
  nmSwitch.RefreshZeroConfigState();
  EXPECT_EQ(card.zeroConfigState, kZeroConfigManagesCard);

  manager.calls.clear();
  // For this service a stop means giving up the one interface. The manager itself has to stay up,
  // so running is checked as well.
  nmSwitch.StopZeroConfigService();  // what the access-point switch sends
  EXPECT_EQ(manager.calls, std::vector<std::string>{"wlan1 unmanaged"});
  EXPECT_TRUE(manager.running);
}

// The name is whatever follows "Linux network interface " in the location, and it counts only
// under the bridge's hardware id. An empty rest or another location text gives no name, and
// neither does the simulated card with a perfectly good location.
TEST(BridgeInterface, OnlyABridgesEntryNamesAnInterface) {
  struct Case {
    const char* name;
    std::string hardwareId;
    std::string location;
    std::optional<std::string> expected;
  };
  const std::string bridge(driver::kLinuxWirelessBridgeId);
  const Case cases[] = {
      {"bridge", bridge, "Linux network interface wlan1", "wlan1"},
      {"bridge without a name", bridge, "Linux network interface ", std::nullopt},
      {"bridge, other location", bridge, "PCI bus 2", std::nullopt},
      {"simulated card", "PCI\\VEN_7E55&DEV_4400", "Linux network interface wlan1", std::nullopt},
  };
  for (const Case& c : cases) {
    platform::DeviceEntry entry;
    entry.hardwareIds = {c.hardwareId};
    entry.location = c.location;
    EXPECT_EQ(BridgeInterfaceOf(entry), c.expected) << c.name;
  }
}

// Adds a device tree and a connector that the selector calls for a NetworkManager. The connector
// reads busThere when it is called, so a test can still change it after the fixture is built.
class CompetingServiceTest : public ZeroConfigTest {
 protected:
  // The device path is derived from the id, so "sim" becomes sim.sock under the test root. A test
  // picks a device by putting the same path into card.devicePath.
  void Publish(const std::string& id, std::string_view hardwareId, const std::string& location) {
    platform::DeviceEntry entry;
    entry.id = id;
    entry.hardwareIds = {std::string(hardwareId)};
    entry.location = location;
    entry.devicePath = (root / (id + ".sock")).string();
    ASSERT_TRUE(devices.Publish(entry));
  }
  std::unique_ptr<platform::NetworkManager> Connect() {
    ++connects;
    if (!busThere) return nullptr;
    auto fake = std::make_unique<FakeNetworkManager>();
    fake->managed = false;
    return fake;
  }

  platform::DeviceTree devices{root / "devices"};
  int connects = 0;
  bool busThere = true;
  CompetingServiceForCard competing{service, devices, card, [this] { return Connect(); }};
  ZeroConfigSwitch forCard{competing, *registry, card, supplicant, activation};
};

TEST_F(CompetingServiceTest, ARealInterfaceAsksNetworkManagerTheSimulatedCardTheRegistry) {
  Publish("sim", "PCI\\VEN_7E55&DEV_4400", "PCI bus 2");
  Publish("wifi-wlan1", driver::kLinuxWirelessBridgeId, "Linux network interface wlan1");
  InstallService(4);  // the stand-in runs and manages every card

  // The simulated card must be served by the registry without any attempt to reach the bus.
  card.devicePath = (root / "sim.sock").string();
  forCard.RefreshZeroConfigState();
  EXPECT_EQ(card.zeroConfigState, kZeroConfigManagesCard);
  EXPECT_EQ(connects, 0);

  card.devicePath = (root / "wifi-wlan1.sock").string();
  forCard.RefreshZeroConfigState();
  EXPECT_EQ(card.zeroConfigState, kZeroConfigLeavesCard) << "NetworkManager's Managed is off";
  forCard.RefreshZeroConfigState();
  EXPECT_EQ(connects, 1) << "one connection to the bus serves every poll";
}

TEST_F(CompetingServiceTest, ARealInterfaceWithoutASystemBusHasNoCompetingService) {
  Publish("wifi-wlan1", driver::kLinuxWirelessBridgeId, "Linux network interface wlan1");
  InstallService(4);
  busThere = false;
  card.devicePath = (root / "wifi-wlan1.sock").string();
  forCard.RefreshZeroConfigState();
  EXPECT_EQ(card.zeroConfigState, kZeroConfigAbsent);
  forCard.UseZeroConfig();
  EXPECT_TRUE(service.controls.empty()) << "the stand-in is not the real interface's service";
  EXPECT_FALSE(registry->KeyExists(RegRoot::LocalMachine, CardKey()));
}

}  // namespace
}  // namespace tessaly::shell
