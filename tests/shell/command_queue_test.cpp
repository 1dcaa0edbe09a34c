/*
 * Runs a command queue against a recording fake card, a manual clock and a fake authentication,
 * then compares the sets that reached the card with lists written out by hand. An enqueue returns
 * true when the caller should run the queue and false when the command waits behind others. A run
 * works from the head until the queue is empty or a scan awaits its fetch, and the scan's timer
 * resumes it later. Waiting scans and activations are merged. Time passes through clock.Advance,
 * so retries, the scan fetch and the WEP check fire at exact moments.
 */
#include "shell/command_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "driver/card_state.h"
#include "driver/oid_catalog.h"
#include "driver/oid_channel.h"
#include "platform/manual_clock.h"
#include "platform/registry.h"
#include "shell/wep_error_check.h"
#include "support/fake_authentication.h"
#include "support/fake_card_transport.h"
#include "support/test_root.h"

namespace tessaly::shell {
namespace {

using namespace std::chrono_literals;
using namespace tessaly::driver;
using profiles::AuthenticationMode;
using profiles::ConnectRequest;
using profiles::EncryptionStatus;
using profiles::NetworkType;
using testing::FakeAuthentication;
using testing::FakeCardTransport;

// The defaults describe an open infrastructure network without encryption. They start no
// supplicant session and arm no WEP check, so a test that wants either has to ask for it through
// the arguments or fields.
std::unique_ptr<ConnectRequest> MakeRequest(const std::string& ssid,
                                            NetworkType networkType = NetworkType::Infrastructure,
                                            AuthenticationMode auth = AuthenticationMode::Open,
                                            EncryptionStatus encryption = EncryptionStatus::Disabled) {
  auto request = std::make_unique<ConnectRequest>();
  request->ssid = SsidFromText(ssid);
  request->networkType = networkType;
  request->authenType = auth;
  request->encryption = encryption;
  request->rtsThresh = 2347;
  return request;
}

// NDIS_802_11_KEY of the 5-byte key 01..05 in a slot, written out.
std::vector<std::uint8_t> WepRecord(std::uint8_t slot, bool isDefault) {
  // KeyIndex is little-endian, so 0x80 in its fourth byte is bit 31 of the number, the mark of the
  // default slot.
  const std::uint8_t transmitBit = isDefault ? 0x80 : 0;
  return {
      44,   0,    0,    0,                              // Length 39 + 5
      slot, 0,    0,    transmitBit,                    // KeyIndex
      5,    0,    0,    0,                              // KeyLength
      0xFF, 0xFF, 0xFF, 0xFF,        0xFF, 0xFF,        // BSSID
      0,    0,    0,    0,           0,    0,           // alignment
      0,    0,    0,    0,           0,    0,    0, 0,  // KeyRSC
      1,    2,    3,    4,           5,                 // KeyMaterial
      0,    0,    0,    0,           0,    0,    0,     // up to Length
  };
}

// NDIS_802_11_REMOVE_KEY of a slot, written out.
std::vector<std::uint8_t> RemoveRecord(std::uint8_t slot) {
  return {16, 0, 0, 0, slot, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0};
}

// The card records the set form of an OID, not the catalog value. Expected lists are written with
// catalog values and converted here before they are compared.
std::vector<std::uint32_t> Flagged(std::vector<std::uint32_t> oids) {
  for (auto& oid : oids) oid = SetFormOf(oid);
  return oids;
}

std::string SentSsid(const testing::RecordedSet& set) {
  return SsidText(DecodeSsid(set.payload));
}

class CommandQueueTest : public ::testing::Test {
 protected:
  // Driver version 0x0501 is the lowest one in these tests for which OID_CARD_AC_POWER_CAM is
  // sent. The expected write lists for infrastructure networks rely on it.
  void SetUp() override {
    ASSERT_TRUE(registry);
    channel.SetDevicePath("card");
    card.driverVersion = 0x0501;
  }

  // The SSIDs of every join sent, in order.
  std::vector<std::string> JoinedSsids() const {
    // Joins by BSSID use another OID and are not collected, so this list shows joins by network
    // name alone.
    std::vector<std::string> ssids;
    for (const auto& set : transport.sets) {
      if (set.oid == SetFormOf(OID_802_11_SSID)) ssids.push_back(SentSsid(set));
    }
    return ssids;
  }

  // Follows the caller's side of the contract: the queue is run just when the enqueue returns
  // true. While a scan is waiting the command therefore stays queued, and the timer or the run
  // already in progress has to reach it.
  void Activate(std::unique_ptr<ConnectRequest> request) {
    if (queue.EnqueueCommand(QueuedCommand::Activate(std::move(request)))) queue.RunCommandQueue();
  }

