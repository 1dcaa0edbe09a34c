// The Site Survey page's logic on the manual clock: the tick (list refresh,
// link line, tracking by SSID and BSSID), the buttons, Connect and Add to
// Profile, and damaged input.
#include "sitesurvey/site_surv_page.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "driver/card_state.h"
#include "driver/oid_catalog.h"
#include "driver/oid_channel.h"
#include "platform/byte_order.h"
#include "platform/manual_clock.h"
#include "platform/registry.h"
#include "scanlist/bss_list_builder.h"
#include "support/fake_card_transport.h"
#include "support/survey_page_fakes.h"
#include "support/test_root.h"

namespace tessaly::sitesurvey {
namespace {

using namespace std::chrono_literals;
using testing::TestBssEntry;
namespace ids = survey_ids;

// The adapter's registry key. The page finds the stored SSID here, in the value named SSID.
constexpr const char* kAdapterKey = "System\\CurrentControlSet\\Control\\Class\\{4D36E972}\\0007";
constexpr Bssid kApA = {0x02, 0x00, 0x4C, 0x00, 0x00, 0x01};
constexpr Bssid kApB = {0x02, 0x00, 0x4C, 0x00, 0x00, 0x11};
constexpr Bssid kApHidden = {0x02, 0x00, 0x41, 0x00, 0x00, 0x08};
// Not among the entries of LobbyList, so a link to it stands for an access point the scan has not
// seen.
constexpr Bssid kApElsewhere = {0x02, 0x00, 0x99, 0x00, 0x00, 0x99};

TestBssEntry Entry(const std::string& ssid, const Bssid& mac, std::uint32_t infrastructure = 1) {
  TestBssEntry entry;
  entry.ssid = ssid;
  entry.mac = mac;
  entry.infrastructure = infrastructure;
  return entry;
}

// Two access points of "Lobby" and a hidden network.
std::vector<std::uint8_t> LobbyList() {
  // The order fixes the row numbers used throughout: row 0 is access point A, row 1 is B and row 2
  // is the hidden network.
  TestBssEntry hidden = Entry("", kApHidden);
  return testing::BuildBssList({Entry("Lobby", kApA), Entry("Lobby", kApB), hidden});
}

// The page over a fake card, a recording queue and fake dialogs; the tables
// below make one per case.
struct SurveyPageHarness {
  // Sets up the plain case: radio on, administrator, a filled scan buffer and no link. Tests
  // change single values from there, before Open if the page has to see them while it opens.
  SurveyPageHarness() {
    EXPECT_TRUE(registry && registry->CreateKey(platform::RegRoot::LocalMachine, kAdapterKey));
    channel.SetDevicePath("card");
    card.adapterKeyPath = kAdapterKey;
    card.radioOn = true;
    card.isAdministrator = true;
    card.osVersionCode = driver::kOsWinXp;
    card.bssListBuffer = LobbyList();
    Link(false);
  }

  // What the card reports about its link.
  void Link(bool connected, const Bssid& bssid = {}, const std::string& ssid = {}) {
    // All three answers are replaced together, so an unlinked card reports a zero BSSID and an
    // empty SSID instead of the values of the previous link.
    transport.AnswerU32(driver::OID_GEN_MEDIA_CONNECT_STATUS,
                        connected ? driver::kMediaConnected : driver::kMediaDisconnected);
    transport.Answer(driver::OID_802_11_BSSID, {bssid.begin(), bssid.end()});
    const auto record = driver::EncodeSsid(driver::SsidFromText(ssid));
    transport.Answer(driver::OID_802_11_SSID, {record.begin(), record.end()});
  }

  void Open() {
    // The lambdas read supplicant and report each time the page asks, so a test can change either
    // after Open. They hold this, so the harness must stay where it was built.
    page = std::make_unique<CSiteSurvPage>(SurveyPageServices{
        controls, list, channel, card, *registry, clock, commands, prompts, dialog, profilePage,
        [this] { return supplicant; }, [this] { ++profileActivatedCleared; }, language, [this] { return report; }});
    page->OnInitPage();
  }

  // One tick of the page's own timer; what it enqueued.
  std::vector<std::string> Tick() {
    // Clearing first means the result holds only what this one tick enqueued, and it also drops
    // the activate left by an earlier Connect. The page's shorter connect watch runs within these
    // two seconds as well.
    commands.log.clear();
    clock.Advance(2000ms);
    return commands.log;
  }

  void ConnectRow(std::size_t row) {
    list.focused = row;
    // Moving the focus alone does not tell the page. OnItemChanged makes it bring its buttons up
    // to date, and OnConnect does nothing while the button is disabled.
    page->OnItemChanged();
    // Cleared after the selection, so that afterwards the log holds what Connect alone enqueued.
    commands.log.clear();
    page->OnConnect();
  }

