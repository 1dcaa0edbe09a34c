// Connect and Add to Profile from the Site Survey page through the real
// command queue onto an in-process simulated card: the request built for
// each kind of network and the card's trace of sets; the dialog's starting
// positions by operating system (through the system probe); the hidden SSID
// dialog's rules.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "card/set_trace.h"
#include "driver/adapter_discovery.h"
#include "driver/card_state.h"
#include "driver/oid_catalog.h"
#include "driver/oid_channel.h"
#include "platform/byte_order.h"
#include "platform/manual_clock.h"
#include "platform/registry.h"
#include "scanlist/bss_list_builder.h"
#include "security/key_rules.h"
#include "shell/command_queue.h"
#include "shell/survey_queue.h"
#include "shell/wep_error_check.h"
#include "simcard/card_harness.h"
#include "sitesurvey/hidden_ssid.h"
#include "sitesurvey/site_surv_page.h"
#include "support/fake_authentication.h"
#include "support/survey_page_fakes.h"
#include "support/test_root.h"

namespace tessaly::sitesurvey {
namespace {

using namespace std::chrono_literals;
using profiles::AuthenticationMode;
using profiles::EncryptionStatus;
using testing::TestBssEntry;
namespace oid = driver;

// The harness creates this key and hands the same path to the card state, and the vanishing-card
// test seeds and rereads values under it. All three have to use the one constant, or the stored
// values would be checked in a place the code under test does not use.
constexpr const char* kAdapterKey = "System\\CurrentControlSet\\Control\\Class\\{4D36E972}\\0007";
// Network() gives this address to each entry, so an infrastructure join has to end with a BSSID
// set carrying exactly these six bytes.
constexpr Bssid kAp = {0x02, 0x00, 0x57, 0x00, 0x00, 0x02};

struct Set {
  std::uint32_t oid = 0;  // flagged
  std::vector<std::uint8_t> payload;
  bool refused = false;
};

// The card's trace as received: payloads whole (the trace's text masks keys
// and passwords).
std::vector<Set> SetsOfTrace(const sim::SetTrace& trace) {
  std::vector<Set> sets;
  // Arrival order is kept, because the tests read front() as the first thing the card was told and
  // back() as the join itself.
  for (const sim::TraceEntry& entry : trace.entries()) sets.push_back({entry.oid, entry.payload, entry.refused});
  return sets;
}

// Callers pass the query form of an OID and it is converted here, since the trace holds the set
// form; comparing a plain OID with Set::oid directly would miss. Matches stay in arrival order, so
// with several keys found[0] is the one sent first.
std::vector<Set> SetsOf(const std::vector<Set>& sets, std::uint32_t queryOid) {
  std::vector<Set> found;
  for (const Set& set : sets) {
    if (set.oid == driver::SetFormOf(queryOid)) found.push_back(set);
  }
  return found;
}

// Gives a value only when the OID was set exactly once with a four-byte payload. A missing set, a
// repeated one and one of the wrong size all come back as nullopt, so a single EXPECT_EQ against a
// number also checks the count and the size.
std::optional<std::uint32_t> U32Set(const std::vector<Set>& sets, std::uint32_t queryOid) {
  const std::vector<Set> found = SetsOf(sets, queryOid);
  if (found.size() != 1 || found[0].payload.size() != 4) return std::nullopt;
  return ReadU32Le(found[0].payload, 0);
}

// The page over the real queue and an in-process simulated card.
struct ConnectHarness {
  // Puts the card state in place before any page exists: radio on, administrator, Windows XP. A
  // test that needs another system has to change the card state between construction and Open().
  ConnectHarness() {
    // EXPECT is used because gtest's ASSERT macros contain a return statement that a constructor
    // cannot hold.
    EXPECT_TRUE(registry && registry->CreateKey(platform::RegRoot::LocalMachine, kAdapterKey));
    channel.SetDevicePath("sim");
    card.adapterKeyPath = kAdapterKey;
    card.radioOn = true;
    card.isAdministrator = true;
    card.osVersionCode = driver::kOsWinXp;
    card.driverVersion = 0x0501;
    auth.available = true;
  }