  tessaly::testing::TestRoot root;
  // The registry, channel, card and WEP check are handed to the queue, so they are declared before
  // it and outlive it. Tests that build a second queue pass the same objects to it.
  std::unique_ptr<platform::Registry> registry = platform::OpenRegistry(root / "registry.db");
  FakeCardTransport transport;
  platform::ManualClock clock;
  OidChannel channel{transport, clock};
  CardState card;
  FakeAuthentication auth;
  WepErrorCheck wepCheck{channel, card, clock};
  CommandQueue queue{channel, card, auth, wepCheck, clock, *registry};
};

// --- activation write order -------------------------------------------------

struct WriteOrderCase {
  const char* name;
  std::function<std::unique_ptr<ConnectRequest>()> build;
  std::vector<std::uint32_t> expected;
};

TEST_F(CommandQueueTest, ActivationWritesInOrder) {
  // The eight writes that these activations have in common. Case-specific writes follow, and the
  // join comes last because it has to find the mode, keys and power settings already in place.
  const std::vector<std::uint32_t> head = {OID_802_11_INFRASTRUCTURE_MODE,
                                           OID_CARD_PREAMBLE,
                                           OID_802_11_RTS_THRESHOLD,
                                           OID_802_11_FRAGMENTATION_THRESHOLD,
                                           OID_802_11_AUTHENTICATION_MODE,
                                           OID_802_11_ENCRYPTION_STATUS,
                                           OID_CARD_TX_POWER,
                                           OID_CARD_LEAP_CONFIG};
  // Puts a case's own writes behind the common ones. It holds head by reference, which is fine
  // because each call is made while the table is being built.
  auto with = [&head](std::vector<std::uint32_t> tail) {
    std::vector<std::uint32_t> all = head;
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
  };
  // Infrastructure cases send the two power settings, ad hoc cases do not. An ad hoc cell sends
  // OID_802_11_CONFIGURATION when the request has a channel frequency and skips it otherwise. A
  // WEP request writes once per slot, so four key writes appear whether slots are filled or empty.
  const std::vector<WriteOrderCase> cases = {
      {"open", [] { return MakeRequest("open"); },
       with({OID_802_11_POWER_MODE, OID_CARD_AC_POWER_CAM, OID_802_11_SSID})},
      {"wep shared, keys 1 and 3",
       [] {
         auto r =
             MakeRequest("wep", NetworkType::Infrastructure, AuthenticationMode::Shared, EncryptionStatus::WepEnabled);
         r->wepKeys[0] = WepRecord(0, false);
         r->wepKeys[2] = WepRecord(2, true);
         return r;
       },
       with({OID_802_11_ADD_KEY, OID_802_11_REMOVE_KEY, OID_802_11_ADD_KEY, OID_802_11_REMOVE_KEY,
             OID_802_11_POWER_MODE, OID_CARD_AC_POWER_CAM, OID_802_11_SSID})},
      {"wpa-psk",
       [] {
         return MakeRequest("psk", NetworkType::Infrastructure, AuthenticationMode::WpaPsk,
                            EncryptionStatus::TkipEnabled);
       },
       with({OID_802_11_POWER_MODE, OID_CARD_AC_POWER_CAM, OID_802_11_SSID})},
      {"wpa-none ad hoc",
       [] {
         auto r = MakeRequest("none", NetworkType::AdHoc, AuthenticationMode::WpaNone, EncryptionStatus::TkipEnabled);
         r->wpaNoneKey = std::vector<std::uint8_t>(71, 0x5A);
         r->channelFrequencyKhz = 2412000;
         return r;
       },
       with({OID_802_11_ADD_KEY, OID_802_11_CONFIGURATION, OID_802_11_SSID})},
      {"ad hoc open wep without keys",
       [] {
         auto r = MakeRequest("cell", NetworkType::AdHoc, AuthenticationMode::Open, EncryptionStatus::WepEnabled);
         r->channelFrequencyKhz = 2457000;
         return r;
       },
       with({OID_802_11_REMOVE_KEY, OID_802_11_REMOVE_KEY, OID_802_11_REMOVE_KEY, OID_802_11_REMOVE_KEY,
             OID_802_11_CONFIGURATION, OID_802_11_SSID})},
      {"ad hoc, channel unknown: the card keeps its own", [] { return MakeRequest("cell", NetworkType::AdHoc); },
       with({OID_802_11_SSID})},
      {"disassociate first, join by bssid",
       [] {
         auto r = MakeRequest("bss");
         r->disassociateFirst = 1;
         r->useBssid = 1;
         return r;
       },
       [&] {
         auto all = with({OID_802_11_POWER_MODE, OID_CARD_AC_POWER_CAM, OID_802_11_BSSID});
         // Disassociating is the one write that comes ahead of the common eight, so it is inserted
         // at the front instead of being passed as part of the tail.
         all.insert(all.begin(), OID_802_11_DISASSOCIATE);
         return all;
       }()},
      {"adapter settings, region settable",
       [] {
         auto r = MakeRequest("adapter");
         r->applyAdapterSettings = 1;
         return r;
       },
       with({OID_802_11_POWER_MODE, OID_CARD_AC_POWER_CAM, OID_CARD_WIRELESS_MODE, OID_CARD_ADVANCED_CONFIG,
             OID_802_11_DESIRED_RATES, OID_CARD_CCX2_CONTROL, OID_CARD_COUNTRY_REGION, OID_802_11_SSID})},
  };
  // Without this the region write of the last case would be left out, since a card with a fixed
  // region is not sent one.
  card.regionSettable = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one queue and one transport, so the record is emptied before each
    // activation. The size check afterwards makes sure that no command leaks into the next case.
    transport.sets.clear();
    Activate(c.build());
    EXPECT_EQ(transport.SetOids(), Flagged(c.expected));
    EXPECT_EQ(queue.Size(), 0u);
  }
}

// Every set of an activation, refused on every try, is reported as refused
// once its retries are used up, and only that one.
TEST_F(CommandQueueTest, EachRefusedActivationSetIsReportedOnceItsTriesAreSpent) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<ConnectRequest>()> build;
  };
  const std::vector<Case> cases = {
      {"open with adapter settings",
       [] {
         auto r = MakeRequest("open");
         r->applyAdapterSettings = 1;
         r->disassociateFirst = 1;
         return r;
       }},
      {"wep shared, key 1",
       [] {
         auto r =
             MakeRequest("wep", NetworkType::Infrastructure, AuthenticationMode::Shared, EncryptionStatus::WepEnabled);
         r->wepKeys[0] = WepRecord(0, true);
         return r;
       }},
      {"wpa-none ad hoc",
       [] {
         auto r = MakeRequest("none", NetworkType::AdHoc, AuthenticationMode::WpaNone, EncryptionStatus::TkipEnabled);
         r->wpaNoneKey = std::vector<std::uint8_t>(71, 0x5A);
         return r;
       }},
  };
  card.regionSettable = true;
  for (const auto& c : cases) {
    // The first activation is accepted throughout and serves to learn which OIDs the case sends.
    // Each of them is then refused in a run of its own, so the table needs no list of OIDs.
    transport.sets.clear();
    Activate(c.build());
    clock.Advance(2s);
    EXPECT_TRUE(queue.RefusedActivationSets().empty()) << c.name;
    const std::vector<std::uint32_t> oids = transport.SetOids();
    const std::set<std::uint32_t> sent(oids.begin(), oids.end());
    // Guards against an empty or very short list, with which the loop below would prove nothing.
    ASSERT_GE(sent.size(), 10u) << c.name;
    for (std::uint32_t oid : sent) {
      SCOPED_TRACE(std::string(c.name) + " " + OidName(oid));
      transport.sets.clear();
      transport.refusedSets = {oid};
      // The request is built anew because the previous one was moved into the queue. Two seconds
      // on the manual clock are enough for the retries to run out, which the next check confirms.
      Activate(c.build());
      clock.Advance(2s);
      EXPECT_TRUE(channel.PendingRetries().empty());
      // The WPA-None key is tried once, while the other sets, WEP keys among them, get three
      // tries.
      const bool wpaNoneKey = oid == SetFormOf(OID_802_11_ADD_KEY) && c.build()->wpaNoneKey.has_value();
      const int tries = wpaNoneKey ? 1 : 3;
      const auto refused = queue.RefusedActivationSets();
      // Each write of that OID (one per key slot) was given up on its own.
      ASSERT_EQ(refused.size() * static_cast<std::size_t>(tries), transport.CountSets(oid));
      for (const RefusedSet& set : refused) {
        EXPECT_EQ(set.oid, oid);
        EXPECT_EQ(set.tries, tries);
      }
      transport.refusedSets.clear();
    }
  }
}