  std::string Status() const { return controls.Text(ids::kStatus); }

  // Members are built from top to bottom and destroyed the other way round: the directory outlives
  // the registry stored in it, and the transport and clock exist before the channel that uses
  // them.
  tessaly::testing::TestRoot root;
  std::unique_ptr<platform::Registry> registry = platform::OpenRegistry(root / "registry.db");
  tessaly::testing::FakeCardTransport transport;
  platform::ManualClock clock;
  driver::OidChannel channel{transport, clock};
  driver::CardState card;
  tessaly::testing::FakeControls controls;
  tessaly::testing::FakeList list;
  tessaly::testing::RecordingCommands commands;
  tessaly::testing::FakePrompts prompts;
  tessaly::testing::FakeSecurityDialog dialog;
  tessaly::testing::FakeProfilePage profilePage;
  bool supplicant = true;
  int profileActivatedCleared = 0;
  resources::Language language = resources::Language::English;
  // What the tray's poll last heard from the supplicant.
  dot1x::AuthenticationReport report;
  // Declared last so that it is destroyed first, while the fakes, the clock and the registry it
  // works with still exist.
  std::unique_ptr<CSiteSurvPage> page;
};

// Gives single-scenario tests a harness as their own members. The table tests build a separate one
// for each case instead.
class SurveyPageTest : public ::testing::Test, public SurveyPageHarness {};

// --- the tick ----------------------------------------------------------------

struct TickStep {
  std::function<void(SurveyPageHarness&)> before;  // link, scan and service state for this tick
  std::vector<std::string> enqueued;               // what the tick enqueues
};

// A script for one page: how it is opened, then what changes before each tick and what that tick
// must enqueue. Steps build on each other, since the page keeps its counters and tracking between
// ticks.
struct TickCase {
  const char* name;
  std::function<void(SurveyPageHarness&)> open;  // opens the page (and connects)
  std::vector<TickStep> steps;
};

// Captures copies, because the step runs long after the arguments of this call are gone.
auto Linked(const Bssid& bssid, const std::string& ssid) {
  return [bssid, ssid](SurveyPageHarness& t) { t.Link(true, bssid, ssid); };
}
auto Unlinked() {
  return [](SurveyPageHarness& t) { t.Link(false); };
}
// Changes nothing, so the tick sees the same card state as the one before.
auto Same() {
  return [](SurveyPageHarness&) {};
}
// A run of ticks that must each enqueue nothing. It proves that a scan or a request comes at its
// exact tick and not earlier.
std::vector<TickStep> Quiet(int count) {
  return std::vector<TickStep>(static_cast<std::size_t>(count), TickStep{Same(), {}});
}
// Joins single steps and Quiet runs into one list, so the long waits can be written as numbers.
std::vector<TickStep> Steps(std::initializer_list<std::vector<TickStep>> parts) {
  std::vector<TickStep> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Opened while linked to access point A, then Connect on the row of A.
void OpenAndConnectToA(SurveyPageHarness& t) {
  // The link has to be up before Open, and the tick is needed to fill the list before row 0 can be
  // chosen. Afterwards the page tracks A by its BSSID.
  t.Link(true, kApA, "Lobby");
  t.Open();
  t.Tick();
  t.ConnectRow(0);
}

// In the first case the counter is 0 at tick 1 and therefore 30 at tick 31, which is why 29 quiet
// ticks follow the opening one. That scan is the first the page asks for itself.
TEST_F(SurveyPageTest, TickRules) {
  const std::string bssidA = "bssid:02-00-4C-00-00-01";
  // In the second case the link drops at tick 2, and the count starts at 0 on tick 3. It is 5 at
  // tick 8, where the BSSID is requested once, and 30 at tick 33, where the scan follows: 5 quiet
  // ticks, the request, then 24 more.
  const std::vector<TickCase> cases = {
      {"opening without a link: no scan of its own until the counter reaches 30",
       [](SurveyPageHarness& t) { t.Open(); }, Steps({{{Unlinked(), {}}}, Quiet(29), {{Same(), {"scan"}}}, Quiet(4)})},
      {"a BSSID-tracked link drops: scan, BSSID once at 5, then SSID tracking, scan at 30", OpenAndConnectToA,
       Steps({{{Linked(kApA, "Lobby"), {}}, {Unlinked(), {"scan"}}},
              Quiet(5),
              {{Same(), {bssidA}}},
              Quiet(24),
              {{Same(), {"scan"}}},
              Quiet(4)})},
      {"roaming to another access point of the same SSID re-requests the chosen BSSID",
       OpenAndConnectToA,
       {{Linked(kApA, "Lobby"), {}}, {Linked(kApB, "Lobby"), {bssidA}}, {Linked(kApA, "Lobby"), {}}}},
      {"an access point missing from the list asks for a scan",
       OpenAndConnectToA,
       {{Linked(kApElsewhere, "Lobby"), {bssidA, "scan"}}}},
      {"a hidden network targets the entered SSID",
       [](SurveyPageHarness& t) {
         t.Link(true, kApA, "Lobby");
         t.Open();
         t.Tick();
         // The name must be ready before Connect, which asks for it. The card is still linked to
         // Lobby at the first tick, so the page requests Attic, and it falls silent once the link
         // carries that name.
         t.prompts.hiddenAnswer = "Attic";
         t.ConnectRow(2);
       },
       {{Linked(kApA, "Lobby"), {"ssid:Attic"}}, {Linked(kApHidden, "Attic"), {}}}},
      {"the stored SSID is tracked from the start; Zero Configuration clears tracking",
       [](SurveyPageHarness& t) {
         // Stored before Open so that the page tracks it from the first tick. The linked access
         // point is also missing from the list, hence the scan. Once Zero Configuration has taken
         // over, only the scan remains, and the tracking does not return when the service goes
         // away.
         ASSERT_TRUE(t.registry->SetText(platform::RegRoot::LocalMachine, kAdapterKey, "SSID", "Lobby"));
         t.Open();
       },
       {{Linked(kApElsewhere, "Cafe"), {"ssid:Lobby", "scan"}},
        {[](SurveyPageHarness& t) { t.card.zeroConfigState = driver::kZeroConfigManagesCard; }, {"scan"}},
        {[](SurveyPageHarness& t) { t.card.zeroConfigState = driver::kZeroConfigAbsent; }, {"scan"}}}},
      {"a profile in force: the stored SSID is not tracked",
       [](SurveyPageHarness& t) {
         // The same stored SSID, but with a current profile the page leaves a link to another
         // network alone. Access point A is in the list, so there is no scan either.
         ASSERT_TRUE(t.registry->SetText(platform::RegRoot::LocalMachine, kAdapterKey, "SSID", "Lobby"));
         t.profilePage.currentProfile = "Office";
         t.Open();
       },
       {{Linked(kApA, "Cafe"), {}}}},
  };
  for (const TickCase& c : cases) {
    SCOPED_TRACE(c.name);
    SurveyPageHarness t;
    c.open(t);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("tick " + std::to_string(i + 1));
      // The state changes first and the tick then reacts to it. A failed step does not stop the
      // loop, but later steps of the case may fail as a consequence.
      c.steps[i].before(t);
      EXPECT_EQ(t.Tick(), c.steps[i].enqueued);
    }
  }
}

TEST_F(SurveyPageTest, OpeningWithoutALinkFillsTheListFromTheTraysScanAndStartsTheCounterAtZero) {
  Open();
  EXPECT_EQ(controls.Text(ids::kRescan), "Rescan");
  EXPECT_EQ(controls.Text(ids::kConnect), "Connect");
  EXPECT_EQ(controls.Text(ids::kAddToProfile), "Add to Profile");
  // Opening does not fill the list. The first tick does, from the buffer the card already holds,
  // so until then there is nothing to connect to.
  EXPECT_FALSE(controls.Enabled(ids::kConnect)) << "nothing listed yet";
  EXPECT_TRUE(Tick().empty());
  ASSERT_EQ(list.rows.size(), 3u);
  EXPECT_EQ(list.rows[1].bssid, "02-00-4C-00-00-11");
  EXPECT_EQ(Status(), "Disconnected");
  // The tick that found no link has been counted, so the next one starts from 1.
  EXPECT_EQ(page->disconnectedTicks(), 1);
  EXPECT_EQ(list.connectedRow, std::nullopt);
}

// Adds one condition at a time to the same link. A WEP error extends the connected line, while a
// radio that is off replaces it and takes the row icon away, although the fake card still reports
// a link.
TEST_F(SurveyPageTest, ConnectedLineIconAndWepError) {
  Link(true, kApB, "Lobby");
  Open();
  Tick();
  EXPECT_EQ(Status(), "Connected <--> Lobby");
  EXPECT_EQ(list.connectedRow, std::optional<std::size_t>(1));
  card.wepError = true;
  Tick();
  EXPECT_EQ(Status(), "Connected <--> Lobby -- WEP Error");
  card.radioOn = false;
  Tick();
  EXPECT_EQ(Status(), "RF OFF");
  EXPECT_EQ(list.connectedRow, std::nullopt);
  EXPECT_FALSE(controls.Enabled(ids::kRescan));
  EXPECT_FALSE(controls.Enabled(ids::kConnect));
}

TEST_F(SurveyPageTest, RescanWhileAScanRunsKeepsTheButtonsDisabledUntilTheListIsRefilled) {
  Open();
  Tick();
  list.focused = 0;
  page->OnItemChanged();
  ASSERT_TRUE(controls.Enabled(ids::kConnect));
  commands.log.clear();
  page->OnRescan();
  EXPECT_EQ(commands.log, std::vector<std::string>{"scan"});
  // The fake queue only records the scan request, so the test sets the running state that a real
  // scan would cause.
  card.scanPending = true;
  const int refills = list.refills;
  for (int i = 0; i < 3; ++i) {
    Tick();
    EXPECT_EQ(Status(), "Rescanning");
    EXPECT_FALSE(controls.Enabled(ids::kRescan));
    EXPECT_FALSE(controls.Enabled(ids::kConnect));
    EXPECT_FALSE(controls.Enabled(ids::kAddToProfile));
    // The rows stay as they are while the scan runs. The first tick after it ends refills the list
    // exactly once and enables the button again.
    EXPECT_EQ(list.refills, refills);
  }
  card.scanPending = false;
  Tick();
  EXPECT_EQ(list.refills, refills + 1);
  EXPECT_TRUE(controls.Enabled(ids::kRescan));
  EXPECT_EQ(Status(), "Disconnected");
}

TEST_F(SurveyPageTest, ButtonRules) {
  struct Case {
    const char* name;
    std::function<void(SurveyPageHarness&)> setup;
    bool connect;
    bool add;
  };
  // Built outside the table and captured by copy, since both the scan buffer and the missing
  // supplicant belong to the same row.
  TestBssEntry wpa = Entry("Corp", kApB);
  wpa.elements = testing::WpaElement(2, {2}, {1});
  const std::vector<Case> cases = {
      {"administrator", [](SurveyPageHarness&) {}, true, true},
      {"no administrator rights", [](SurveyPageHarness& t) { t.card.isAdministrator = false; }, true, false},
      {"Zero Configuration manages the card",
       [](SurveyPageHarness& t) { t.card.zeroConfigState = driver::kZeroConfigManagesCard; }, false, false},
      {"radio off", [](SurveyPageHarness& t) { t.card.radioOn = false; }, false, false},
      {"empty list", [](SurveyPageHarness& t) { t.card.bssListBuffer.assign(65536, 0); }, false, false},
      {"WPA row without the supplicant",
       [wpa](SurveyPageHarness& t) {
         t.card.bssListBuffer = testing::BuildBssList({wpa});
         t.supplicant = false;
       },
       false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SurveyPageHarness t;
    // Applied before Open, so the page meets the condition from its first moment.
    c.setup(t);
    t.Open();
    t.Tick();
    // The focus is set in the empty-list case too, which shows that a focused index alone does not
    // enable the buttons.
    t.list.focused = 0;
    t.page->OnItemChanged();
    EXPECT_EQ(t.controls.Enabled(ids::kConnect), c.connect);
    EXPECT_EQ(t.controls.Enabled(ids::kAddToProfile), c.add);
    // Connect does nothing while its button is disabled.
    t.commands.log.clear();
    t.page->OnConnect();
    // The handler checks for itself and does not rely on the control being greyed: something is
    // enqueued exactly when Connect was allowed.
    EXPECT_EQ(t.commands.log.empty(), !c.connect);
  }
}

TEST_F(SurveyPageTest, ConnectWithoutAFocusedRowSaysSo) {
  Open();
  Tick();
  // Nothing has been focused since the list was filled. Each handler reports this separately, so
  // two equal messages are expected.
  page->OnConnect();
  page->OnAddToProfile();
  EXPECT_EQ(prompts.messages, (std::vector<std::string>{"No selected item", "No selected item"}));
  EXPECT_TRUE(commands.log.empty());
  EXPECT_TRUE(profilePage.added.empty());
}

// Two rows share the SSID Lobby, so the request carries the BSSID as well. Without it the card
// could join A although the user picked B.
TEST_F(SurveyPageTest, ConnectOnAVisibleInfrastructureRowJoinsByBssidAndClearsProfileActivated) {
  Open();
  Tick();
  ConnectRow(1);
  ASSERT_EQ(commands.log, std::vector<std::string>{"activate"});
  ASSERT_TRUE(commands.activated);
  EXPECT_EQ(commands.activated->useBssid, 1u);
  EXPECT_EQ(commands.activated->bssid, kApB);
  EXPECT_EQ(driver::SsidText(commands.activated->ssid), "Lobby");
  EXPECT_EQ(page->tracking(), Tracking::ByBssid);
  EXPECT_EQ(page->targetBssid(), kApB);
  // The line changes within OnConnect, with no tick in between.
  EXPECT_EQ(Status(), "Connecting");
  EXPECT_EQ(profileActivatedCleared, 1);
  EXPECT_TRUE(dialog.starts.empty()) << "an open network needs no dialog";
}

TEST_F(SurveyPageTest, AConnectUnderWaySaysConnectingAndTheLineChangesAsSoonAsTheLinkComesUp) {
  Open();
  Tick();
  ConnectRow(1);
  Tick();  // associating: no link yet
  EXPECT_EQ(Status(), "Connecting");
  EXPECT_TRUE(page->Connecting());
  Link(true, kApB, "Lobby");
  // While a connect is under way the page looks at the link in this shorter period as well as on
  // the two-second tick.
  clock.Advance(CSiteSurvPage::kConnectWatchPeriod);  // well before the next tick
  EXPECT_EQ(Status(), "Connected <--> Lobby");
  EXPECT_EQ(list.connectedRow, std::optional<std::size_t>(1));
  EXPECT_FALSE(page->Connecting());
  EXPECT_TRUE(commands.log.empty()) << "the watch only shows; the tick does the rest";
}

// The wait lasts kConnectWaitTicks ticks: all but the last still say Connecting, and the last one
// gives up.
TEST_F(SurveyPageTest, AConnectThatNeverLinksEndsAsDisconnected) {
  Open();
  Tick();
  ConnectRow(1);
  for (int tick = 1; tick < CSiteSurvPage::kConnectWaitTicks; ++tick) {
    Tick();
    EXPECT_EQ(Status(), "Connecting") << "tick " << tick;
  }
  Tick();
  EXPECT_EQ(Status(), "Disconnected");
  EXPECT_FALSE(page->Connecting());
}

// What the supplicant says after Connect decides what the page shows: a
// refusal of the credentials ends the connect with its reason on the status
// line and in a warning, once; anything else, or a verdict on an
// authentication that began before Connect, leaves the wait as it was.
TEST_F(SurveyPageTest, TheNetworksAnswerToAConnectShowsWhereTheUserPressedConnect) {
  using dot1x::AuthenticationVerdict;
  struct Case {
    const char* name;
    std::uint64_t authentication;  // of the verdict; the Connect comes after authentication 1
    AuthenticationVerdict verdict;
    resources::Language language;
    std::string status;
    std::vector<std::string> warnings;
  };
  // Shared by the expected value of the English password case. The text names the network the user
  // chose, here Lobby from row 1.
  const std::string englishRejection =
      "Could not connect to Lobby.\nThe network rejected the password. Check what you entered and connect again.";
  const Case cases[] = {
      {"password refused",
       2,
       AuthenticationVerdict::kPasswordRejected,
       resources::Language::English,
       "Disconnected -- Password rejected",
       {englishRejection}},
      {"user name refused",
       2,
       AuthenticationVerdict::kIdentityRejected,
       resources::Language::English,
       "Disconnected -- User name rejected",
       {"Could not connect to Lobby.\nThe network rejected the user name. Check what you entered and connect again."}},
      {"certificate refused",
       2,
       AuthenticationVerdict::kCertificateRejected,
       resources::Language::English,
       "Disconnected -- Certificate rejected",
       {"Could not connect to Lobby.\nThe network rejected the client certificate. Check what you entered and "
        "connect again."}},
      {"password refused, in Chinese",
       2,
       AuthenticationVerdict::kPasswordRejected,
       resources::Language::TraditionalChinese,
       "已中斷連線 -- 密碼遭拒",
       {"無法連線到 Lobby。\n網路拒絕了密碼。請檢查輸入的內容，然後再連線一次。"}},
      {"accepted", 2, AuthenticationVerdict::kAccepted, resources::Language::English, "Connecting", {}},
      {"no word yet", 2, AuthenticationVerdict::kNone, resources::Language::English, "Connecting", {}},
      {"an earlier authentication's refusal",
       1,
       AuthenticationVerdict::kPasswordRejected,
       resources::Language::English,
       "Connecting",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SurveyPageHarness t;
    t.language = c.language;
    // Authentication 1 is the latest one known when Connect is pressed, so only a verdict with a
    // higher number can be an answer to it.
    t.report = {1, AuthenticationVerdict::kNone};
    t.Open();
    t.Tick();
    t.ConnectRow(1);
    ASSERT_EQ(t.commands.log, std::vector<std::string>{"activate"});
    t.report = {c.authentication, c.verdict};
    t.clock.Advance(CSiteSurvPage::kConnectWatchPeriod);  // the watch hears it before the next tick
    EXPECT_EQ(t.Status(), c.status);
    EXPECT_EQ(t.prompts.warnings, c.warnings);
    // Only the refusals carry a warning, so an empty warning list also marks the cases where the
    // page must still be waiting.
    EXPECT_EQ(t.page->Connecting(), c.warnings.empty());
    // The next tick, link still down, keeps the line and warns no more.
    t.Tick();
    // The supplicant keeps reporting the same verdict. The page must not treat it as news and warn
    // a second time.
    EXPECT_EQ(t.Status(), c.status);
    EXPECT_EQ(t.prompts.warnings, c.warnings);
  }
}

// The reason stays on the line while the link is down, also when the tray
// re-sends the configuration and the network refuses it again (no second
// warning), and goes once the link comes up or a new Connect starts.
TEST_F(SurveyPageTest, ARefusedPasswordStaysOnTheLineUntilTheLinkComesUpOrANewConnect) {
  using dot1x::AuthenticationVerdict;
  Open();
  Tick();
  ConnectRow(1);
  report = {1, AuthenticationVerdict::kPasswordRejected};
  Tick();
  EXPECT_EQ(Status(), "Disconnected -- Password rejected");
  ASSERT_EQ(prompts.warnings.size(), 1u);
  EXPECT_EQ(page->rejection(), AuthenticationVerdict::kPasswordRejected);
  // Runs one tick past the rejoin interval, so that a renewed request falls inside the loop. Each
  // tick also reports a new authentication number, which must not count as an answer to another
  // Connect.
  for (int tick = 0; tick < CSiteSurvPage::kRejoinEveryTicks + 1; ++tick) {
    report = {report.authentication + 1, AuthenticationVerdict::kPasswordRejected};
    Tick();
    EXPECT_EQ(Status(), "Disconnected -- Password rejected") << "tick " << tick;
  }
  EXPECT_EQ(prompts.warnings.size(), 1u);

  // A new Connect clears the old reason at once, before any tick, and makes the page ready to warn
  // again.
  ConnectRow(0);
  EXPECT_EQ(Status(), "Connecting");
  EXPECT_FALSE(page->rejection());
  report = {report.authentication + 1, AuthenticationVerdict::kPasswordRejected};
  Tick();
  EXPECT_EQ(prompts.warnings.size(), 2u) << "a new Connect hears its own answer";

  Link(true, kApA, "Lobby");
  Tick();
  EXPECT_EQ(Status(), "Connected <--> Lobby");
  // Coming up has already cleared the reason, so this drop shows the plain line.
  Link(false);
  Tick();
  EXPECT_EQ(Status(), "Disconnected") << "a later drop of the link is no refusal";
  EXPECT_EQ(prompts.warnings.size(), 2u);
}

TEST_F(SurveyPageTest, CancelledDialogsQueueNothingAndKeepTheTargets) {
  // Makes the page track Lobby by SSID from the start, so there is a target that the two cancelled
  // connects could wrongly replace.
  ASSERT_TRUE(registry->SetText(platform::RegRoot::LocalMachine, kAdapterKey, "SSID", "Lobby"));
  TestBssEntry wep = Entry("Wep64", kApB);
  // The privacy flag is what brings up the security dialog. The hidden entry lacks it and
  // therefore stops at the name prompt.
  wep.privacy = 1;
  card.bssListBuffer = testing::BuildBssList({Entry("", kApHidden), wep});
  Open();
  Tick();
  ConnectRow(0);  // the hidden SSID dialog, cancelled
  EXPECT_EQ(prompts.hiddenAsked, 1);
  ConnectRow(1);  // the security dialog, cancelled
  EXPECT_EQ(dialog.starts.size(), 1u);
  EXPECT_TRUE(commands.log.empty());
  EXPECT_EQ(page->tracking(), Tracking::BySsid);
  EXPECT_EQ(driver::SsidText(page->targetSsid()), "Lobby");
  // Counts over both connects: the activated profile is given up only when a connect really goes
  // ahead.
  EXPECT_EQ(profileActivatedCleared, 0);
}

// The security dialog is told which network it is for: the row's SSID, or
// the one typed for a hidden network.
TEST_F(SurveyPageTest, TheSecurityDialogIsToldTheNetworksName) {
  TestBssEntry hidden = Entry("", kApHidden);
  // Hidden and encrypted, so Connect asks twice: first for the name, then for the security
  // settings, with the name just typed passed on.
  hidden.privacy = 1;
  TestBssEntry wep = Entry("Wep64", kApB);
  wep.privacy = 1;
  card.bssListBuffer = testing::BuildBssList({hidden, wep});
  Open();
  Tick();
  prompts.hiddenAnswer = "Attic";
  ConnectRow(0);
  ConnectRow(1);
  ASSERT_EQ(dialog.starts.size(), 2u);
  EXPECT_EQ(dialog.starts[0].networkName, "Attic");
  EXPECT_EQ(dialog.starts[1].networkName, "Wep64");
}

TEST_F(SurveyPageTest, AddToProfileGoesThroughTheProfilePage) {
  TestBssEntry mixed = Entry("Mixed", kApB);
  mixed.privacy = 1;
  // The profile gets the channel number worked out from the frequency: (2427 - 2407) / 5 = 4.
  mixed.dsConfig = 2427000;  // channel 4
  mixed.elements = testing::WpaElement(2, {2, 4}, {2});
  card.bssListBuffer = testing::BuildBssList({mixed});
  Open();
  Tick();
  list.focused = 0;
  page->OnAddToProfile();
  ASSERT_EQ(profilePage.added.size(), 1u);
  const editor::AddProfileStart& start = profilePage.added[0];
  EXPECT_EQ(start.ssid, "Mixed");
  EXPECT_EQ(start.authentication, 4u);
  EXPECT_EQ(start.encryption, 6u);
  EXPECT_EQ(start.networkType, 1u);
  EXPECT_EQ(start.channel, 4u);
  EXPECT_EQ(profilePage.shown, 1);

  // Cancelled in the editor: the Profile page is not brought forward.
  profilePage.addAnswer = false;
  page->OnAddToProfile();
  EXPECT_EQ(profilePage.shown, 1);
  // Without a Profile page, or without the rights, nothing happens.
  profilePage.exists = false;
  page->OnAddToProfile();
  profilePage.exists = true;
  card.isAdministrator = false;
  // The right was withdrawn after the last tick and the handler refuses all the same, so it checks
  // the card state when it is called.
  page->OnAddToProfile();
  // The two entries are the accepted call and the cancelled one. The calls without a page or
  // without rights never got as far as the editor.
  EXPECT_EQ(profilePage.added.size(), 2u);
}

TEST_F(SurveyPageTest, AGreyedAddToProfileSaysThatItNeedsAdministratorRights) {
  card.isAdministrator = false;
  Open();
  Tick();
  EXPECT_FALSE(controls.Enabled(ids::kAddToProfile));
  const std::string tip = controls.toolTips[ids::kAddToProfile];
  EXPECT_NE(tip.find("administrator rights"), std::string::npos) << tip;
  EXPECT_NE(tip.find("netdev"), std::string::npos) << tip;

  // With the rights the button carries no such tip.
  SurveyPageHarness admin;
  admin.Open();
  admin.Tick();
  // Checked before the lookup below, because operator[] would itself insert an empty text. This
  // way the test shows that the page set the tip to empty.
  EXPECT_TRUE(admin.controls.toolTips.count(ids::kAddToProfile) == 1);
  EXPECT_EQ(admin.controls.toolTips[ids::kAddToProfile], "");
}

// A profile with an empty SSID joins any network: a hidden row never gives one.
TEST_F(SurveyPageTest, AddToProfileOnAHiddenRowTakesTheSsidItWasJoinedWithOrAsksForIt) {
  card.bssListBuffer = testing::BuildBssList({Entry("", kApHidden), Entry("Lobby", kApA)});
  Open();
  Tick();
  list.focused = 0;

  // Not joined yet: the hidden SSID dialog asks; Cancel adds nothing.
  page->OnAddToProfile();
  EXPECT_EQ(prompts.hiddenAsked, 1);
  EXPECT_TRUE(profilePage.added.empty());
  prompts.hiddenAnswer = "Attic";
  page->OnAddToProfile();
  EXPECT_EQ(prompts.hiddenAsked, 2);
  ASSERT_EQ(profilePage.added.size(), 1u);
  EXPECT_EQ(profilePage.added[0].ssid, "Attic");

  // Joined under a name: Add to Profile takes that name without asking.
  prompts.hiddenAnswer = "Cellar";
  // This connect asks for the name a third time, after the two questions from Add to Profile. The
  // count stays at 3 from here on.
  ConnectRow(0);
  ASSERT_EQ(commands.log, std::vector<std::string>{"activate"});
  // A prompt would now count as cancelled and add nothing, so the entry that follows can only come
  // from the remembered name.
  prompts.hiddenAnswer.reset();
  page->OnAddToProfile();
  EXPECT_EQ(prompts.hiddenAsked, 3);
  ASSERT_EQ(profilePage.added.size(), 2u);
  EXPECT_EQ(profilePage.added[1].ssid, "Cellar");

  // A visible row is not asked about.
  list.focused = 1;
  page->OnAddToProfile();
  EXPECT_EQ(prompts.hiddenAsked, 3);
  ASSERT_EQ(profilePage.added.size(), 3u);
  EXPECT_EQ(profilePage.added[2].ssid, "Lobby");
}

// --- damaged input -------------------------------------------------------------

TEST_F(SurveyPageTest, DamagedScanEntriesAreShownAsFarAsTheyReadAndNothingCrashes) {
  TestBssEntry longSsid = Entry("0123456789abcdef0123456789abcdef", kApA);
  longSsid.ssidLength = 4000;  // beyond the field
  // The first part is 12 bytes and the second 20, which fills the 32-byte field exactly. They are
  // separate literals because the digits would otherwise be read as part of the last hex escape.
  TestBssEntry control = Entry(std::string("a\tb\nc\x1b[2Jd\xff\xfe") + "0123456789abcdefghij", kApB);
  TestBssEntry overrun = Entry("Overrun", kApHidden);
  overrun.ieLength = 60000;  // beyond its entry
  TestBssEntry cut = Entry("Cut", kApElsewhere);
  cut.length = 50;  // shorter than its fixed fields: the walk ends here
  card.bssListBuffer = testing::BuildBssList({longSsid, control, overrun, cut}, 200);
  // The linked SSID is 32 control characters and matches no row, so the connected row below is
  // found by BSSID alone.
  Link(true, kApA, std::string(32, '\x01'));
  Open();
  Tick();
  // The first three entries are kept in spite of their wrong lengths. The fourth is too short to
  // read and ends the walk without giving a row.
  ASSERT_EQ(list.rows.size(), 3u);
  EXPECT_EQ(list.rows[0].ssid.size(), 32u);
  EXPECT_EQ(list.rows[1].ssid.size(), 32u);
  EXPECT_EQ(list.connectedRow, std::optional<std::size_t>(0));

  // Connecting to the over-long SSID sends it cut to the field.
  ConnectRow(0);
  ASSERT_TRUE(commands.activated);
  EXPECT_EQ(commands.activated->ssid.length, 32u);
  EXPECT_EQ(page->targetSsid().length, 32u);
}

TEST_F(SurveyPageTest, AnOverlongSsidFromTheDriverIsBoundedAndAFailedStatusQueryIsNoLink) {
  ASSERT_TRUE(registry->SetText(platform::RegRoot::LocalMachine, kAdapterKey, "SSID", "Lobby"));
  Open();
  std::vector<std::uint8_t> record(36, 'x');
  // The length claims far more than the 32 bytes that follow it. The status line must show those
  // 32 and read no further.
  WriteU32Le(record, 0, 0xFFFFFFFFu);
  transport.AnswerU32(driver::OID_GEN_MEDIA_CONNECT_STATUS, driver::kMediaConnected);
  transport.Answer(driver::OID_802_11_BSSID, {kApA.begin(), kApA.end()});
  transport.Answer(driver::OID_802_11_SSID, record);
  // The linked name differs from the stored Lobby, so that SSID is requested. Access point A is in
  // the list, so no scan is added.
  EXPECT_EQ(Tick(), std::vector<std::string>{"ssid:Lobby"});
  EXPECT_EQ(Status(), "Connected <--> " + std::string(32, 'x'));

  // The card goes away: no "Connected" with an empty SSID.
  transport.present = false;
  // The stored answers still say connected, but the query now fails, and a failed status query has
  // to count as no link.
  Tick();
  EXPECT_EQ(Status(), "Disconnected");
  EXPECT_EQ(list.connectedRow, std::nullopt);
}

// The tenth is rounded down before the factor is applied, and the product is rounded down again.
// For 517 the tenth is 51, and 51 * 2.3 = 117.3 gives 117; using 51.7 would give 118.
TEST(SurveyColumns, WidthsAreATenthOfTheListTimesTheFactor) {
  EXPECT_EQ(ColumnWidths(600), (std::array<int, kSurveyColumnCount>{138, 132, 48, 42, 78, 78, 96}));
  EXPECT_EQ(ColumnWidths(517), (std::array<int, kSurveyColumnCount>{117, 112, 40, 35, 66, 66, 81}));
}

}  // namespace
}  // namespace tessaly::sitesurvey