  // Fills the scan buffer first, so the page finds its rows when it starts, then runs the page's
  // opening work on the manual clock without real waiting. The trace is cleared last: whatever the
  // card was sent while opening is dropped, and Trace() then starts with the sets made by
  // Connect().
  void Open(const std::vector<TestBssEntry>& entries) {
    card.bssListBuffer = testing::BuildBssList(entries);
    // The availability callback captures this, so the harness must stay where it was built while
    // the page lives; copying or moving it would leave the callback pointing at the old object.
    page = std::make_unique<CSiteSurvPage>(SurveyPageServices{controls,
                                                              list,
                                                              channel,
                                                              card,
                                                              *registry,
                                                              timers,
                                                              commands,
                                                              prompts,
                                                              dialog,
                                                              profilePage,
                                                              [this] { return auth.available; },
                                                              [] {},
                                                              resources::Language::English,
                                                              {}});
    page->OnInitPage();
    timers.Advance(2000ms);
    sim.card.ClearTrace();
  }

  // Mimics the user: the focused row is set and the page is told of the change before Connect is
  // pressed. OnConnect takes no row, so the selection has to reach the page through the list.
  void Connect(std::size_t row) {
    list.focused = row;
    page->OnItemChanged();
    page->OnConnect();
  }

  std::vector<Set> Trace() const { return SetsOfTrace(sim.card.TraceSnapshot()); }