// The number is printed with eight hex digits after the name, and a single attempt reads "try"
// instead of "tries". An OID that the catalog lacks is shown by its number alone.
TEST_F(CommandQueueTest, ARefusedSetReadsByItsCatalogName) {
  EXPECT_EQ(RefusedSetText({SetFormOf(OID_802_11_SSID), 3}), "OID_802_11_SSID (0x0D810102) after 3 tries");
  EXPECT_EQ(RefusedSetText({SetFormOf(OID_802_11_ADD_KEY), 1}), "OID_802_11_ADD_KEY (0x0D81011D) after 1 try");
  EXPECT_EQ(RefusedSetText({0x0DF1FFF0u, 3}), "0x0DF1FFF0 after 3 tries");
}

// The channel keeps one log of refusals for everything it sends, and the refused scan is in it.
// The queue must count from the start of its activation, or this old entry would be reported as a
// fault of the new network.
TEST_F(CommandQueueTest, RefusalsBeforeTheActivationAreNotItsOwn) {
  transport.refusedSets = {SetFormOf(OID_802_11_BSSID_LIST_SCAN)};
  queue.RequestScan();
  clock.Advance(3s);
  ASSERT_EQ(channel.RefusedSince(0).size(), 1u);
  transport.refusedSets.clear();
  Activate(MakeRequest("open"));
  clock.Advance(2s);
  EXPECT_TRUE(queue.RefusedActivationSets().empty());
}

// Whichever queue activated last holds the card. After "second" the first queue reports that it
// was taken over and the other does not, and after "third" the answers are swapped. A queue that
// has sent nothing cannot be taken over.
TEST_F(CommandQueueTest, ALaterActivationOnTheSameRegistryTakesTheCardOver) {
  card.adapterKeyPath = "System\\Card\\0007";
  ASSERT_TRUE(registry->CreateKey(platform::RegRoot::LocalMachine, card.adapterKeyPath));
  EXPECT_FALSE(queue.ActivationTakenOver());  // nothing sent yet
  Activate(MakeRequest("first"));
  EXPECT_FALSE(queue.ActivationTakenOver());

  // Another program's queue over the same registry activates after ours.
  CommandQueue other{channel, card, auth, wepCheck, clock, *registry};
  other.EnqueueActivation(MakeRequest("second"));
  EXPECT_TRUE(queue.ActivationTakenOver());
  EXPECT_FALSE(other.ActivationTakenOver());

  // Our next activation is in force again.
  Activate(MakeRequest("third"));
  EXPECT_FALSE(queue.ActivationTakenOver());
  EXPECT_TRUE(other.ActivationTakenOver());
}

TEST_F(CommandQueueTest, SharedKeySendsKeysAndRemovesEmptySlotsByIndex) {
  auto request =
      MakeRequest("wep", NetworkType::Infrastructure, AuthenticationMode::Shared, EncryptionStatus::WepEnabled);
  request->wepKeys[0] = WepRecord(0, false);
  request->wepKeys[2] = WepRecord(2, true);
  Activate(std::move(request));

  // The key writes are picked out in the order sent. Filled and empty slots must alternate as 0,
  // 1, 2, 3, each removal carrying the index of its own slot, or a key left from an earlier
  // network would stay in the card.
  std::vector<testing::RecordedSet> keySets;
  for (const auto& set : transport.sets) {
    if (set.oid == SetFormOf(OID_802_11_ADD_KEY) || set.oid == SetFormOf(OID_802_11_REMOVE_KEY)) keySets.push_back(set);
  }
  ASSERT_EQ(keySets.size(), 4u);
  EXPECT_EQ(keySets[0].payload, WepRecord(0, false));
  EXPECT_EQ(keySets[1].payload, RemoveRecord(1));
  EXPECT_EQ(keySets[2].payload, WepRecord(2, true));
  EXPECT_EQ(keySets[3].payload, RemoveRecord(3));
}

