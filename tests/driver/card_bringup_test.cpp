/*
 * Runs CardBringup from end to end against a device tree and registry under a temporary root, with
 * one fake card whose answers come from a table. SetUp publishes the card, writes its adapter key
 * and fills in the answers, so a test just removes the card or its answers before calling BringUp.
 * The results are then read from three places that must agree: the CardState, the path held by the
 * OidChannel, and the channel values in the registry. The counting probes and the list of
 * requested OIDs show which work was done or skipped.
 */
#include "driver/card_bringup.h"

#include <gtest/gtest.h>

#include <map>

#include "driver/oid_catalog.h"
#include "platform/byte_order.h"
#include "platform/manual_clock.h"
#include "support/test_root.h"

namespace tessaly::driver {
namespace {

using platform::RegRoot;

// One card behind one path; answers queries from a table, counts requests.
class OneCardTransport : public platform::DeviceTransport {
 public:
  std::string path;
  bool present = true;
  std::map<std::uint32_t, std::vector<std::uint8_t>> answers;
  std::vector<std::uint32_t> requested;

  std::unique_ptr<platform::DeviceConnection> Open(const std::string& devicePath) override {
    // A connection needs the card to be present and the exact path SetUp published, so clearing
    // `present` acts like unplugging the card without touching the device tree.
    if (!present || devicePath.empty() || devicePath != path) return nullptr;
    return std::make_unique<Connection>(*this);
  }

 private:
  class Connection : public platform::DeviceConnection {
   public:
    explicit Connection(OneCardTransport& owner) : owner_(owner) {}
    bool Request(std::uint32_t oid, std::span<std::uint8_t> payload, std::uint32_t& bytesReturned) override {
      owner_.requested.push_back(oid);
      auto it = owner_.answers.find(oid);
      if (it == owner_.answers.end()) return false;
      // Copies no more than the shorter of the buffer and the stored answer, and reports that
      // length, so a caller can see a short answer.
      const std::size_t n = std::min(payload.size(), it->second.size());
      std::copy_n(it->second.begin(), n, payload.begin());
      bytesReturned = static_cast<std::uint32_t>(n);
      return true;
    }

   private:
    OneCardTransport& owner_;
  };
};

class CountingSystem : public SystemProbe {
 public:
  int calls = 0;
  std::optional<OsVersionFacts> ExtendedVersion() override {
    ++calls;
    // NT 5.1 decodes to kOsWinXp, a system on which the administrator probe really reads the
    // token, which gives CountingRights something to count.
    return OsVersionFacts{OsVersionFacts::Family::Nt, 5, 1, 2600};
  }
  std::optional<OsVersionFacts> BasicVersion() override { return std::nullopt; }
};

class CountingRights : public RightsProbe {
 public:
  int calls = 0;
  TokenGroupsAnswer ReadTokenGroups(std::size_t) override {
    ++calls;
    return {TokenGroupsAnswer::Status::Ok, 0, {AdministratorsGroup()}};
  }
};

class NeverAsked : public CardChooser {
 public:
  std::optional<std::size_t> Choose(const std::vector<platform::DeviceEntry>&,
                                    const std::vector<std::size_t>&) override {
    ADD_FAILURE() << "one card must not be asked about";
    return std::nullopt;
  }
};

std::vector<std::uint8_t> U32s(std::initializer_list<std::uint32_t> values) {
  std::vector<std::uint8_t> bytes(4 * values.size());
  std::size_t offset = 0;
  for (std::uint32_t v : values) {
    WriteU32Le(bytes, offset, v);
    offset += 4;
  }
  return bytes;
}

class CardBringupTest : public ::testing::Test {
 protected:
  const std::string driverKey = "{4D36E972-E325-11CE-BFC1-08002BE10318}\\0004";
  const std::string keyPath = "System\\CurrentControlSet\\Control\\Class\\" + driverKey;

  testing::TestRoot root;
  platform::DeviceTree devices{root / "devices"};
  std::unique_ptr<platform::Registry> registry = platform::OpenRegistry(root / "registry.db");
  OneCardTransport transport;
  platform::ManualClock clock;
  // Members are built in declaration order, so the transport and clock must stay above the
  // channel, and the probes, channel and chooser above `bringup`.
  OidChannel channel{transport, clock};
  CountingSystem system;
  CountingRights rights;
  NeverAsked chooser;
  CardBringup bringup{{system, rights, devices, *registry, transport, chooser}, channel};
  CardState card;