  // Declaration order matters here, because members are built from top to bottom and each takes
  // those above it: root feeds the registry, the simulated card feeds the transport, the transport
  // and clock feed the channel, and the queue takes nearly all of them. Moving one above something
  // it uses would hand out an object that is not built yet.
  tessaly::testing::TestRoot root;
  std::unique_ptr<platform::Registry> registry = platform::OpenRegistry(root / "registry.db");
  sim::testing::CardHarness sim;
  // Setting present to false on this transport makes the card vanish while the simulated card and
  // its trace stay readable.
  tessaly::testing::SimCardTransport transport{sim.card};
  platform::ManualClock timers;
  driver::OidChannel channel{transport, timers};
  driver::CardState card;
  tessaly::testing::FakeAuthentication auth;
  shell::WepErrorCheck wepCheck{channel, card, timers};
  shell::CommandQueue queue{channel, card, auth, wepCheck, timers, *registry};
  shell::QueueSurveyCommands commands{queue};
  tessaly::testing::FakeControls controls;
  tessaly::testing::FakeList list;
  tessaly::testing::FakePrompts prompts;
  tessaly::testing::FakeSecurityDialog dialog;
  tessaly::testing::FakeProfilePage profilePage;
  // Declared last and so destroyed first, while the services the page was given still exist.
  std::unique_ptr<CSiteSurvPage> page;
};

// Leaves dsConfig at the entry's default; cases that depend on a particular channel overwrite it
// afterwards. An infrastructure value of 1 is an access point and 0 an ad hoc cell.
TestBssEntry Network(const std::string& ssid, std::uint32_t privacy, std::vector<std::uint8_t> elements = {},
                     std::uint32_t infrastructure = 1) {
  TestBssEntry entry;
  entry.ssid = ssid;
  entry.mac = kAp;
  entry.privacy = privacy;
  entry.elements = std::move(elements);
  entry.infrastructure = infrastructure;
  return entry;
}

// These are positions in the dialog's lists, not the codes sent to the card. The same position can
// mean two things: kAuthLeapOrWpaNone leads to authentication 5 in the ad hoc case below and to 0
// in the LEAP case, depending on the other fields of the answer.
editor::SecurityDialogResult Answer(int auth, int encryption) {
  editor::SecurityDialogResult result;
  result.authPosition = auth;
  result.encryptionPosition = encryption;
  return result;
}

// Consecutive values, so Bytes(5, 0x01) is 01 02 03 04 05. As neighbouring bytes differ, a key
// that was shifted or cut short cannot compare equal by chance.
std::vector<std::uint8_t> Bytes(std::size_t count, std::uint8_t first) {
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
  return bytes;
}

// One network, the user's answer to the security dialog and the expected outcome. auth and
// encryption are the numeric codes, checked twice: in the request the queue activated and in the
// value the card received.
struct ConnectCase {
  const char* name;
  TestBssEntry entry;
  std::optional<editor::SecurityDialogResult> answer;  // none: no dialog expected
  editor::SecurityDialogStart start;                   // the dialog's starting positions
  std::int32_t auth;
  std::uint32_t encryption;
  // Checks that apply to this case alone. The callbacks return void, so a failing ASSERT inside
  // one leaves only that callback and the remaining cases still run, whereas an ASSERT in the loop
  // body ends the whole test.
  std::function<void(const profiles::ConnectRequest&, const std::vector<Set>&, ConnectHarness&)> more;
};

TEST(SurveyConnect, RequestsAndTheCardsTraceForEachKindOfNetwork) {
  using testing::RsnElement;
  using testing::WpaElement;
  // Key slots are stored from index 0 while wepKeyUse counts from 1, so the value 3 selects
  // keyBytes[2]. The lengths 5 and 13 are the two usual WEP key sizes, and using both shows that
  // the length is carried for each key separately.
  editor::SecurityDialogResult wep = Answer(kAuthOpen, kEncryptionSecond);
  wep.keyBytes[0] = Bytes(5, 0x01);
  wep.keyBytes[2] = Bytes(13, 0x20);
  wep.values.wepKeyUse = 3;
  editor::SecurityDialogResult wpaPsk = Answer(kAuthWpaPsk, kEncryptionFirst);
  wpaPsk.values.wpaPsk = "tessaly-home";
  editor::SecurityDialogResult wpa2Psk = Answer(kAuthWpa2Psk, kEncryptionSecond);
  wpa2Psk.values.wpaPsk = "tessaly-office";
  editor::SecurityDialogResult wpaNone = Answer(kAuthLeapOrWpaNone, kEncryptionFirst);
  // Network type 0 is what turns the shared list position into WPA-None; the LEAP answer below
  // uses the same position and leaves the type alone.
  wpaNone.networkType = 0;
  wpaNone.values.wpaPsk = "tessaly-adhoc";
  editor::SecurityDialogResult leap = Answer(kAuthLeapOrWpaNone, kEncryptionFirst);
  leap.ccx = true;
  leap.cckm = true;
  // The cipher chosen here decides the encryption code: the scanned network looks like plain WEP
  // and the dialog starts there, yet the request must carry encryption 4.
  leap.leapCipher = 1;
  leap.values.leapUserName = "alice";
  leap.values.leapPassword = "secret";
  editor::SecurityDialogResult peap = Answer(kAuthWpa2, kEncryptionSecond);
  peap.values.use8021x = 1;
  peap.values.authenProtocol = 0;
  // The dialog's number 3 has to arrive in the request as TunnelMethod::MsChapV2, which the PEAP
  // case checks.
  peap.values.tunnelProtocol = 3;
  peap.values.identity = "alice";
  peap.values.tunnelIdentity = "alice";
  peap.values.tunnelPassword = "wonderland";

  const std::vector<ConnectCase> cases = {
      {.name = "open",
       .entry = Network("Lobby", 0),
       .answer = std::nullopt,
       .start = {},
       .auth = 0,
       .encryption = 1,
       .more =
           [](const profiles::ConnectRequest& r, const std::vector<Set>& trace, ConnectHarness&) {
             EXPECT_TRUE(SetsOf(trace, oid::OID_802_11_ADD_KEY).empty());
             EXPECT_EQ(r.useBssid, 1u);
           }},
      {.name = "WEP keys 1 and 3, default 3",
       .entry = Network("Wep64", 1),
       .answer = wep,
       .start = {.networkType = 1, .authPosition = kAuthOpen, .encryptionPosition = kEncryptionSecond},
       .auth = 0,
       .encryption = 0,
       .more =
           [](const profiles::ConnectRequest&, const std::vector<Set>& trace, ConnectHarness&) {
             // Each record opens with three little-endian words: total length, key index and key
             // length. The total is the key length plus 39, so 5 bytes give 44 and 13 bytes give
             // 52, while the key material itself starts at offset 32.
             const std::vector<Set> keys = SetsOf(trace, oid::OID_802_11_ADD_KEY);
             ASSERT_EQ(keys.size(), 2u);
             EXPECT_EQ(ReadU32Le(keys[0].payload, 0), 44u);
             EXPECT_EQ(ReadU32Le(keys[0].payload, 4), 0u) << "slot 1, not the transmit key";
             EXPECT_EQ(ReadU32Le(keys[0].payload, 8), 5u);
             EXPECT_EQ(ReadU32Le(keys[1].payload, 0), 52u);
             // The low bits hold the slot counted from 0 and the top bit marks the transmit key:
             // slot 3 becomes 2, and with 0x80000000 added it reads 0x80000002. Slot 1 above is
             // plain 0.
             EXPECT_EQ(ReadU32Le(keys[1].payload, 4), 0x80000002u) << "slot 3, the transmit key";
             EXPECT_EQ(ReadU32Le(keys[1].payload, 8), 13u);
             EXPECT_EQ(std::vector<std::uint8_t>(keys[1].payload.begin() + 32, keys[1].payload.begin() + 45),
                       Bytes(13, 0x20));
             // Slots left blank in the dialog are removed on the card, so a key from an earlier
             // connection cannot linger there. Four slots less two keys leaves two removals.
             EXPECT_EQ(SetsOf(trace, oid::OID_802_11_REMOVE_KEY).size(), 2u) << "slots 2 and 4";
           }},
      {.name = "WPA-PSK",
       .entry = Network("HomeWPA", 1, WpaElement(2, {2}, {2})),
       .answer = wpaPsk,
       .start = {.networkType = 1, .authPosition = kAuthWpaPsk, .encryptionPosition = kEncryptionFirst},
       .auth = 4,
       .encryption = 4,
       .more =
           [](const profiles::ConnectRequest& r, const std::vector<Set>&, ConnectHarness& h) {
             EXPECT_EQ(r.wpaPsk, "tessaly-home");
             EXPECT_EQ(r.preSharedKeyLength, 12u);
             // The passphrase must also reach the authentication service, not just the request;
             // the fake records each call as text.
             EXPECT_NE(std::find(h.auth.calls.begin(), h.auth.calls.end(), "psk:tessaly-home"), h.auth.calls.end());
           }},
      {.name = "WPA2-PSK",
       .entry = Network("OfficeWPA2", 1, RsnElement(4, {4}, {2})),
       .answer = wpa2Psk,
       .start = {.networkType = 1, .authPosition = kAuthWpa2Psk, .encryptionPosition = kEncryptionSecond},
       .auth = 7,
       .encryption = 6,
       .more =
           [](const profiles::ConnectRequest& r, const std::vector<Set>&, ConnectHarness&) {
             EXPECT_EQ(r.wpaPsk, "tessaly-office");
             EXPECT_EQ(r.preSharedKeyLength, 14u);
           }},
      {.name = "WPA-None ad hoc",
       .entry = Network("Picnic", 1, WpaElement(2, {2}, {2}), 0),
       .answer = wpaNone,
       .start = {.networkType = 0, .authPosition = kAuthLeapOrWpaNone, .encryptionPosition = kEncryptionFirst},
       .auth = 5,
       .encryption = 4,
       .more =
           [](const profiles::ConnectRequest& r, const std::vector<Set>& trace, ConnectHarness&) {
             // An ad hoc cell has no access point to negotiate keys with, so the key goes to the
             // card directly. The expected record is built from both passphrase and SSID, and the
             // whole payload is compared.
             const auto expected = security::BuildWpaNoneKeyRecord("tessaly-adhoc", "Picnic");
             ASSERT_TRUE(expected);
             const std::vector<Set> keys = SetsOf(trace, oid::OID_802_11_ADD_KEY);
             ASSERT_EQ(keys.size(), 1u);
             EXPECT_EQ(keys[0].payload, std::vector<std::uint8_t>(expected->begin(), expected->end()));
             EXPECT_EQ(r.useBssid, 0u) << "an ad hoc cell is joined by SSID";
             EXPECT_TRUE(SetsOf(trace, oid::OID_802_11_BSSID).empty());
             ASSERT_EQ(SetsOf(trace, oid::OID_802_11_SSID).size(), 1u);
             const std::vector<Set> configuration = SetsOf(trace, oid::OID_802_11_CONFIGURATION);
             ASSERT_EQ(configuration.size(), 1u);
             // Network() set no channel, so this is the entry's default frequency of 2437000 kHz,
             // which is channel 6.
             EXPECT_EQ(driver::DecodeConfiguration(configuration[0].payload).dsConfigKhz, 2437000u)
                 << "the cell's own channel, as scanned";
           }},
      {.name = "open ad hoc cell on channel 10",
       .entry =
           [] {
             // Network() takes no channel, so a lambda called on the spot changes that one field.
             // 2457000 kHz is channel 10: (2457000 - 2407000) / 5000.
             TestBssEntry cell = Network("Picnic", 0, {}, 0);
             cell.dsConfig = 2457000;
             return cell;
           }(),
       .answer = std::nullopt,
       .start = {},
       .auth = 0,
       .encryption = 1,
       .more =
           [](const profiles::ConnectRequest& r, const std::vector<Set>& trace, ConnectHarness&) {
             EXPECT_EQ(r.channelFrequencyKhz, 2457000u);
             const std::vector<Set> configuration = SetsOf(trace, oid::OID_802_11_CONFIGURATION);
             ASSERT_EQ(configuration.size(), 1u);
             EXPECT_EQ(driver::DecodeConfiguration(configuration[0].payload).dsConfigKhz, 2457000u);
             EXPECT_EQ(r.useBssid, 0u);
           }},
      {.name = "LEAP with CCX and TKIP",
       .entry = Network("Leap", 1),
       .answer = leap,
       .start = {.networkType = 1, .authPosition = kAuthOpen, .encryptionPosition = kEncryptionSecond},
       .auth = 0,
       .encryption = 4,
       .more =
           [](const profiles::ConnectRequest&, const std::vector<Set>& trace, ConnectHarness&) {
             // LEAP credentials travel in their own configuration block and no key is added.
             // Decoding the payload works because the trace entries keep it whole, password
             // included.
             const std::vector<Set> block = SetsOf(trace, oid::OID_CARD_LEAP_CONFIG);
             ASSERT_EQ(block.size(), 1u);
             const security::LeapConfigBlock sent =
                 security::DecodeLeapConfigBlock(block[0].payload.data(), block[0].payload.size());
             EXPECT_TRUE(sent.enabled);
             EXPECT_TRUE(sent.cckm);
             EXPECT_EQ(sent.userName, "alice");
             EXPECT_EQ(sent.password, "secret");
             EXPECT_TRUE(SetsOf(trace, oid::OID_802_11_ADD_KEY).empty());
           }},
      {.name = "PEAP over WPA2",
       .entry = Network("CorpNet", 1, RsnElement(4, {4}, {1})),
       .answer = peap,
       .start = {.networkType = 1, .authPosition = kAuthWpa2, .encryptionPosition = kEncryptionSecond},
       .auth = 6,
       .encryption = 6,
       .more =
           [](const profiles::ConnectRequest& r, const std::vector<Set>&, ConnectHarness& h) {
             EXPECT_EQ(r.use8021x, 1u);
             EXPECT_EQ(r.id, "alice");
             EXPECT_EQ(r.tunnelId, "alice");
             EXPECT_EQ(r.tunnelPassword, "wonderland");
             EXPECT_EQ(r.tunnelProtocol, profiles::TunnelMethod::MsChapV2);
             EXPECT_NE(std::find(h.auth.calls.begin(), h.auth.calls.end(), "8021x:CorpNet"), h.auth.calls.end());
           }},
  };

  for (const ConnectCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh harness for each case keeps registry values, trace and recorded calls of one network
    // out of the next.
    ConnectHarness h;
    h.dialog.answer = c.answer;
    h.Open({c.entry});
    h.Connect(0);

    // A network without privacy must connect without asking anything; the others must ask exactly
    // once, so a second dialog fails the case too.
    ASSERT_EQ(h.dialog.starts.size(), c.answer ? 1u : 0u);
    if (c.answer) {
      EXPECT_EQ(h.dialog.starts[0].networkType, c.start.networkType);
      EXPECT_EQ(h.dialog.starts[0].authPosition, c.start.authPosition);
      EXPECT_EQ(h.dialog.starts[0].encryptionPosition, c.start.encryptionPosition);
      EXPECT_EQ(h.dialog.starts[0].networkName, c.entry.ssid);
    }
    // Null here means that no connection request got through the queue, and the checks after it
    // would dereference it.
    const profiles::ConnectRequest* request = h.queue.LastActivation();
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(profiles::CodeValue(request->authenType), c.auth);
    EXPECT_EQ(profiles::CodeValue(request->encryption), c.encryption);
    EXPECT_EQ(request->applyAdapterSettings, 0);
    EXPECT_EQ(request->disassociateFirst, 1u);
    EXPECT_EQ(driver::SsidText(request->ssid), c.entry.ssid);

    const std::vector<Set> trace = h.Trace();
    ASSERT_FALSE(trace.empty());
    for (const Set& set : trace) EXPECT_FALSE(set.refused) << "the card refused " << std::hex << set.oid;
    // The old association is dropped before anything else, as disassociateFirst asks, so the
    // settings that follow do not land on a live link.
    EXPECT_EQ(trace.front().oid, driver::SetFormOf(oid::OID_802_11_DISASSOCIATE));
    EXPECT_EQ(U32Set(trace, oid::OID_802_11_INFRASTRUCTURE_MODE), c.entry.infrastructure);
    EXPECT_EQ(U32Set(trace, oid::OID_CARD_PREAMBLE), 2u);
    EXPECT_EQ(U32Set(trace, oid::OID_802_11_RTS_THRESHOLD), 2347u);
    EXPECT_EQ(U32Set(trace, oid::OID_802_11_FRAGMENTATION_THRESHOLD), 0u);
    EXPECT_EQ(U32Set(trace, oid::OID_802_11_AUTHENTICATION_MODE), static_cast<std::uint32_t>(c.auth));
    EXPECT_EQ(U32Set(trace, oid::OID_802_11_ENCRYPTION_STATUS), c.encryption);
    if (c.entry.infrastructure != 0) {
      EXPECT_EQ(U32Set(trace, oid::OID_802_11_POWER_MODE), 0u) << "constantly awake";
    }
    // The counterpart of applyAdapterSettings being 0: connecting from the survey must leave
    // settings that belong to the whole adapter untouched.
    for (std::uint32_t adapterWide :
         {oid::OID_CARD_WIRELESS_MODE, oid::OID_CARD_ADVANCED_CONFIG, oid::OID_802_11_DESIRED_RATES,
          oid::OID_CARD_CCX2_CONTROL, oid::OID_CARD_COUNTRY_REGION}) {
      EXPECT_TRUE(SetsOf(trace, adapterWide).empty()) << std::hex << adapterWide;
    }
    // The set that starts the join has to come last, since the card associates with whatever mode,
    // authentication and keys it holds at that moment. Infrastructure networks are joined by
    // address, ad hoc cells by name.
    if (c.entry.infrastructure != 0) {
      ASSERT_EQ(trace.back().oid, driver::SetFormOf(oid::OID_802_11_BSSID));
      EXPECT_EQ(trace.back().payload, std::vector<std::uint8_t>(kAp.begin(), kAp.end()));
    } else {
      EXPECT_EQ(trace.back().oid, driver::SetFormOf(oid::OID_802_11_SSID));
    }
    c.more(*request, trace, h);
  }
}

// Although this is an infrastructure network, it is joined by name: the entered SSID goes into the
// request, the last set is the SSID instead of the BSSID, and the page then follows the connection
// by SSID.
TEST(SurveyConnect, HiddenNetworkIsJoinedByTheEnteredSsid) {
  ConnectHarness h;
  h.prompts.hiddenAnswer = "Attic";
  h.Open({Network("", 0)});
  h.Connect(0);
  EXPECT_EQ(h.prompts.hiddenAsked, 1);
  const profiles::ConnectRequest* request = h.queue.LastActivation();
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->useBssid, 0u);
  EXPECT_EQ(driver::SsidText(request->ssid), "Attic");
  const std::vector<Set> trace = h.Trace();
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back().oid, driver::SetFormOf(oid::OID_802_11_SSID));
  EXPECT_EQ(h.page->tracking(), Tracking::BySsid);
}