// The record is read from the card, its frequency is replaced and the whole is written back. The
// beacon period 100 and ATIM window 7 come from the card's answer, so finding them in the set
// shows that they were not reset.
TEST_F(CommandQueueTest, AdHocChannelGoesIntoTheCardsConfigurationRecord) {
  ConfigurationRecord fromCard;
  fromCard.beaconPeriod = 100;
  fromCard.atimWindow = 7;
  fromCard.dsConfigKhz = 2412000;
  const auto encoded = EncodeConfiguration(fromCard);
  transport.Answer(OID_802_11_CONFIGURATION, {encoded.begin(), encoded.end()});
  auto request = MakeRequest("cell", NetworkType::AdHoc);
  request->channelFrequencyKhz = 2484000;
  Activate(std::move(request));

  const auto* set = transport.LastSet(OID_802_11_CONFIGURATION);
  ASSERT_NE(set, nullptr);
  const auto sent = DecodeConfiguration(set->payload);
  EXPECT_EQ(sent.dsConfigKhz, 2484000u);
  EXPECT_EQ(sent.beaconPeriod, 100u);
  EXPECT_EQ(sent.atimWindow, 7u);
  EXPECT_EQ(transport.CountSets(OID_802_11_POWER_MODE), 0u);
}

TEST_F(CommandQueueTest, PreambleIsAutomaticInInfrastructureOnly) {
  struct Case {
    NetworkType networkType;
    profiles::Preamble preamble;
    std::uint32_t sent;
  };
  // An infrastructure request for a long preamble is still sent as 2, the value for automatic. In
  // an ad hoc cell the request's choice is used, so Long goes out as 0.
  for (const Case c : {Case{NetworkType::Infrastructure, profiles::Preamble::Long, 2},
                       Case{NetworkType::AdHoc, profiles::Preamble::Long, 0},
                       Case{NetworkType::AdHoc, profiles::Preamble::Automatic, 2}}) {
    auto request = MakeRequest("p", c.networkType);
    request->preambleType = c.preamble;
    Activate(std::move(request));
    const auto* set = transport.LastSet(OID_CARD_PREAMBLE);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(ReadU32Le(set->payload, 0), c.sent)
        << "type " << profiles::CodeValue(c.networkType) << " preamble " << profiles::CodeValue(c.preamble);
  }
}

TEST_F(CommandQueueTest, TransmitPowerTable) {
  // The choice is an index into this list: choice 2 sends 75. Choice 0 sends -1, and so do 7 and
  // 8, which lie beyond the known choices. The payload is read back as signed for that reason.
  const std::vector<std::int32_t> percent = {-1, 100, 75, 50, 25, 10, 6, -1, -1};
  for (std::uint32_t choice = 0; choice < percent.size(); ++choice) {
    auto request = MakeRequest("tx");
    request->txPower = choice;
    Activate(std::move(request));
    const auto* set = transport.LastSet(OID_CARD_TX_POWER);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(ReadI32Le(set->payload, 0), percent[choice]) << "choice " << choice;
  }
}

TEST_F(CommandQueueTest, AcPowerSettingNeedsNdis51) {
  // The version is compared as a number, so 0x0500 is too low while 0x0501 and 0x0600 pass. The
  // other power write does not depend on it and is expected each time.
  for (const auto& [version, sends] : {std::pair<std::uint16_t, bool>{0x0500, false}, {0x0501, true}, {0x0600, true}}) {
    transport.sets.clear();
    card.driverVersion = version;
    auto request = MakeRequest("ac");
    request->acPowerCam = 1;
    Activate(std::move(request));
    EXPECT_EQ(transport.CountSets(OID_CARD_AC_POWER_CAM), sends ? 1u : 0u) << std::hex << version;
    EXPECT_EQ(transport.CountSets(OID_802_11_POWER_MODE), 1u);
  }
}

// The request and the card carry adapter values, and the region may be set, yet
// applyAdapterSettings is left off. None of the five adapter-wide writes may go out then, while
// the join itself still has to.
TEST_F(CommandQueueTest, WithoutAdapterSettingsFlagNoAdapterWideWrites) {
  card.regionSettable = true;
  card.currentWirelessMode = 3;
  auto request = MakeRequest("periodic");
  request->rates = {2, 4, 0, 0, 0, 0, 0, 0};
  request->countryRegion = 5;
  request->ccx2Control = 1;
  Activate(std::move(request));
  for (std::uint32_t oid : {OID_CARD_WIRELESS_MODE, OID_CARD_ADVANCED_CONFIG, OID_802_11_DESIRED_RATES,
                            OID_CARD_CCX2_CONTROL, OID_CARD_COUNTRY_REGION}) {
    EXPECT_EQ(transport.CountSets(oid), 0u) << std::hex << oid;
  }
  EXPECT_EQ(JoinedSsids(), std::vector<std::string>{"periodic"});
}

TEST_F(CommandQueueTest, AdapterSettingsCarryTheRequestsValues) {
  card.regionSettable = false;
  // The wireless mode is taken from the card's state and not from the request. The rates, advanced
  // settings and CCX2 value below come from the request.
  card.currentWirelessMode = 3;
  auto request = MakeRequest("adapter");
  request->applyAdapterSettings = 1;
  request->rates = {22, 11, 4, 2, 0, 0, 0, 0};
  request->advancedConfig[0] = 1;
  request->advancedConfig[31] = 0x5A;
  request->ccx2Control = 3;
  request->countryRegion = 5;
  // Copied now because the request is moved into the queue on the next lines and cannot be read
  // afterwards.
  const auto rates = request->rates;
  const auto advanced = request->advancedConfig;
  Activate(std::move(request));

  EXPECT_EQ(ReadU32Le(transport.LastSet(OID_CARD_WIRELESS_MODE)->payload, 0), 3u);
  EXPECT_EQ(transport.LastSet(OID_802_11_DESIRED_RATES)->payload,
            std::vector<std::uint8_t>(rates.begin(), rates.end()));
  EXPECT_EQ(transport.LastSet(OID_CARD_ADVANCED_CONFIG)->payload,
            std::vector<std::uint8_t>(advanced.begin(), advanced.end()));
  EXPECT_EQ(ReadU32Le(transport.LastSet(OID_CARD_CCX2_CONTROL)->payload, 0), 3u);
  // A card whose region is fixed keeps it.
  EXPECT_EQ(transport.CountSets(OID_CARD_COUNTRY_REGION), 0u);
}

