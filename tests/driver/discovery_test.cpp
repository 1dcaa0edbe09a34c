/*
 * Covers the steps that find a card and learn what it can do: adapter discovery, the operating
 * system and administrator probes, and the card probes that fill in CardState. Discovery joins
 * three sources, the device tree, the registry and the transport, and a device must pass in each
 * of them to become a candidate. The system code found first steers what follows, since it decides
 * which class key discovery uses and whether the token is read at all. Most tests plant stale or
 * unusual values in CardState beforehand, to tell a field that was written from one that was left
 * alone.
 */
#include "driver/adapter_discovery.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "driver/oid_catalog.h"
#include "platform/byte_order.h"
#include "platform/manual_clock.h"
#include "support/test_root.h"

namespace tessaly::driver {
namespace {

using platform::DeviceEntry;
using platform::RegRoot;

// A card per device path, answering queries from a table of OID payloads.
class FakeTransport : public platform::DeviceTransport {
 public:
  std::map<std::string, std::map<std::uint32_t, std::vector<std::uint8_t>>> cards;
  int opens = 0;

  std::unique_ptr<platform::DeviceConnection> Open(const std::string& path) override {
    ++opens;
    auto it = cards.find(path);
    // An entry in `cards` is what makes a path openable, even if its answer table is empty.
    if (path.empty() || it == cards.end()) return nullptr;
    // The connection keeps a reference to the table, not a copy, so answers changed later are seen
    // by connections already open. The map entry must outlive them.
    return std::make_unique<Connection>(it->second);
  }

 private:
  class Connection : public platform::DeviceConnection {
   public:
    explicit Connection(const std::map<std::uint32_t, std::vector<std::uint8_t>>& answers) : answers_(answers) {}
    bool Request(std::uint32_t oid, std::span<std::uint8_t> payload, std::uint32_t& bytesReturned) override {
      auto it = answers_.find(oid);
      if (it == answers_.end()) return false;
      // The shorter of buffer and answer decides the length, so a truncated record reaches the
      // caller as a short count and not as a failure.
      const std::size_t n = std::min(payload.size(), it->second.size());
      std::copy_n(it->second.begin(), n, payload.begin());
      bytesReturned = static_cast<std::uint32_t>(n);
      return true;
    }

   private:
    const std::map<std::uint32_t, std::vector<std::uint8_t>>& answers_;
  };
};

class RecordingChooser : public CardChooser {
 public:
  // Left empty, it stands for a dialog dismissed without a choice.
  std::optional<std::size_t> answer;
  int shown = 0;
  std::vector<std::size_t> lastCandidates;
  std::vector<std::string> lastDeviceIds;

  std::optional<std::size_t> Choose(const std::vector<DeviceEntry>& devices,
                                    const std::vector<std::size_t>& candidates) override {
    ++shown;
    lastCandidates = candidates;
    // Cleared on each call, so the list describes the latest call and does not grow across calls.
    lastDeviceIds.clear();
    for (const DeviceEntry& device : devices) lastDeviceIds.push_back(device.id);
    return answer;
  }
};

std::vector<std::uint8_t> U32(std::uint32_t value) {
  std::vector<std::uint8_t> bytes(4);
  WriteU32Le(bytes, 0, value);
  return bytes;
}

constexpr const char* kPciId = "PCI\\VEN_7E55&DEV_4400";
constexpr const char* kUsbId = "USB\\VID_7E55&PID_4415";
constexpr const char* kOtherId = "PCI\\VEN_8086&DEV_1229";

class DiscoveryTest : public ::testing::Test {
 protected:
  // Declared first so that it is destroyed last, after the device tree and registry that keep
  // their files beneath it.
  testing::TestRoot root;
  platform::DeviceTree tree{root / "devices"};
  std::unique_ptr<platform::Registry> registry = platform::OpenRegistry(root / "registry.db");
  FakeTransport transport;
  RecordingChooser chooser;
  AdapterDiscovery discovery{tree, *registry, transport, chooser};
  CardState card;