// The card is present while the page opens and disappears only before Connect, so the failure
// falls on the connection itself. Nothing may reach the card, no message box appears and the
// stored values stay as seeded.
TEST(SurveyConnect, ACardThatVanishesBeforeConnectCostsNothingStored) {
  ConnectHarness h;
  ASSERT_TRUE(h.registry->SetText(platform::RegRoot::LocalMachine, kAdapterKey, "SSID", "Lobby"));
  ASSERT_TRUE(h.registry->SetText(platform::RegRoot::LocalMachine, kAdapterKey, "AuthenType", "0"));
  h.Open({Network("Lobby", 0)});
  h.transport.present = false;
  h.Connect(0);
  EXPECT_TRUE(h.Trace().empty());
  EXPECT_TRUE(h.prompts.messages.empty());
  EXPECT_EQ(h.registry->GetText(platform::RegRoot::LocalMachine, kAdapterKey, "SSID"), "Lobby");
  EXPECT_EQ(h.registry->GetText(platform::RegRoot::LocalMachine, kAdapterKey, "AuthenType"), "0");
  // The page learns of the loss from its timers, so the status text is read only after the clock
  // has moved on.
  h.timers.Advance(2000ms);
  EXPECT_EQ(h.controls.Text(survey_ids::kStatus), "Disconnected");
}