// The block travels with an ordinary open WEP request; no special authentication mode is involved.
// Activations without LEAP send the block as well, as the common write list shows, so an earlier
// login does not stay in the card.
TEST_F(CommandQueueTest, LeapBlockGoesWithEveryActivation) {
  auto request =
      MakeRequest("leap", NetworkType::Infrastructure, AuthenticationMode::Open, EncryptionStatus::WepEnabled);
  request->leap.enabled = true;
  request->leap.userName = "alice";
  request->leap.password = "secret";
  Activate(std::move(request));
  const auto* set = transport.LastSet(OID_CARD_LEAP_CONFIG);
  ASSERT_NE(set, nullptr);
  // The 524-byte block, written out: enabled, no CCKM, then each text in its
  // 256-byte field followed by its length.
  std::vector<std::uint8_t> expected(524, 0);
  expected[0] = 1;
  const std::string user = "alice";
  const std::string password = "secret";
  std::copy(user.begin(), user.end(), expected.begin() + 4);
  expected[260] = 5;
  std::copy(password.begin(), password.end(), expected.begin() + 264);
  expected[520] = 6;
  EXPECT_EQ(set->payload, expected);
}

// --- supplicant ---------------------------------------------------------------

TEST_F(CommandQueueTest, SupplicantSessionsByAuthenticationMode) {
  // Every activation first stops the old session and then passes new values. An 802.1X session
  // follows for WPA, WPA2 or a set use8021x, provided the supplicant is available. The pre-shared
  // key modes start their own session even when it is not, as the sixth case shows.
  struct Case {
    bool available;
    AuthenticationMode auth;
    std::uint32_t use8021x;
    std::vector<std::string> calls;
    bool inUse;
  };
  const std::vector<Case> cases = {
      {true, AuthenticationMode::Wpa, 0, {"stop", "values", "8021x:net"}, true},
      {true, AuthenticationMode::Wpa2, 0, {"stop", "values", "8021x:net"}, true},
      {true, AuthenticationMode::Open, 1, {"stop", "values", "8021x:net"}, true},
      {true, AuthenticationMode::Shared, 0, {"stop", "values"}, false},
      {false, AuthenticationMode::Wpa, 0, {"stop", "values"}, false},
      {false, AuthenticationMode::WpaPsk, 0, {"stop", "values", "psk:key"}, true},
      {true, AuthenticationMode::Wpa2Psk, 0, {"stop", "values", "psk:key"}, true},
  };
  for (const auto& c : cases) {
    auth.calls.clear();
    auth.available = c.available;
    card.supplicantInUse = true;  // a previous session; the activation ends it
    auto request = MakeRequest("net", NetworkType::Infrastructure, c.auth, EncryptionStatus::TkipEnabled);
    request->use8021x = c.use8021x;
    request->wpaPsk = "key";
    Activate(std::move(request));
    EXPECT_EQ(auth.calls, c.calls) << "auth " << profiles::CodeValue(c.auth) << " available " << c.available;
    EXPECT_EQ(card.supplicantInUse, c.inUse) << "auth " << profiles::CodeValue(c.auth);
  }
}

// A null request is a way to end authentication without joining anything. The command is consumed,
// the running session is stopped and no set reaches the card.
TEST_F(CommandQueueTest, ActivationWithoutRequestStillStopsAuthentication) {
  card.supplicantInUse = true;
  Activate(nullptr);
  EXPECT_EQ(auth.calls, std::vector<std::string>{"stop"});
  EXPECT_FALSE(card.supplicantInUse);
  EXPECT_TRUE(transport.sets.empty());
  EXPECT_EQ(queue.Size(), 0u);
}

TEST_F(CommandQueueTest, NestedEnqueuesWaitBehindTheActivationBeingProcessed) {
  auth.available = true;
  bool nestedRunWasIdle = true;
  // Runs in the middle of the first activation, when its command is still at the head of the
  // queue. That is why both enqueues return false although nothing else is waiting.
  auth.duringStart = [&] {
    auth.duringStart = nullptr;  // only the first activation opens the "dialog"
    // The tray poll re-activates and requests a scan meanwhile.
    EXPECT_FALSE(queue.EnqueueCommand(QueuedCommand::Activate(MakeRequest("second"))));
    EXPECT_FALSE(queue.EnqueueCommand(QueuedCommand::Scan()));
    // Counting sets before and after the nested run shows whether it sent anything. If it did, the
    // second network would be written to the card between the writes of the first.
    const std::size_t before = transport.sets.size();
    queue.RunCommandQueue();  // must not start the waiting commands inside the dialog
    nestedRunWasIdle = transport.sets.size() == before;
  };
  Activate(MakeRequest("first", NetworkType::Infrastructure, AuthenticationMode::Wpa, EncryptionStatus::TkipEnabled));

  EXPECT_TRUE(nestedRunWasIdle);
  // The outer run has to pick up what was queued meanwhile, because no caller was told to run the
  // queue. The scan comes last and stays pending until its timer fires.
  EXPECT_EQ(JoinedSsids(), (std::vector<std::string>{"first", "second"}));
  ASSERT_FALSE(transport.sets.empty());
  EXPECT_EQ(transport.sets.back().oid, SetFormOf(OID_802_11_BSSID_LIST_SCAN));
  EXPECT_TRUE(card.scanPending);
  ASSERT_NE(queue.LastActivation(), nullptr);
  EXPECT_EQ(SsidText(queue.LastActivation()->ssid), "second");
}

// --- merging -----------------------------------------------------------------

struct MergeCase {
  const char* name;
  // Commands enqueued in order without running the queue: code and tag (the
  // SSID of an activation or join).
  std::vector<std::pair<std::uint32_t, std::string>> enqueued;
  // What is left in the queue after merging, head first. The field after it is the return value of
  // the last enqueue alone.
  std::vector<std::pair<std::uint32_t, std::string>> waiting;
  bool lastResult;
};