  void SetUp() override {
    ASSERT_NE(registry, nullptr);
    // Discovery finds nothing while the system code is kOsUnknown, so the tests need a supported
    // system from the start.
    card.osVersionCode = kOsWinXp;
  }

  static std::string ClassKey(const std::string& driverKey) {
    return std::string("System\\CurrentControlSet\\Control\\Class\\") + driverKey;
  }

  // A device entry, its driver key with "NetCfgInstanceId", and an openable card.
  DeviceEntry AddCard(const std::string& id, const std::string& hardwareId, const std::string& driverKey) {
    DeviceEntry entry;
    entry.id = id;
    entry.hardwareIds = {hardwareId, "OTHER\\ID"};
    entry.friendlyName = "Card " + id;
    entry.driverKeyName = driverKey;
    entry.netCfgInstanceId = "{GUID-" + id + "}";
    entry.devicePath = (root / "run" / (id + ".sock")).string();
    // These are EXPECT checks because the ASSERT macros return without a value and cannot be used
    // in a function that returns an entry.
    EXPECT_TRUE(tree.Publish(entry));
    EXPECT_TRUE(registry->CreateKey(RegRoot::LocalMachine, ClassKey(driverKey)));
    EXPECT_TRUE(
        registry->SetText(RegRoot::LocalMachine, ClassKey(driverKey), "NetCfgInstanceId", entry.netCfgInstanceId));
    // Indexing creates an empty answer table. The card can then be opened but refuses any query,
    // which is enough for discovery.
    transport.cards[entry.devicePath];
    return entry;
  }
};

constexpr const char* kNetClass = "{4D36E972-E325-11CE-BFC1-08002BE10318}";
// Takes a single digit: 2 gives the suffix "\0002", while 10 would give five digits and not four.
std::string Driver(int n) {
  return std::string(kNetClass) + "\\000" + std::to_string(n);
}

TEST_F(DiscoveryTest, SeveralCardsAskTheChooserOnceAndTakeItsChoice) {
  AddCard("a", kPciId, Driver(0));
  AddCard("b", kOtherId, Driver(1));
  const DeviceEntry usb = AddCard("c", kUsbId, Driver(2));
  // The choice is an index into the full device list, not a position among the candidates. Here
  // the candidates are {0, 2}, so 2 means device "c", although the candidate list has just two
  // entries.
  chooser.answer = 2;
  std::vector<bool> busy;
  discovery.SetBusyHook([&](bool on) { busy.push_back(on); });

  ASSERT_TRUE(discovery.DiscoverAdapter(card));
  EXPECT_EQ(chooser.shown, 1);
  EXPECT_EQ(chooser.lastCandidates, (std::vector<std::size_t>{0, 2}));
  EXPECT_EQ(chooser.lastDeviceIds, (std::vector<std::string>{"a", "b", "c"}));
  // The hook is switched on once and off once, so a caller showing a busy sign is not left with it
  // on.
  EXPECT_EQ(busy, (std::vector<bool>{true, false}));
  EXPECT_EQ(card.devicePath, usb.devicePath);
  EXPECT_EQ(card.adapterInstanceId, "{GUID-c}");
  EXPECT_EQ(card.adapterKeyPath, ClassKey(Driver(2)));
  EXPECT_TRUE(card.isUsbCard);
}

TEST_F(DiscoveryTest, OneCardIsTakenWithoutAsking) {
  const DeviceEntry pci = AddCard("a", kPciId, Driver(0));
  AddCard("b", kOtherId, Driver(1));
  // Set beforehand because choosing a PCI card must clear the flag, not just leave it as it was.
  card.isUsbCard = true;

  ASSERT_TRUE(discovery.DiscoverAdapter(card));
  EXPECT_EQ(chooser.shown, 0);
  EXPECT_EQ(card.devicePath, pci.devicePath);
  EXPECT_EQ(card.adapterKeyPath, ClassKey(Driver(0)));
  EXPECT_FALSE(card.isUsbCard);
}

TEST_F(DiscoveryTest, DismissedOrStrayChoiceTakesTheFirstCandidate) {
  const DeviceEntry first = AddCard("a", kPciId, Driver(0));
  AddCard("b", kOtherId, Driver(1));
  AddCard("c", kUsbId, Driver(2));
  // Three answers that name no candidate: none at all, 1, which is the unsupported device "b", and
  // 7, which is past the end of the list. In each case device 0 is taken.
  for (std::optional<std::size_t> answer :
       {std::optional<std::size_t>{}, std::optional<std::size_t>{1}, std::optional<std::size_t>{7}}) {
    chooser.answer = answer;
    CardState fresh;
    fresh.osVersionCode = kOsWinXp;
    ASSERT_TRUE(discovery.DiscoverAdapter(fresh));
    EXPECT_EQ(fresh.devicePath, first.devicePath);
  }
}

// Each variant is the only device present; it is either the card or nothing.
TEST_F(DiscoveryTest, CandidateRules) {
  struct Case {
    const char* name;
    // Changes one property of a device that is otherwise acceptable, so a failing row points to a
    // single rule.
    std::function<void(DeviceEntry&)> spoil;
    bool found;
  };
  // Hardware ids match by prefix and without regard to case: the lower-case id with extra parts
  // after DEV_4402 is accepted. "DEV_440" is one digit short of a full device number and is
  // rejected.
  const Case cases[] = {
      {"plain", [](DeviceEntry&) {}, true},
      {"long hardware id", [](DeviceEntry& e) { e.hardwareIds[0] = "pci\\ven_7e55&dev_4402&SUBSYS_00011799&REV_01"; },
       true},
      {"unsupported", [](DeviceEntry& e) { e.hardwareIds[0] = kOtherId; }, false},
      {"short hardware id", [](DeviceEntry& e) { e.hardwareIds[0] = "PCI\\VEN_7E55&DEV_440"; }, false},
      {"no hardware id", [](DeviceEntry& e) { e.hardwareIds.clear(); }, false},
      {"driver key missing", [](DeviceEntry& e) { e.driverKeyName = std::string(kNetClass) + "\\0099"; }, false},
      {"no driver key name", [](DeviceEntry& e) { e.driverKeyName.clear(); }, false},
      {"unopenable path", [](DeviceEntry& e) { e.devicePath += ".gone"; }, false},
      {"no path", [](DeviceEntry& e) { e.devicePath.clear(); }, false},
      {"not present", [](DeviceEntry& e) { e.present = false; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own root, since a device published by an earlier row would otherwise
    // still be found.
    testing::TestRoot caseRoot;
    platform::DeviceTree caseTree(caseRoot / "devices");
    auto caseRegistry = platform::OpenRegistry(caseRoot / "registry.db");
    FakeTransport caseTransport;
    AdapterDiscovery caseDiscovery(caseTree, *caseRegistry, caseTransport, chooser);

    DeviceEntry entry;
    entry.id = "dev";
    entry.hardwareIds = {kPciId};
    entry.driverKeyName = Driver(3);
    entry.devicePath = (caseRoot / "card.sock").string();
    caseRegistry->CreateKey(RegRoot::LocalMachine, ClassKey(Driver(3)));
    caseRegistry->SetText(RegRoot::LocalMachine, ClassKey(Driver(3)), "NetCfgInstanceId", "{X}");
    caseTransport.cards[entry.devicePath];
    // Runs after the key and the card were set up under the original names. A changed driver key
    // or path therefore points to something that does not exist, which is what those rows need.
    c.spoil(entry);
    ASSERT_TRUE(caseTree.Publish(entry));

    CardState state;
    state.osVersionCode = kOsWin2000;
    // Set to true so that the failing rows prove a fruitless search resets it.
    state.isUsbCard = true;
    EXPECT_EQ(caseDiscovery.DiscoverAdapter(state), c.found);
    if (!c.found) {
      EXPECT_FALSE(state.isUsbCard);
      EXPECT_TRUE(state.devicePath.empty());
    }
  }
}

TEST_F(DiscoveryTest, UnreadableInstanceIdSkipsTheDevice) {
  AddCard("a", kPciId, Driver(0));
  const DeviceEntry second = AddCard("b", kUsbId, Driver(1));
  // Three forms of unusable identifier: empty text, a value that is not text, and text of 128
  // characters, which is already too long. Each one overwrites the value before it on the first
  // card.
  for (const auto& bad :
       {platform::RegValue::Text("NetCfgInstanceId", ""), platform::RegValue::Dword("NetCfgInstanceId", 7),
        platform::RegValue::Text("NetCfgInstanceId", std::string(128, 'x'))}) {
    ASSERT_TRUE(registry->SetValue(RegRoot::LocalMachine, ClassKey(Driver(0)), bad));
    CardState fresh;
    fresh.osVersionCode = kOsWinXp;
    ASSERT_TRUE(discovery.DiscoverAdapter(fresh));
    EXPECT_EQ(fresh.devicePath, second.devicePath);
  }
  // The first card still holds the 128-character text from the last round, so removing the second
  // card's identifier leaves no candidate.
  ASSERT_TRUE(registry->DeleteValue(RegRoot::LocalMachine, ClassKey(Driver(1)), "NetCfgInstanceId"));
  EXPECT_FALSE(discovery.DiscoverAdapter(card));
  // There was never more than one candidate in this test, so the chooser had no reason to appear.
  EXPECT_EQ(chooser.shown, 0);
}

TEST_F(DiscoveryTest, OlderSystemsUseTheServicesClassKey) {
  // Windows 98 SE and ME need no instance identifier; a PCI card followed by
  // other adapters still gets its own path.
  const DeviceEntry pci = AddCard("a", kPciId, Driver(0));
  AddCard("b", kOtherId, Driver(1));
  AddCard("c", "PCI\\VEN_10EC&DEV_8139", Driver(2));
  // Taking the identifier away would rule the card out on XP; here it must make no difference.
  registry->DeleteValue(RegRoot::LocalMachine, ClassKey(Driver(0)), "NetCfgInstanceId");
  for (std::int32_t code : {kOsWin98Se, kOsWinMe}) {
    CardState old;
    old.osVersionCode = code;
    ASSERT_TRUE(discovery.DiscoverAdapter(old));
    EXPECT_EQ(old.devicePath, pci.devicePath);
    // AddCard creates keys under Control\Class and none under Services\Class, so these systems
    // report the path without the key being there.
    EXPECT_EQ(old.adapterKeyPath, "System\\CurrentControlSet\\Services\\Class\\" + Driver(0));
    EXPECT_TRUE(old.adapterInstanceId.empty());
  }
  // These systems find nothing, although the same card was accepted for the two codes above.
  for (std::int32_t code : {kOsUnknown, kOsWin95, kOsWin98, kOsNt4}) {
    CardState other;
    other.osVersionCode = code;
    EXPECT_FALSE(discovery.DiscoverAdapter(other)) << code;
  }
}

TEST_F(DiscoveryTest, NoDevicesFolderFindsNothing) {
  EXPECT_FALSE(discovery.DiscoverAdapter(card));
  EXPECT_EQ(chooser.shown, 0);
}

// ---------------------------------------------------------------------------
// Operating system and rights

class FakeSystem : public SystemProbe {
 public:
  // An unset member means that form of the version query is not available, which is also the
  // starting state.
  std::optional<OsVersionFacts> extended;
  std::optional<OsVersionFacts> basic;
  std::optional<OsVersionFacts> ExtendedVersion() override { return extended; }
  std::optional<OsVersionFacts> BasicVersion() override { return basic; }
};

TEST(OperatingSystemProbe, VersionTable) {
  using F = OsVersionFacts::Family;
  struct Case {
    F family;
    std::uint32_t major, minor, build;
    std::int32_t code;
  };
  // For 4.10 the low 16 bits of the build decide. 0x040A08AE ends in 0x08AE, which is 2222, so it
  // is 98 SE; 0x08AE0001 ends in 1 and stays plain 98. NT 3.51 counts as NT 4, and NT versions
  // from 5.3 on share one code.
  const Case cases[] = {
      {F::Win9x, 4, 0, 950, kOsWin95},
      {F::Win9x, 4, 10, 1998, kOsWin98},
      {F::Win9x, 4, 10, 0x040A08AE, kOsWin98Se},  // build 2222 in the low word
      {F::Win9x, 4, 10, 2222, kOsWin98Se},
      {F::Win9x, 4, 10, 0x08AE0001, kOsWin98},
      {F::Win9x, 4, 90, 3000, kOsWinMe},
      {F::Win9x, 4, 20, 0, -1},  // unknown: unchanged
      {F::Win9x, 5, 0, 0, -1},
      {F::Nt, 3, 51, 1057, kOsNt4},
      {F::Nt, 4, 0, 1381, kOsNt4},
      {F::Nt, 5, 0, 2195, kOsWin2000},
      {F::Nt, 5, 1, 2600, kOsWinXp},
      {F::Nt, 5, 2, 3790, kOsWin2003},
      {F::Nt, 5, 3, 0, kOsLaterNt},
      {F::Nt, 6, 0, 6000, kOsLaterNt},
  };
  for (const Case& c : cases) {
    FakeSystem system;
    system.extended = OsVersionFacts{c.family, c.major, c.minor, c.build};
    CardState state;
    // No row maps to -1 as a real system, so finding it afterwards means the probe left the code
    // untouched.
    state.osVersionCode = -1;
    ProbeOperatingSystem(state, system);
    EXPECT_EQ(state.osVersionCode, c.code) << c.major << "." << c.minor << " build " << c.build;
  }
}

TEST(OperatingSystemProbe, FallsBackToTheBasicFormThenGivesUp) {
  FakeSystem system;
  // The extended form stays unset, so this answer can be reached just through the fallback.
  system.basic = OsVersionFacts{OsVersionFacts::Family::Nt, 5, 0, 2195};
  CardState state;
  ProbeOperatingSystem(state, system);
  EXPECT_EQ(state.osVersionCode, kOsWin2000);

  FakeSystem none;
  // With neither form available the state keeps its initial code, kOsUnknown.
  CardState untouched;
  ProbeOperatingSystem(untouched, none);
  EXPECT_EQ(untouched.osVersionCode, kOsUnknown);
}

TEST(OperatingSystemProbe, LinuxBehavesAsWindowsXp) {
  LinuxSystemProbe probe;
  CardState state;
  ProbeOperatingSystem(state, probe);
  EXPECT_EQ(state.osVersionCode, kOsWinXp);
}

class FakeRights : public RightsProbe {
 public:
  std::vector<TokenGroupsAnswer> answers;  // one per call; the last repeats
  std::vector<std::size_t> sizes;
  TokenGroupsAnswer ReadTokenGroups(std::size_t bufferSize) override {
    sizes.push_back(bufferSize);
    // The size was recorded just above, so the first call picks answer 0, and later calls stay on
    // the last one. `answers` must hold at least one entry before the probe asks, because size() -
    // 1 wraps round on an empty list.
    const std::size_t i = std::min(sizes.size() - 1, answers.size() - 1);
    return answers[i];
  }
};

TokenGroupsAnswer Groups(std::vector<SecurityId> groups) {
  return {TokenGroupsAnswer::Status::Ok, 0, std::move(groups)};
}
// `need` is the buffer size the probe is told to come back with.
TokenGroupsAnswer TooSmall(std::size_t need) {
  return {TokenGroupsAnswer::Status::BufferTooSmall, need, {}};
}

TEST(AdministratorProbe, OldSystemsCountAsAdministratorWithoutAsking) {
  // NT 4 belongs to this group as well: the token is first read from Windows 2000 on.
  for (std::int32_t code : {kOsUnknown, kOsWin95, kOsWin98Se, kOsWinMe, kOsNt4}) {
    FakeRights rights;
    CardState state;
    state.osVersionCode = code;
    ProbeAdministrator(state, rights);
    EXPECT_TRUE(state.isAdministrator) << code;
    // An empty list of sizes shows that the token was not read at all. It also lets `answers` stay
    // empty here.
    EXPECT_TRUE(rights.sizes.empty());
  }
}

TEST(AdministratorProbe, LooksForTheAdministratorsGroupInTheToken) {
  const SecurityId users{5, {32, 545}};
  const SecurityId administrators{5, {32, 544}};
  // The same numbers 32 and 544 under authority 1 instead of 5. It must not count as the group, so
  // the authority has to be compared too.
  const SecurityId wrongAuthority{1, {32, 544}};
  struct Case {
    const char* name;
    std::vector<TokenGroupsAnswer> answers;
    bool admin;
    std::vector<std::size_t> sizes;
  };
  // The first read uses 1024 bytes, and each later one uses exactly the size last asked for: 1024,
  // 3000, 5000. A request for 1024 when 1024 was given would repeat for ever, so the probe stops
  // there and the user is not an administrator.
  const Case cases[] = {
      {"member", {Groups({users, administrators})}, true, {1024}},
      {"not a member", {Groups({users, wrongAuthority})}, false, {1024}},
      {"grows the buffer", {TooSmall(3000), TooSmall(5000), Groups({administrators})}, true, {1024, 3000, 5000}},
      {"token unreadable", {{TokenGroupsAnswer::Status::Failed, 0, {}}}, false, {1024}},
      {"size never grows", {TooSmall(1024)}, false, {1024}},
  };
  for (const Case& c : cases) {
    FakeRights rights;
    rights.answers = c.answers;
    CardState state;
    state.osVersionCode = kOsWinXp;
    ProbeAdministrator(state, rights);
    EXPECT_EQ(state.isAdministrator, c.admin) << c.name;
    EXPECT_EQ(rights.sizes, c.sizes) << c.name;
  }
}

TEST(AdministratorProbe, EndlesslyGrowingRequestsStop) {
  class Greedy : public RightsProbe {
   public:
    int calls = 0;
    TokenGroupsAnswer ReadTokenGroups(std::size_t size) override {
      ++calls;
      // Asks for twice the size each time, so the check for a size that does not grow never ends
      // the loop. The probe needs a limit on attempts as well, and running into it leaves the user
      // without administrator rights.
      return TooSmall(size * 2);
    }
  } rights;
  CardState state;
  state.osVersionCode = kOsWinXp;
  ProbeAdministrator(state, rights);
  EXPECT_FALSE(state.isAdministrator);
  EXPECT_LE(rights.calls, 8);
}

// ---------------------------------------------------------------------------
// Card probes

class CardProbeTest : public ::testing::Test {
 protected:
  static constexpr const char* kPath = "card";
  testing::TestRoot root;
  std::unique_ptr<platform::Registry> registry = platform::OpenRegistry(root / "registry.db");
  FakeTransport transport;
  platform::ManualClock clock;
  OidChannel channel{transport, clock};
  CardState card;
  // Must come after `transport`, which it refers into. Indexing also creates the entry that makes
  // kPath openable, and the reference stays valid when other cards are added, because std::map
  // does not move its elements.
  std::map<std::uint32_t, std::vector<std::uint8_t>>& answers = transport.cards[kPath];
  const std::string key = std::string("System\\CurrentControlSet\\Control\\Class\\") + kNetClass + "\\0001";

  void SetUp() override {
    ASSERT_NE(registry, nullptr);
    channel.SetDevicePath(kPath);
    card.adapterKeyPath = key;
  }
};

TEST_F(CardProbeTest, Probe11aReadsAtMostFourListedTypes) {
  struct Case {
    std::vector<std::uint8_t> record;
    bool supports;
  };
  // The count is written separately from the list, so a record can claim more or fewer types than
  // it holds.
  auto record = [](std::uint32_t count, std::vector<std::uint32_t> types) {
    std::vector<std::uint8_t> bytes(4 + 4 * types.size());
    WriteU32Le(bytes, 0, count);
    for (std::size_t i = 0; i < types.size(); ++i) WriteU32Le(bytes, 4 + 4 * i, types[i]);
    return bytes;
  };
  // Type 2 must lie within both the stated count and the first four entries. {0, 1, 3, 2} has it
  // in fourth place and passes; with a count of 5 and type 2 in fifth place it is ignored. The
  // count 0xFFFFFFFF checks that reading stops at the limit and not at the claimed number.
  const Case cases[] = {
      {record(2, {1, 2}), true},           {record(4, {0, 1, 3, 2}), true},
      {record(2, {1, 3}), false},          {record(1, {1, 2}), false},  // beyond the count
      {record(5, {1, 1, 1, 1, 2}), false},                              // beyond four
      {record(0xFFFFFFFF, {1, 3}), false},
  };
  for (const Case& c : cases) {
    answers[OID_802_11_NETWORK_TYPES_SUPPORTED] = c.record;
    CardState state;
    Probe11a(state, channel);
    EXPECT_EQ(state.supports11a, c.supports);
  }
}

TEST_F(CardProbeTest, Probe11aNeverClearsTheFlag) {
  card.supports11a = true;
  // A readable record that lists no types. Like the refusal below, it leaves the flag set, so
  // going over to another card needs a fresh state or an explicit reset.
  answers[OID_802_11_NETWORK_TYPES_SUPPORTED] = U32(0);
  Probe11a(card, channel);
  EXPECT_TRUE(card.supports11a);
  answers.clear();  // query refused
  Probe11a(card, channel);
  EXPECT_TRUE(card.supports11a);
}

TEST_F(CardProbeTest, DriverVersionIsClearedWhenUnreadable) {
  answers[OID_GEN_DRIVER_VERSION] = {0x01, 0x05};
  ProbeDriverVersion(card, channel);
  EXPECT_EQ(card.driverVersion, 0x0501);
  // The version was 0x0501 a moment ago, so 0 shows that a refusal clears it, unlike the 11a flag.
  answers.clear();
  ProbeDriverVersion(card, channel);
  EXPECT_EQ(card.driverVersion, 0);
}

TEST_F(CardProbeTest, ChannelPlanRefresh) {
  struct Case {
    const char* name;
    std::optional<std::uint32_t> region;  // nullopt: the query is refused
    bool supports11a;
    std::optional<std::string> mode;      // stored "WirelessMode"
    std::optional<std::string> channel;   // stored "Channel"
    // Three states: std::nullopt means no subkey, an empty string a subkey without a "Channel"
    // value, and other text the stored value.
    std::optional<std::string> defaults;  // "Default" subkey's "Channel"; nullopt: no subkey
    std::int32_t wantRegion;
    bool wantSettable;
    std::int32_t wantMode;
    std::optional<std::string> wantChannel;
    std::optional<std::string> wantDefault;
  };
  // The stored channel is tested against the plan and, if it fails, the first allowed channel is
  // written to the key and to an existing "Default" subkey. Region 4 allows 10 to 13, so a missing
  // channel becomes 10 in both. A valid 13 in region 2 is kept, and then "Default" keeps its 99
  // too. Mode 2 without 11a falls back to 0, so 36 is off plan and becomes 1. Region 42 is kept as
  // the code but gets channels 1 to 11.
  const Case cases[] = {
      {"MKK in B/G mode", 5, false, "0", "6", "6", 5, true, 0, "14", "14"},
      {"fixed region bit", 0x85, false, "0", "14", "14", 5, false, 0, "14", "14"},
      {"A only without 11a", 1, false, "2", "36", "36", 1, true, 0, "1", "1"},
      {"A only with 11a", 1, true, "2", "36", "6", 1, true, 2, "36", "6"},
      {"A only with 11a, 2.4 GHz channel", 1, true, "2", "6", "6", 1, true, 2, "36", "36"},
      {"A/B/G keeps 5 GHz", 7, true, "3", "161", "161", 7, true, 3, "161", "161"},
      {"missing channel created", 2, false, "0", std::nullopt, std::nullopt, 2, true, 0, "1", std::nullopt},
      {"missing channel, Default too", 4, false, "1", std::nullopt, "", 4, true, 1, "10", "10"},
      {"valid channel left alone", 2, false, "0", "13", "99", 2, true, 0, "13", "99"},
      {"unreadable channel", 3, false, "0", "abc", "5", 3, true, 0, "10", "10"},
      {"region query refused", std::nullopt, false, "0", "13", "13", 0, true, 0, "1", "1"},
      {"unknown region", 42, false, "0", "12", "12", 42, true, 0, "1", "1"},
      {"mode missing keeps the previous mode", 0, true, std::nullopt, "36", "36", 0, true, 3, "36", "36"},
      {"mode unreadable keeps the previous mode", 0, true, "x", "36", "36", 0, true, 3, "36", "36"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Deleting fails on the first round, when there is no key yet. The second half accepts that
    // and still stops the test if an old key is left over.
    ASSERT_TRUE(registry->DeleteKeyTree(RegRoot::LocalMachine, key) ||
                !registry->KeyExists(RegRoot::LocalMachine, key));
    ASSERT_TRUE(registry->CreateKey(RegRoot::LocalMachine, key));
    if (c.mode) registry->SetText(RegRoot::LocalMachine, key, "WirelessMode", *c.mode);
    if (c.channel) registry->SetText(RegRoot::LocalMachine, key, "Channel", *c.channel);
    if (c.defaults) {
      registry->CreateKey(RegRoot::LocalMachine, key + "\\Default");
      // An empty string creates the subkey but no value, which lets a row check that the missing
      // "Channel" is added there.
      if (!c.defaults->empty()) registry->SetText(RegRoot::LocalMachine, key + "\\Default", "Channel", *c.defaults);
    }
    answers.clear();
    if (c.region) answers[OID_CARD_COUNTRY_REGION] = U32(*c.region);

    CardState state;
    state.adapterKeyPath = key;
    state.supports11a = c.supports11a;
    // The previous mode, which must survive when "WirelessMode" is missing or unreadable.
    state.currentWirelessMode = 3;
    // No row expects region 9, so it shows up if a refresh fails to set the region.
    state.regionCode = 9;
    RefreshChannelPlan(state, channel, *registry);

    EXPECT_EQ(state.regionCode, c.wantRegion);
    EXPECT_EQ(state.regionSettable, c.wantSettable);
    EXPECT_EQ(state.currentWirelessMode, c.wantMode);
    EXPECT_EQ(registry->GetText(RegRoot::LocalMachine, key, "Channel"), c.wantChannel);
    EXPECT_EQ(registry->GetText(RegRoot::LocalMachine, key + "\\Default", "Channel"), c.wantDefault);
  }
}

TEST_F(CardProbeTest, ChannelPlanNeedsTheAdapterKey) {
  answers[OID_CARD_COUNTRY_REGION] = U32(5);
  card.regionCode = 3;
  RefreshChannelPlan(card, channel, *registry);  // key absent
  // The card would answer 5, so keeping 3 shows that the refresh gave up before using the card's
  // region.
  EXPECT_EQ(card.regionCode, 3);
  // A refresh must not create the adapter key as a side effect of writing a channel.
  EXPECT_FALSE(registry->KeyExists(RegRoot::LocalMachine, key));

  // Here the key path itself is empty, as in a state that has not been through discovery. It is
  // handled like an absent key.
  CardState noKey;
  noKey.regionCode = 3;
  RefreshChannelPlan(noKey, channel, *registry);
  EXPECT_EQ(noKey.regionCode, 3);
}

}  // namespace
}  // namespace tessaly::driver