// --- the operating system decides the WPA2 rows ---------------------------------

class FixedSystemProbe final : public driver::SystemProbe {
 public:
  // Both queries return the same facts, so the result does not depend on which of them the probing
  // code tries or in what order.
  explicit FixedSystemProbe(driver::OsVersionFacts facts) : facts_(facts) {}
  std::optional<driver::OsVersionFacts> ExtendedVersion() override { return facts_; }
  std::optional<driver::OsVersionFacts> BasicVersion() override { return facts_; }

 private:
  driver::OsVersionFacts facts_;
};

// On the Windows 9x family a WPA2 network falls back to the matching WPA row while the cipher is
// kept: 6 becomes 3 and 7 becomes 4. On 2000 and XP the WPA2 rows stay.
TEST(SurveyConnect, AuthPositionsAndProfileCodesFollowTheOperatingSystem) {
  using Family = driver::OsVersionFacts::Family;
  struct Case {
    const char* name;
    driver::OsVersionFacts system;
    // Built from group cipher, pairwise ciphers and key management, in that order. Cipher 2 is
    // TKIP and 4 is AES; key management 1 is 802.1X and 2 a pre-shared key. Where both pairwise
    // ciphers are offered, AES is expected.
    std::vector<std::uint8_t> elements;
    int authPosition;
    int encryptionPosition;
    std::uint32_t profileAuth;
    std::uint32_t profileEncryption;
  };
  const driver::OsVersionFacts xp{.family = Family::Nt, .major = 5, .minor = 1, .build = 2600};
  const driver::OsVersionFacts w2000{.family = Family::Nt, .major = 5, .minor = 0, .build = 2195};
  // 98 and 98 SE share version 4.10 and differ only in the build number, so both are tried.
  const driver::OsVersionFacts w98{.family = Family::Win9x, .major = 4, .minor = 10, .build = 1998};
  const driver::OsVersionFacts w98se{.family = Family::Win9x, .major = 4, .minor = 10, .build = 2222};
  const driver::OsVersionFacts me{.family = Family::Win9x, .major = 4, .minor = 90, .build = 3000};
  const std::vector<Case> cases = {
      {.name = "WPA2 on XP",
       .system = xp,
       .elements = testing::RsnElement(4, {4}, {1}),
       .authPosition = kAuthWpa2,
       .encryptionPosition = 1,
       .profileAuth = 6,
       .profileEncryption = 6},
      {.name = "WPA2-PSK on XP",
       .system = xp,
       .elements = testing::RsnElement(2, {2}, {2}),
       .authPosition = kAuthWpa2Psk,
       .encryptionPosition = 0,
       .profileAuth = 7,
       .profileEncryption = 4},
      {.name = "WPA2 on 2000",
       .system = w2000,
       .elements = testing::RsnElement(4, {4}, {1}),
       .authPosition = kAuthWpa2,
       .encryptionPosition = 1,
       .profileAuth = 6,
       .profileEncryption = 6},
      {.name = "WPA2 on 98",
       .system = w98,
       .elements = testing::RsnElement(4, {4}, {1}),
       .authPosition = kAuthWpa,
       .encryptionPosition = 1,
       .profileAuth = 3,
       .profileEncryption = 6},
      {.name = "WPA2-PSK on 98 SE",
       .system = w98se,
       .elements = testing::RsnElement(2, {2, 4}, {2}),
       .authPosition = kAuthWpaPsk,
       .encryptionPosition = 1,
       .profileAuth = 4,
       .profileEncryption = 6},
      {.name = "WPA2-PSK on ME",
       .system = me,
       .elements = testing::RsnElement(2, {2}, {2}),
       .authPosition = kAuthWpaPsk,
       .encryptionPosition = 0,
       .profileAuth = 4,
       .profileEncryption = 4},
      {.name = "WPA on 98 stays WPA",
       .system = w98,
       .elements = testing::WpaElement(2, {2}, {1}),
       .authPosition = kAuthWpa,
       .encryptionPosition = 0,
       .profileAuth = 3,
       .profileEncryption = 4},
      {.name = "TKIP;AES class 2",
       .system = xp,
       .elements = testing::WpaElement(2, {2, 4}, {2}),
       .authPosition = kAuthWpaPsk,
       .encryptionPosition = 1,
       .profileAuth = 4,
       .profileEncryption = 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConnectHarness h;
    FixedSystemProbe probe(c.system);
    // Has to run before Open(), so that the probed system replaces the harness's XP before the
    // page reads the card state.
    driver::ProbeOperatingSystem(h.card, probe);
    h.Open({Network("Net", 1, c.elements)});
    h.Connect(0);
    ASSERT_EQ(h.dialog.starts.size(), 1u);
    EXPECT_EQ(h.dialog.starts[0].authPosition, c.authPosition);
    EXPECT_EQ(h.dialog.starts[0].encryptionPosition, c.encryptionPosition);
    // Uses the row that Connect() has already focused, so the dialog's start and the profile's
    // codes are compared for the same network.
    h.page->OnAddToProfile();
    ASSERT_EQ(h.profilePage.added.size(), 1u);
    EXPECT_EQ(h.profilePage.added[0].authentication, c.profileAuth);
    EXPECT_EQ(h.profilePage.added[0].encryption, c.profileEncryption);
  }
}

// Goes around the page and queue: the entry is written into a scan buffer, walked back out and
// turned into the starting values of the profile editor. Frequencies map to channels in 5 MHz
// steps from 2407000 kHz, so 2412000 is 1 and 2437000 is 6; 2414000 falls between two channels.
TEST(SurveyConnect, ProfileStartOfOpenWepAndAdHocRows) {
  struct Case {
    TestBssEntry entry;
    std::uint32_t dsConfig;
    editor::AddProfileStart expected;
  };
  const std::vector<Case> cases = {
      {.entry = Network("Lobby", 0),
       .dsConfig = 2412000,
       .expected = {.ssid = "Lobby", .encryption = 1, .authentication = 0, .networkType = 1, .channel = 1}},
      {.entry = Network("Wep64", 1),
       .dsConfig = 2437000,
       .expected = {.ssid = "Wep64", .encryption = 0, .authentication = 0, .networkType = 1, .channel = 6}},
      {.entry = Network("Picnic", 0, {}, 0),
       .dsConfig = 2457000,
       .expected = {.ssid = "Picnic", .encryption = 1, .authentication = 0, .networkType = 0, .channel = 10}},
      // No channel: the first one.
      {.entry = Network("Odd", 0),
       .dsConfig = 2414000,
       .expected = {.ssid = "Odd", .encryption = 1, .authentication = 0, .networkType = 1, .channel = 1}},
  };
  for (const Case& c : cases) {
    TestBssEntry entry = c.entry;
    entry.dsConfig = c.dsConfig;
    const std::vector<std::uint8_t> list = testing::BuildBssList({entry});
    const auto entries = scanlist::WalkBssList(list);
    ASSERT_EQ(entries.size(), 1u);
    const editor::AddProfileStart start =
        ProfileStartFor(NetworkOfEntry(entries[0], resources::Language::English), driver::kOsWinXp);
    SCOPED_TRACE(c.expected.ssid);
    EXPECT_EQ(start.ssid, c.expected.ssid);
    EXPECT_EQ(start.encryption, c.expected.encryption);
    EXPECT_EQ(start.authentication, c.expected.authentication);
    EXPECT_EQ(start.networkType, c.expected.networkType);
    EXPECT_EQ(start.channel, c.expected.channel);
  }
}

// --- the hidden SSID dialog -------------------------------------------------------

TEST(HiddenSsidDialog, OkTakesOneTo32BytesAndBlanksCount) {
  using resources::Language;
  // nullopt means the text is accepted; otherwise the result is the message to show.
  EXPECT_EQ(HiddenSsidProblem("", Language::English), "Please enter SSID");
  EXPECT_EQ(HiddenSsidProblem("   ", Language::English), std::nullopt);
  // The limit is inclusive: 32 bytes pass and 33 do not.
  EXPECT_EQ(HiddenSsidProblem(std::string(32, 'a'), Language::English), std::nullopt);
  const std::string tooManyBytes =
      "Please enter no more than 32 bytes (an accented letter takes 2, a Chinese character 3).";
  EXPECT_EQ(HiddenSsidProblem(std::string(33, 'a'), Language::English), tooManyBytes);
  // Seventeen accented letters are 34 bytes; eleven three-byte characters 33.
  std::string accented;
  // Seventeen characters would pass if characters were counted, so this shows that the limit is on
  // bytes. It relies on the source being compiled as UTF-8, where this letter takes two.
  for (int i = 0; i < 17; ++i) accented += "é";
  EXPECT_EQ(HiddenSsidProblem(accented, Language::English), tooManyBytes);
  std::string chinese;
  for (int i = 0; i < 11; ++i) chinese += "網";
  EXPECT_EQ(HiddenSsidProblem(chinese, Language::English), tooManyBytes);
  EXPECT_EQ(HiddenSsidProblem(chinese, Language::TraditionalChinese),
            "請輸入不超過 32 個位元組（重音字母佔 2 個位元組，中文字佔 3 個）。");
  // Ten characters fill 30 bytes and an eleventh would need 33, so the cut falls at 30 and not at
  // 32, which would leave two stray bytes of a split character.
  EXPECT_EQ(FitHiddenSsid(chinese).size(), 30u) << "cut before the character that does not fit";
  EXPECT_EQ(HiddenSsidDialogTexts(Language::TraditionalChinese).title, " ");
  EXPECT_EQ(HiddenSsidDialogTexts(Language::English).prompt, "Please enter SSID");
  // Only checks that the prompt is translated, without fixing its wording.
  EXPECT_NE(HiddenSsidDialogTexts(Language::TraditionalChinese).prompt, "Please enter SSID");
}

}  // namespace
}  // namespace tessaly::sitesurvey