QueuedCommand Tagged(std::uint32_t code, const std::string& tag) {
  switch (code) {
    case kCommandActivate:
      return QueuedCommand::Activate(MakeRequest(tag));
    case kCommandJoinSsid:
      return QueuedCommand::JoinSsid(SsidFromText(tag));
    default:
      return QueuedCommand::WithCode(code);
  }
}

std::string TagOf(const QueuedCommand& command) {
  // Commands without a request or SSID give an empty tag, so scans and unknown codes appear in the
  // tables as a code with "".
  if (const auto* request = command.Request()) return SsidText(request->ssid);
  if (const auto* ssid = std::get_if<SsidRecord>(&command.data)) return SsidText(*ssid);
  return "";
}

TEST_F(CommandQueueTest, EnqueueMergesScansAndActivations) {
  // A newer activation replaces the waiting one where it stands: A, J, B, C leaves C, J. A newer
  // scan instead removes the old scan and goes to the back: scan, A, scan leaves A, scan. The
  // result is true when the command ends up alone, which is why a scan merged with a lone scan
  // also returns true.
  const std::vector<MergeCase> cases = {
      {"first command", {{1, "A"}}, {{1, "A"}}, true},
      {"waiting activation takes each newer request in its place",
       {{1, "A"}, {2, "J"}, {1, "B"}, {1, "C"}},
       {{1, "C"}, {2, "J"}},
       false},
      {"activation replaced in place", {{0, ""}, {1, "A"}, {2, "J"}, {1, "B"}}, {{0, ""}, {1, "B"}, {2, "J"}}, false},
      {"new scan goes to the back", {{0, ""}, {1, "A"}, {0, ""}}, {{1, "A"}, {0, ""}}, false},
      {"scan onto a lone scan", {{0, ""}, {0, ""}}, {{0, ""}}, true},
      {"joins merge with nothing",
       {{2, "J"}, {2, "J"}, {3, ""}, {3, ""}},
       {{2, "J"}, {2, "J"}, {3, ""}, {3, ""}},
       false},
      {"unknown codes are kept until they reach the head", {{9, ""}, {9, ""}}, {{9, ""}, {9, ""}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A separate queue for each case that is never run, so nothing is sent and the waiting
    // commands can be inspected.
    CommandQueue fresh{channel, card, auth, wepCheck, clock, *registry};
    bool result = false;
    for (const auto& [code, tag] : c.enqueued) result = fresh.EnqueueCommand(Tagged(code, tag));
    EXPECT_EQ(result, c.lastResult);
    std::vector<std::pair<std::uint32_t, std::string>> waiting;
    for (const auto& command : fresh.Waiting()) waiting.emplace_back(command.code, TagOf(command));
    EXPECT_EQ(waiting, c.waiting);
    // The last activation is noted when it is enqueued, before it has been sent, and follows the
    // newest request even if that one was merged into an older place.
    if (c.enqueued.back().first == kCommandActivate) {
      ASSERT_NE(fresh.LastActivation(), nullptr);
      EXPECT_EQ(SsidText(fresh.LastActivation()->ssid), c.enqueued.back().second);
    }
  }
}

// --- scans -------------------------------------------------------------------

TEST_F(CommandQueueTest, TwoActivationsDuringAScanOnlyTheSecondAppliedAfterTheFetch) {
  std::vector<std::uint8_t> list(64, 0xAB);
  transport.Answer(OID_802_11_BSSID_LIST, list);
  // Remembered to prove that the fetch fills the existing buffer. Replacing it with a new one
  // would leave other holders of the address with a dangling pointer.
  const std::uint8_t* bufferBefore = card.bssListBuffer.data();
  queue.RequestScan();
  EXPECT_TRUE(card.scanPending);
  EXPECT_EQ(transport.SetOids(), Flagged({OID_802_11_BSSID_LIST_SCAN}));

  // The scan keeps the head of the queue until its result is fetched, so both activations wait
  // behind it and the second replaces the first. Network A is therefore never joined.
  EXPECT_FALSE(queue.EnqueueCommand(QueuedCommand::Activate(MakeRequest("A"))));
  EXPECT_FALSE(queue.EnqueueCommand(QueuedCommand::Activate(MakeRequest("B"))));
  // The fetch is due 2100 ms after the scan. At 2099 nothing may have happened yet, and the next
  // millisecond triggers the fetch followed by the waiting activation.
  clock.Advance(2099ms);
  EXPECT_TRUE(JoinedSsids().empty());
  EXPECT_TRUE(transport.queries.empty());

  clock.Advance(1ms);
  EXPECT_FALSE(card.scanPending);
  EXPECT_EQ(JoinedSsids(), std::vector<std::string>{"B"});
  ASSERT_FALSE(transport.queries.empty());
  EXPECT_EQ(transport.queries.front(), OID_802_11_BSSID_LIST);  // fetched before the activation
  EXPECT_EQ(card.bssListBuffer[0], 0xAB);
  EXPECT_EQ(card.bssListBuffer[64], 0);
  EXPECT_EQ(card.bssListBuffer.data(), bufferBefore);  // views of the buffer stay valid
  EXPECT_FALSE(queue.ScanFetchTimerRunning());
  EXPECT_EQ(clock.ActiveCount(), 0u);  // one shot; no WEP check armed for an open network

  clock.Advance(10000ms);
  EXPECT_EQ(JoinedSsids().size(), 1u);
}

// The second request merges with the lone scan and runs the queue. The head is a scan that was
// already started, so the run takes its result at once instead of starting another. Nothing more
// happens in the following five seconds, so the first timer has no late effect.
TEST_F(CommandQueueTest, ScanRequestedWhileOneWaitsFetchesAtOnceWithoutANewScan) {
  transport.Answer(OID_802_11_BSSID_LIST, std::vector<std::uint8_t>(8, 0x11));
  queue.RequestScan();
  queue.RequestScan();
  EXPECT_EQ(transport.CountSets(OID_802_11_BSSID_LIST_SCAN), 1u);
  EXPECT_EQ(transport.queries, std::vector<std::uint32_t>{OID_802_11_BSSID_LIST});
  EXPECT_FALSE(card.scanPending);
  EXPECT_EQ(queue.Size(), 0u);
  EXPECT_EQ(card.bssListBuffer[0], 0x11);
  clock.Advance(5000ms);
  EXPECT_EQ(transport.CountSets(OID_802_11_BSSID_LIST_SCAN), 1u);
}

// The queue goes from scan, to scan and "kept", to "kept" and scan, because the newer scan moves
// to the back. The activation now at the head still waits for the timer of the scan that was
// started.
TEST_F(CommandQueueTest, ScanRequestedWhileAScanAndAnActivationWaitKeepsTheActivation) {
  queue.RequestScan();
  EXPECT_FALSE(queue.EnqueueCommand(QueuedCommand::Activate(MakeRequest("kept"))));
  EXPECT_FALSE(queue.EnqueueCommand(QueuedCommand::Scan()));
  clock.Advance(2100ms);
  // The activation that moved to the head is sent, then the newer scan starts.
  EXPECT_EQ(JoinedSsids(), std::vector<std::string>{"kept"});
  EXPECT_EQ(transport.CountSets(OID_802_11_BSSID_LIST_SCAN), 2u);
  EXPECT_TRUE(card.scanPending);
  EXPECT_EQ(queue.Size(), 1u);
}

// No list answer is prepared, so the query fails. The scan still ends, which frees the queue, but
// the old list with its 0x42 is left as it was and the buffer keeps its full size.
TEST_F(CommandQueueTest, FailedListQueryKeepsThePreviousResult) {
  card.bssListBuffer[0] = 0x42;
  queue.RequestScan();
  clock.Advance(2100ms);
  EXPECT_FALSE(card.scanPending);
  EXPECT_EQ(card.bssListBuffer[0], 0x42);
  EXPECT_EQ(card.bssListBuffer.size(), kBssListBufferSize);
}

TEST_F(CommandQueueTest, ScanFetchCanBeRoutedThroughTheTray) {
  int routed = 0;
  // A handler replaces the queue's own reaction to the timer, so it has to run the queue itself.
  // Without that call the scan would remain pending and block whatever is behind it.
  queue.SetScanFetchHandler([&] {
    ++routed;
    queue.RunCommandQueue();
  });
  queue.RequestScan();
  clock.Advance(2100ms);
  EXPECT_EQ(routed, 1);
  EXPECT_FALSE(card.scanPending);
  clock.Advance(2100ms);
  EXPECT_EQ(routed, 1);
}

// With no device the commands are dropped instead of kept. Left at the head, they would hold up
// later ones and be sent to whatever card appears next.
TEST_F(CommandQueueTest, MissingDeviceConsumesCommands) {
  transport.present = false;
  Activate(MakeRequest("gone"));
  queue.EnqueueCommand(QueuedCommand::JoinSsid(SsidFromText("x")));
  queue.RunCommandQueue();
  EXPECT_EQ(queue.Size(), 0u);
  EXPECT_TRUE(transport.sets.empty());
}

// --- joins and the WEP check ---------------------------------------------------

TEST_F(CommandQueueTest, JoinsClearWepErrorAndSendTheirData) {
  card.wepError = true;
  const Bssid bssid = {1, 2, 3, 4, 5, 6};
  // The first command finds an empty queue and gives true, the next two wait and give false. One
  // run then handles all three, and the unknown code 7 is discarded without a set.
  EXPECT_TRUE(queue.EnqueueCommand(QueuedCommand::JoinBssid(bssid)));
  EXPECT_FALSE(queue.EnqueueCommand(QueuedCommand::JoinSsid(SsidFromText("direct"))));
  EXPECT_FALSE(queue.EnqueueCommand(QueuedCommand::WithCode(7)));
  queue.RunCommandQueue();
  EXPECT_FALSE(card.wepError);
  EXPECT_EQ(transport.SetOids(), Flagged({OID_802_11_BSSID, OID_802_11_SSID}));
  EXPECT_EQ(transport.sets[0].payload, std::vector<std::uint8_t>(bssid.begin(), bssid.end()));
  EXPECT_EQ(transport.sets[1].payload.size(), kSsidRecordSize);
  EXPECT_EQ(SentSsid(transport.sets[1]), "direct");
  EXPECT_EQ(queue.Size(), 0u);
}

// Prepares both counters that the WEP check saves as its starting point: transmitted fragments
// from the statistics record and received frames from a plain 32-bit value.
void AnswerCounters(FakeCardTransport& transport, std::uint64_t fragments, std::uint32_t received) {
  StatisticsRecord statistics;
  statistics.transmittedFragmentCount = fragments;
  const auto encoded = EncodeStatistics(statistics);
  transport.Answer(OID_802_11_STATISTICS, {encoded.begin(), encoded.end()});
  transport.AnswerU32(OID_GEN_RCV_OK, received);
}

TEST_F(CommandQueueTest, WepCheckArmedOnlyForStaticWepInfrastructure) {
  struct Case {
    const char* name;
    NetworkType networkType;
    AuthenticationMode auth;
    EncryptionStatus encryption;
    bool armed;
  };
  const std::vector<Case> cases = {
      {"open wep infrastructure", NetworkType::Infrastructure, AuthenticationMode::Open, EncryptionStatus::WepEnabled,
       true},
      {"shared wep infrastructure", NetworkType::Infrastructure, AuthenticationMode::Shared,
       EncryptionStatus::WepEnabled, true},
      {"ad hoc wep", NetworkType::AdHoc, AuthenticationMode::Open, EncryptionStatus::WepEnabled, false},
      {"tkip", NetworkType::Infrastructure, AuthenticationMode::WpaPsk, EncryptionStatus::TkipEnabled, false},
      {"open without encryption", NetworkType::Infrastructure, AuthenticationMode::Open, EncryptionStatus::Disabled,
       false},
  };
  // The cases run on one queue in turn, so an unarmed case after an armed one also proves that the
  // earlier check was switched off. The error flag is set before each activation to show that it
  // is cleared in every case, armed or not.
  int fired = 0;
  wepCheck.SetTimerHandler([&] { ++fired; });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AnswerCounters(transport, 500, 40);
    card.wepError = true;
    Activate(MakeRequest("wep", c.networkType, c.auth, c.encryption));
    EXPECT_FALSE(card.wepError);
    EXPECT_EQ(wepCheck.IsActive(), c.armed);
    EXPECT_EQ(wepCheck.TimerRunning(), c.armed);
    if (c.armed) {
      EXPECT_EQ(wepCheck.SavedTransmittedFragments(), 500u);
      EXPECT_EQ(wepCheck.SavedReceivedFrames(), 40u);
    }
  }
  // The last case disarmed and stopped timer 3 (step: stop timer 3 first).
  fired = 0;
  clock.Advance(30000ms);
  EXPECT_EQ(fired, 0);

  // The timer fires after 10000 ms and again 10000 ms later, so unlike the scan fetch it repeats
  // until it is stopped.
  Activate(MakeRequest("wep", NetworkType::Infrastructure, AuthenticationMode::Open, EncryptionStatus::WepEnabled));
  clock.Advance(9999ms);
  EXPECT_EQ(fired, 0);
  clock.Advance(1ms);
  EXPECT_EQ(fired, 1);
  clock.Advance(10000ms);
  EXPECT_EQ(fired, 2);
}

// A join on the active check starts the comparison again from the current counters, 900 and 77,
// instead of the 100 and 10 of the activation. After Disarm a join leaves the saved numbers alone,
// so the later answer of 5 is not taken.
TEST_F(CommandQueueTest, JoinTakesNewBaselinesWhileTheCheckIsActive) {
  AnswerCounters(transport, 100, 10);
  Activate(MakeRequest("wep", NetworkType::Infrastructure, AuthenticationMode::Open, EncryptionStatus::WepEnabled));
  AnswerCounters(transport, 900, 77);
  queue.EnqueueCommand(QueuedCommand::JoinSsid(SsidFromText("other")));
  queue.RunCommandQueue();
  EXPECT_EQ(wepCheck.SavedTransmittedFragments(), 900u);
  EXPECT_EQ(wepCheck.SavedReceivedFrames(), 77u);

  wepCheck.Disarm();
  AnswerCounters(transport, 5, 5);
  queue.EnqueueCommand(QueuedCommand::JoinSsid(SsidFromText("other")));
  queue.RunCommandQueue();
  EXPECT_EQ(wepCheck.SavedTransmittedFragments(), 900u);
}

// --- last activation and copies ------------------------------------------------

TEST_F(CommandQueueTest, LastActivationIsAPrivateDeepCopy) {
  auto request =
      MakeRequest("wep", NetworkType::Infrastructure, AuthenticationMode::Shared, EncryptionStatus::WepEnabled);
  request->wepKeys[1] = WepRecord(1, true);
  EXPECT_EQ(queue.LastActivation(), nullptr);
  Activate(std::move(request));
  const ConnectRequest* last = queue.LastActivation();
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(SsidText(last->ssid), "wep");
  ASSERT_TRUE(last->wepKeys[1].has_value());
  EXPECT_EQ(*last->wepKeys[1], WepRecord(1, true));  // the sent request's blocks are gone, the copy's stay

  // Re-activating the copy (as the tray does) sends the key again.
  transport.sets.clear();
  // The copy owns its key blocks, so it stays valid when activating it replaces the request that
  // last points to.
  auto again = std::make_unique<ConnectRequest>(profiles::CopyConnectRequest(*last));
  again->applyAdapterSettings = 0;
  Activate(std::move(again));
  ASSERT_NE(transport.LastSet(OID_802_11_ADD_KEY), nullptr);
  EXPECT_EQ(transport.LastSet(OID_802_11_ADD_KEY)->payload, WepRecord(1, true));
}

// The source holds every kind of key, and the mode decides what is copied. WpaNone takes just its
// own key, even with WEP encryption. Otherwise the WEP slots are copied if the mode is Shared or
// the encryption is WEP. Empty slots stay empty, and the LEAP name is copied in each case.
TEST(CopyConnectRequest, CopiesExactlyTheKeyBlocksTheRequestOwns) {
  struct Case {
    AuthenticationMode auth;
    EncryptionStatus encryption;
    bool wpaNone;
    bool wep;
  };
  const std::vector<Case> cases = {
      {AuthenticationMode::WpaNone, EncryptionStatus::WepEnabled, true, false},
      {AuthenticationMode::Shared, EncryptionStatus::TkipEnabled, false, true},
      {AuthenticationMode::Open, EncryptionStatus::WepEnabled, false, true},
      {AuthenticationMode::Open, EncryptionStatus::TkipEnabled, false, false},
      {AuthenticationMode::WpaPsk, EncryptionStatus::TkipEnabled, false, false},
  };
  for (const auto& c : cases) {
    ConnectRequest request;
    request.authenType = c.auth;
    request.encryption = c.encryption;
    request.wpaNoneKey = std::vector<std::uint8_t>(71, 1);
    request.wepKeys[0] = WepRecord(0, true);
    request.wepKeys[3] = WepRecord(3, false);
    request.leap.userName = "u";
    const ConnectRequest copy = profiles::CopyConnectRequest(request);
    EXPECT_EQ(copy.wpaNoneKey.has_value(), c.wpaNone)
        << profiles::CodeValue(c.auth) << "/" << profiles::CodeValue(c.encryption);
    EXPECT_EQ(copy.wepKeys[0].has_value(), c.wep);
    EXPECT_EQ(copy.wepKeys[3].has_value(), c.wep);
    EXPECT_FALSE(copy.wepKeys[1].has_value());
    if (c.wep) {
      EXPECT_EQ(*copy.wepKeys[3], WepRecord(3, false));
    }
    EXPECT_EQ(copy.leap.userName, "u");
  }
}

}  // namespace
}  // namespace tessaly::shell