  void SetUp() override {
    ASSERT_NE(registry, nullptr);
    transport.path = (root / "run" / "card.sock").string();
    platform::DeviceEntry entry;
    entry.id = "card0";
    entry.hardwareIds = {"USB\\VID_7E55&PID_4410\\6&2B"};
    entry.driverKeyName = driverKey;
    entry.devicePath = transport.path;
    ASSERT_TRUE(devices.Publish(entry));
    ASSERT_TRUE(registry->CreateKey(RegRoot::LocalMachine, keyPath + "\\Default"));
    registry->SetText(RegRoot::LocalMachine, keyPath, "NetCfgInstanceId", "{6B1E0C4A-0000-4C1B-9E0A-000000000004}");
    registry->SetText(RegRoot::LocalMachine, keyPath, "WirelessMode", "3");
    registry->SetText(RegRoot::LocalMachine, keyPath, "Channel", "6");
    registry->SetText(RegRoot::LocalMachine, keyPath + "\\Default", "Channel", "6");

    // A count of 3 followed by the types 1, 3 and 2. Type 2 is the one that sets supports11a, and
    // it comes last, so the whole list has to be read.
    transport.answers[OID_802_11_NETWORK_TYPES_SUPPORTED] = U32s({3, 1, 3, 2});
    // The first byte is the low one: 0x01, 0x05 becomes 0x0501. The two 0xEE bytes must not reach
    // the version.
    transport.answers[OID_GEN_DRIVER_VERSION] = {0x01, 0x05, 0xEE, 0xEE};
    // 0x85 is 0x80 plus 5: the region code becomes 5, and the high bit makes regionSettable false.
    transport.answers[OID_CARD_COUNTRY_REGION] = U32s({0x85});
  }
};

TEST_F(CardBringupTest, FindsTheCardAndRunsItsProbes) {
  ASSERT_TRUE(bringup.BringUp(card));

  EXPECT_EQ(card.osVersionCode, kOsWinXp);
  EXPECT_TRUE(card.isAdministrator);
  EXPECT_EQ(card.devicePath, transport.path);
  EXPECT_EQ(channel.DevicePath(), transport.path);
  EXPECT_EQ(card.adapterKeyPath, keyPath);
  EXPECT_EQ(card.adapterInstanceId, "{6B1E0C4A-0000-4C1B-9E0A-000000000004}");
  EXPECT_TRUE(card.isUsbCard);
  EXPECT_TRUE(card.supports11a);
  EXPECT_EQ(card.driverVersion, 0x0501);
  EXPECT_EQ(card.regionCode, 5);
  EXPECT_FALSE(card.regionSettable);
  EXPECT_EQ(card.currentWirelessMode, 3);
  // Region 5 has only channel 14 on 2.4 GHz, so channel 6 was put back on plan.
  EXPECT_EQ(registry->GetText(RegRoot::LocalMachine, keyPath, "Channel"), "14");
  EXPECT_EQ(registry->GetText(RegRoot::LocalMachine, keyPath + "\\Default", "Channel"), "14");
}

TEST_F(CardBringupTest, WithoutACardNothingPointsAtOne) {
  transport.present = false;
  // Stale values are planted in both the state and the channel, because a failed bring-up has to
  // clear them and not merely leave them unset.
  card.devicePath = "stale";
  card.adapterKeyPath = "stale";
  channel.SetDevicePath("stale");

  EXPECT_FALSE(bringup.BringUp(card));
  EXPECT_EQ(card.osVersionCode, kOsWinXp);  // the system probes ran all the same
  EXPECT_TRUE(card.devicePath.empty());
  EXPECT_TRUE(card.adapterKeyPath.empty());
  EXPECT_TRUE(channel.DevicePath().empty());
  EXPECT_FALSE(card.supports11a);
  EXPECT_TRUE(transport.requested.empty());
  // Channel 6 is off plan for region 5, so finding it unchanged shows that the channel plan was
  // not refreshed.
  EXPECT_EQ(registry->GetText(RegRoot::LocalMachine, keyPath, "Channel"), "6");
}

TEST_F(CardBringupTest, SystemProbesRunOnceAcrossRediscoveries) {
  ASSERT_TRUE(bringup.BringUp(card));
  transport.present = false;
  // Losing the card between two successful runs forces a real rediscovery, while the counts below
  // must stay at one.
  EXPECT_FALSE(bringup.BringUp(card));
  transport.present = true;
  EXPECT_TRUE(bringup.BringUp(card));
  EXPECT_EQ(system.calls, 1);
  EXPECT_EQ(rights.calls, 1);
  EXPECT_EQ(channel.DevicePath(), transport.path);
}

TEST_F(CardBringupTest, ACardThatRefusesTheProbesIsStillInService) {
  transport.answers.clear();
  // Starts from a non-zero version so that the 0 expected below proves the refused query cleared
  // it.
  card.driverVersion = 0x0400;
  ASSERT_TRUE(bringup.BringUp(card));
  EXPECT_FALSE(card.supports11a);
  EXPECT_EQ(card.driverVersion, 0);
  EXPECT_EQ(card.regionCode, 0);
  EXPECT_TRUE(card.regionSettable);
  EXPECT_EQ(card.currentWirelessMode, 0);  // mode 3 without 11a
  // A refused region query gives region 0, which allows channels 1 to 11, so 6 stays.
  EXPECT_EQ(registry->GetText(RegRoot::LocalMachine, keyPath, "Channel"), "6");
}

}  // namespace
}  // namespace tessaly::driver
