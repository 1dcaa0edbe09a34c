/*
 * Runs a TrayController against a fake card, a registry file in a test directory and a clock that
 * moves only when a test advances it, then checks what reached the card, the view and the
 * registry. A test first shapes the fakes of TrayRig, then calls Start, which builds and
 * initialises the controller, then advances the clock by poll periods so that the controller's
 * timers fire. Changing an answer of the fake card does nothing by itself; the controller learns
 * of it when it next asks. Two tables of cases build a fresh rig per case, and the tests of plain
 * rules need no rig at all.
 */
#include "shell/tray_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/card_state.h"
#include "driver/oid_catalog.h"
#include "driver/oid_channel.h"
#include "platform/byte_order.h"
#include "platform/data_protection.h"
#include "platform/file_lock.h"
#include "platform/manual_clock.h"
#include "platform/registry.h"
#include "profiles/configuration_activation.h"
#include "resources/dialog_texts.h"
#include "resources/tray_menus.h"
#include "shell/command_queue.h"
#include "shell/posted_commands.h"
#include "shell/wep_error_check.h"
#include "support/fake_authentication.h"
#include "support/fake_card_transport.h"
#include "support/test_root.h"
#include "support/tray_fakes.h"

namespace tessaly::shell {
namespace {

using namespace std::chrono_literals;
using namespace tessaly::driver;
using platform::RegRoot;
using testing::FakeCardTransport;

using testing::AdministratorRights;
using testing::FakeFinder;
using testing::FakeSupplicant;
using testing::Message;
using testing::Notification;
using testing::RecordingStarter;
using testing::RecordingView;

constexpr const char* kAdapterKey = testing::kFakeAdapterKey;
constexpr const char* kInstanceId = testing::kFakeInstanceId;

// Calls `onSet` with the flagged OID of every set before passing it on, so a
// test can note the poll's tick count at the moment a command reaches the card.
class ObservedTransport final : public platform::DeviceTransport {
 public:
  // Keeps a reference to the wrapped transport, so that transport has to outlive this one. TrayRig
  // sees to it by declaring the card before its observer.
  explicit ObservedTransport(FakeCardTransport& inner) : inner_(inner) {}
  // A failed open is passed on as null instead of being wrapped, so the channel sees the same
  // refusal the fake card gave.
  std::unique_ptr<platform::DeviceConnection> Open(const std::string& path) override {
    auto connection = inner_.Open(path);
    if (!connection) return nullptr;
    return std::make_unique<Connection>(std::move(connection), *this);
  }
  // May be left empty; Request tests it before calling. It runs ahead of the refusal check, so a
  // set that is then refused is noted here too.
  std::function<void(std::uint32_t)> onSet;
  // While true, sets fail without reaching the fake card and so leave no trace in its record of
  // sets. Queries still go through.
  bool refuseSets = false;

 private:
  // Holds its owner by reference and reads onSet and refuseSets at each request, so a test can
  // change either while a connection is open. The owner must outlive the connection.
  class Connection final : public platform::DeviceConnection {
   public:
    Connection(std::unique_ptr<platform::DeviceConnection> inner, ObservedTransport& owner)
        : inner_(std::move(inner)), owner_(owner) {}
    // A request counts as a set when its OID carries OID_SET_FLAG; anything else goes straight to
    // the inner connection. On a refusal bytesReturned is left as the caller had it.
    bool Request(std::uint32_t oid, std::span<std::uint8_t> payload, std::uint32_t& bytesReturned) override {
      if ((oid & OID_SET_FLAG) != 0) {
        if (owner_.onSet) owner_.onSet(oid);
        if (owner_.refuseSets) return false;
      }
      return inner_->Request(oid, payload, bytesReturned);
    }

   private:
    std::unique_ptr<platform::DeviceConnection> inner_;
    ObservedTransport& owner_;
  };
  FakeCardTransport& inner_;
};

// Everything a controller needs, with a card whose link is down and a
// stored configuration in the adapter key.
struct TrayRig {
  // Writes the configuration and the card's first answers but builds no controller, so a test can
  // still change any of them before Start. What Initialise reads has to be in place by then.
  TrayRig() {
    EXPECT_TRUE(registry->CreateKey(RegRoot::LocalMachine, kAdapterKey));
    registry->SetText(RegRoot::LocalMachine, kAdapterKey, "SSID", "home");
    registry->SetText(RegRoot::LocalMachine, kAdapterKey, "NetworkType", "1");
    registry->SetText(RegRoot::LocalMachine, kAdapterKey, "AuthenType", "0");
    registry->SetText(RegRoot::LocalMachine, kAdapterKey, "Encryption", "1");
    card.AnswerU32(OID_CARD_RADIO, 1);
    card.AnswerU32(OID_GEN_MEDIA_CONNECT_STATUS, 1);  // link down
    // Start assigns tray before it calls Initialise, so sets sent during start-up are recorded
    // too, at tick 0. A set that arrives while there is no controller is dropped by the null
    // check.
    observed.onSet = [this](std::uint32_t oid) {
      if (!tray) return;
      if (oid == SetFormOf(OID_802_11_BSSID_LIST_SCAN)) scanTicks.push_back(tray->TickCount());
      if (oid == SetFormOf(OID_802_11_SSID)) joinTicks.push_back(tray->TickCount());
    };
  }

  // The wish to open the sheet must be given before Initialise, because start-up acts on it. The
  // services are members of the rig, so the controller works on the very objects that the tests
  // inspect and change.
  void Start(bool openSheet = false) {
    tray = std::make_unique<TrayController>(
        TrayServices{view, clock, channel, state, *registry, queue, wepCheck, activation, supplicant, service, starter,
                     finder, system, rights, root.path(), resources::Language::English, activationLock});
    tray->SetOpenSheetAfterStartup(openSheet);
    tray->Initialise();
  }

  // The service runs and has no entry for the card: it manages the card.
  void ServiceManagesCard() {
    registry->CreateKey(RegRoot::LocalMachine, kZeroConfigServiceKey);
    registry->SetDword(RegRoot::LocalMachine, kZeroConfigServiceKey, kZeroConfigStateValue, 4);
  }

  // A media status of 0 means connected. The signed signal strength travels as its 32-bit pattern:
  // -50 dBm is sent as 0xFFFFFFCE, and converting it back to a signed number gives -50 again.
  void LinkUp(std::int32_t rssi) {
    card.AnswerU32(OID_GEN_MEDIA_CONNECT_STATUS, 0);
    card.AnswerU32(OID_802_11_RSSI, static_cast<std::uint32_t>(rssi));
  }

  // Replaces the two answers that the WEP check compares: fragments sent, inside the statistics
  // record, and frames received, under an OID of its own. Both are running totals, so a test
  // expresses traffic as the difference between two calls.
  void SetCounters(std::uint64_t transmittedFragments, std::uint32_t received) {
    StatisticsRecord statistics;
    statistics.transmittedFragmentCount = transmittedFragments;
    const auto bytes = EncodeStatistics(statistics);
    card.Answer(OID_802_11_STATISTICS, {bytes.begin(), bytes.end()});
    card.AnswerU32(OID_GEN_RCV_OK, received);
  }

  // Advances the clock over all the periods in one call. Other timers that fall due in between,
  // such as the fetch of a scan result, run on the way as well, so one call can do more than poll.
  void Polls(int count) { clock.Advance(kPollPeriod * count); }

  // The order of the members matters. They are built from top to bottom: the directory before the
  // files in it, the card before its observer, the channel before what uses it. They are destroyed
  // from bottom to top, so the controller, declared last, goes while all it refers to is still
  // alive.
  testing::TestRoot root;
  std::filesystem::path activationLock = root / "run/activation.lock";
  std::unique_ptr<platform::Registry> registry = platform::OpenRegistry(root / "registry.db");
  platform::DataProtection protection{root / "protect.key"};
  FakeCardTransport card;
  ObservedTransport observed{card};
  platform::ManualClock clock;
  OidChannel channel{observed, clock};
  CardState state;
  testing::FakeAuthentication authentication;
  WepErrorCheck wepCheck{channel, state, clock};
  CommandQueue queue{channel, state, authentication, wepCheck, clock, *registry};
  profiles::ConfigurationActivation activation{*registry, protection, channel, state, queue, [] { return false; }};
  FakeSupplicant supplicant;
  RegistryZeroConfigService service{*registry};
  RecordingStarter starter;
  FakeFinder finder;
  LinuxSystemProbe system;
  AdministratorRights rights;
  RecordingView view;
  std::vector<std::int32_t> scanTicks;
  std::vector<std::int32_t> joinTicks;
  std::unique_ptr<TrayController> tray;
};

// Inheriting the rig lets a test name its members directly. In tests that build a local TrayRig,
// the inherited one stays idle with no controller.
class TrayControllerTest : public ::testing::Test, public TrayRig {};

// ---------------------------------------------------------------------------
// Pure rules

TEST(TrayRules, SignalThresholds) {
  struct Case {
    int percent;
    bool wepError;
    TrayState expected;
  };
  // The cases sit on both sides of each limit: above 70 percent is good, 41 to 70 is normal, 40
  // and below is weak. A WEP error outranks even a full signal.
  const Case cases[] = {
      {100, false, TrayState::kGood},    {71, false, TrayState::kGood}, {70, false, TrayState::kNormal},
      {41, false, TrayState::kNormal},   {40, false, TrayState::kWeak}, {0, false, TrayState::kWeak},
      {100, true, TrayState::kWepError},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TrayStateOfSignal(c.percent, c.wepError), c.expected) << c.percent << " " << c.wepError;
  }
}

TEST(TrayRules, MenuByRightsSystemServiceAndApCapability) {
  namespace m = resources;
  struct Case {
    bool admin;
    std::int32_t zeroConfig;
    std::int32_t os;
    bool ap;
    int menu;
  };
  // For an administrator on Windows XP the menu depends on whether the zero-configuration service
  // manages the card; absent and leaving the card alone give the same family of menus. On the
  // other systems, and for other users, the plain menus are used. Access point capability picks
  // the second menu of each pair.
  const Case cases[] = {
      {true, kZeroConfigManagesCard, kOsWinXp, false, m::kMenuAdminZeroConfigManages},    // 224
      {true, kZeroConfigManagesCard, kOsWinXp, true, m::kMenuAdminZeroConfigManagesAp},   // 230
      {true, kZeroConfigAbsent, kOsWinXp, false, m::kMenuAdminZeroConfigAvailable},       // 223
      {true, kZeroConfigLeavesCard, kOsWinXp, true, m::kMenuAdminZeroConfigAvailableAp},  // 232
      {true, kZeroConfigAbsent, kOsWin2000, false, m::kMenuPlain},                        // 228
      {true, kZeroConfigAbsent, kOsWin2003, true, m::kMenuPlainAp},                       // 231
      {false, kZeroConfigManagesCard, kOsWinXp, false, m::kMenuPlain},
      {false, kZeroConfigAbsent, kOsWinXp, true, m::kMenuPlainAp},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseTrayMenu(c.admin, c.zeroConfig, c.os, c.ap), c.menu)
        << c.admin << " " << c.zeroConfig << " " << c.os << " " << c.ap;
  }
  // The table compares with the constants, so it would still pass if they were renumbered. These
  // two lines fix the numbers themselves for two of the menus.
  EXPECT_EQ(m::kMenuAdminZeroConfigManages, 224);
  EXPECT_EQ(m::kMenuAdminZeroConfigAvailableAp, 232);
}

TEST(TrayRules, TooltipTakesSsidAsTextAndIsCutByCharacters) {
  // The template's %s is replaced by the SSID, and the result is not scanned again: the %s, %d, %n
  // and %% inside the SSID come out unchanged. An SSID is chosen by whoever runs the network, so
  // it must not act as a format.
  EXPECT_EQ(BuildTooltip("Card\nStatus : Good (%s)", "50%s %d %n%%"), "Card\nStatus : Good (50%s %d %n%%)");
  EXPECT_EQ(BuildTooltip("Card\nDisconnected", "ignored"), "Card\nDisconnected");

  const std::string longText(200, 'x');
  // These are one-byte characters, so the size in bytes equals the number of characters and 200 of
  // them are cut exactly to the limit.
  EXPECT_EQ(BuildTooltip("%s", longText).size(), kMaxTooltipCharacters);
  // Three-byte characters are counted as one and never split.
  std::string chinese;
  // Builds 130 characters of three bytes each, 390 bytes in all. Cutting by bytes would keep a
  // third of the permitted characters and could end inside one.
  for (int i = 0; i < 130; ++i) chinese += "狀";
  const std::string cut = CutToCharacters(chinese, kMaxTooltipCharacters);
  EXPECT_EQ(cut.size(), kMaxTooltipCharacters * 3);
  // The text has three characters in five bytes. A limit of 2 drops the last character whole, and
  // a limit of 3 keeps all five bytes.
  EXPECT_EQ(CutToCharacters("ab狀", 2), "ab");
  EXPECT_EQ(CutToCharacters("ab狀", 3), "ab狀");
}

TEST(TrayRules, InternalErrorMessageText) {
  // The code is padded to eight hexadecimal digits. The second line depends on the code: 0x10 gets
  // none, while 0x80000003 and 0x1 do. The comparison includes the leading blanks and the blank
  // after the last line break.
  EXPECT_EQ(InternalErrorMessage(0x10, resources::Language::English), "     Warming  : Internal Code  0x00000010 .\n ");
  EXPECT_EQ(InternalErrorMessage(0x80000003, resources::Language::English),
            "     Warming  : Internal Code  0x80000003 .\n Information : EEPROM version doesn't match.\n ");
  // Both lines in the user's language.
  EXPECT_EQ(InternalErrorMessage(0x1, resources::Language::TraditionalChinese),
            "     警告 : 內部代碼  0x00000001 .\n 資訊 : EEPROM 版本不符。\n ");
}

// ---------------------------------------------------------------------------
// Start-up

TEST_F(TrayControllerTest, StartupWithCardScansActivatesAndAddsTheIcon) {
  Start(/*openSheet=*/true);
  EXPECT_TRUE(tray->CardPresent());
  EXPECT_TRUE(tray->TrayIconAdded());
  EXPECT_TRUE(tray->PollTimerRunning());
  // Start-up gives the tray a single look, the one for a link that is down, which is what the
  // rig's card answers.
  EXPECT_EQ(view.icons, std::vector<int>{163});
  EXPECT_EQ(view.tooltip, "Wireless LAN Card\nDisconnected");
  EXPECT_EQ(view.sheetsCreated, 1);
  EXPECT_EQ(state.bssListBuffer.size(), kBssListBufferSize);
  EXPECT_TRUE(state.isAdministrator);
  EXPECT_TRUE(state.radioOn);
  EXPECT_EQ(channel.DevicePath(), "card");
  // The global context is opened before the adapter is selected; Destroy releases the two in the
  // opposite order.
  EXPECT_EQ((std::vector<std::string>{"open-global", "select"}), supplicant.calls);
  EXPECT_EQ(card.CountSets(OID_802_11_BSSID_LIST_SCAN), 1u);
  // The stored configuration waits behind the scan and goes out with its
  // adapter-wide settings once the scan result is in.
  ASSERT_NE(queue.LastActivation(), nullptr);
  EXPECT_EQ(queue.LastActivation()->applyAdapterSettings, 1);
  // Checked before the clock moves, to show that the activation really waits; the same count after
  // the delay is 1.
  EXPECT_EQ(card.CountSets(OID_802_11_SSID), 0u);
  clock.Advance(CommandQueue::kScanFetchDelay);
  EXPECT_EQ(card.CountSets(OID_802_11_SSID), 1u);
  EXPECT_EQ(card.CountSets(OID_CARD_WIRELESS_MODE), 1u);
  EXPECT_TRUE(registry->KeyExists(RegRoot::LocalMachine, std::string(kAdapterKey) + "\\ApDefault"));
}

// A configuration in force whose secrets the protection key cannot reveal
// is not sent at all; the user hears of it once, not at every card start.
TEST_F(TrayControllerTest, UnrevealableSecretsAreNotSentAndShownOnce) {
  // A second key file stands for a lost key: a value protected with it cannot be revealed by the
  // rig's own protection object, which is the one the activation uses.
  const platform::DataProtection lostKey(root / "lost.key");
  registry->SetText(RegRoot::LocalMachine, kAdapterKey, "Encryption", "0");
  registry->SetValue(RegRoot::LocalMachine, kAdapterKey,
                     platform::RegValue::Binary("WEPKey1", *lostKey.Protect("0123456789")));
  const std::string expected =
      resources::FixedMessageText(resources::FixedMessage::SecretsUnrevealable, resources::Language::English);
  Start();
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].text, expected);
  EXPECT_EQ(view.messages[0].icon, MessageIcon::kError);
  // The message must not leave the controller busy, or the polls further down would do nothing.
  EXPECT_FALSE(tray->Busy());
  clock.Advance(CommandQueue::kScanFetchDelay);
  // The activation is refused before it reaches the queue, so no later re-send can pick it up.
  EXPECT_EQ(queue.LastActivation(), nullptr);
  EXPECT_EQ(card.CountSets(OID_802_11_SSID), 0u);
  // Keys are neither added nor removed: the configuration is held back as a whole, and the card is
  // not left with half of it.
  EXPECT_EQ(card.CountSets(OID_802_11_ADD_KEY), 0u);
  EXPECT_EQ(card.CountSets(OID_802_11_REMOVE_KEY), 0u);

  // The card comes back: still not sent, not told again.
  card.present = false;
  // The transport and the finder are separate fakes, so both are switched to tell the same story.
  // The first poll notices the removal, the second finds the card again and starts it.
  finder.cardThere = false;
  Polls(1);
  card.present = true;
  finder.cardThere = true;
  Polls(1);
  // Waits as long as an activation queued behind the new scan would need, so that the unchanged
  // count below means it was withheld and not merely late.
  clock.Advance(CommandQueue::kScanFetchDelay);
  EXPECT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(card.CountSets(OID_802_11_SSID), 0u);

  // Once a configuration went out, a new failure is news again.
  registry->SetValue(RegRoot::LocalMachine, kAdapterKey,
                     platform::RegValue::Binary("WEPKey1", *protection.Protect("0123456789")));
  // The key can be revealed now, so the command sends the configuration. That success is what
  // makes the next failure worth a message.
  tray->OnMenuCommand(resources::kCommandUseThisUtility);
  clock.Advance(CommandQueue::kScanFetchDelay);
  EXPECT_EQ(card.CountSets(OID_802_11_SSID), 1u);
  EXPECT_EQ(view.messages.size(), 1u);
  registry->SetValue(RegRoot::LocalMachine, kAdapterKey,
                     platform::RegValue::Binary("WEPKey1", *lostKey.Protect("0123456789")));
  tray->OnMenuCommand(resources::kCommandUseThisUtility);
  // No time has passed since the command, so the message comes from the command itself and not
  // from a later poll. The set count stays at the one successful activation.
  ASSERT_EQ(view.messages.size(), 2u);
  EXPECT_EQ(view.messages[1].text, expected);
  EXPECT_EQ(card.CountSets(OID_802_11_SSID), 1u);
}

TEST_F(TrayControllerTest, StartupWithoutCardAndRefusedTrayIcon) {
  finder.cardThere = false;
  // The view refuses the icon during start-up; the polls have to cope with that.
  view.trayAccepts = false;
  Start(/*openSheet=*/true);
  EXPECT_FALSE(tray->CardPresent());
  EXPECT_FALSE(tray->TrayIconAdded());
  // The sheet was asked for, but without a card start-up does not open it.
  EXPECT_EQ(view.sheetsCreated, 0);
  EXPECT_TRUE(card.sets.empty());
  Polls(1);
  EXPECT_EQ(view.LastIcon(), 179);
  EXPECT_EQ(view.tooltip, "Wireless LAN Card\nNot exist");
  // One search for the card at start-up and one by the poll.
  EXPECT_EQ(finder.calls, 2);
}

TEST_F(TrayControllerTest, InternalErrorCodeIsShownAtCardStart) {
  AdvancedConfigRecord record;
  record.internalError = 0x1;
  const auto bytes = EncodeAdvancedConfig(record);
  card.Answer(OID_CARD_ADVANCED_CONFIG, {bytes.begin(), bytes.end()});
  // The card is asked for its code when it is started, so the answer has to be in place before
  // this call.
  Start();
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].text,
            "     Warming  : Internal Code  0x00000001 .\n Information : EEPROM version doesn't match.\n ");
  EXPECT_EQ(view.messages[0].icon, MessageIcon::kNone);
}

TEST_F(TrayControllerTest, NoInternalErrorMessageForCodeZero) {
  // The card does answer here, with a default record, so the absence of a message comes from the
  // code being zero and not from an unanswered query.
  const auto bytes = EncodeAdvancedConfig(AdvancedConfigRecord{});
  card.Answer(OID_CARD_ADVANCED_CONFIG, {bytes.begin(), bytes.end()});
  Start();
  EXPECT_TRUE(view.messages.empty());
}

TEST_F(TrayControllerTest, ServiceManagedCardIsOnlyWatched) {
  ServiceManagesCard();
  card.Answer(OID_802_11_BSSID_LIST, {7, 0, 0, 0, 0xAB});
  // A scan left pending from earlier has to be cleared by the start, since no set goes to a
  // managed card and so no scan of the tray's own will follow.
  state.scanPending = true;
  Start();
  EXPECT_EQ(state.zeroConfigState, kZeroConfigManagesCard);
  EXPECT_FALSE(state.scanPending);
  // The first and the last of the five bytes answered are checked, which shows that the list lands
  // unchanged at the beginning of the buffer.
  EXPECT_EQ(state.bssListBuffer[0], 7);
  EXPECT_EQ(state.bssListBuffer[4], 0xAB);
  EXPECT_EQ(std::count(supplicant.calls.begin(), supplicant.calls.end(), "select"), 0);
  // Forty polls run past tick 30 and several multiples of five, where an unmanaged card with its
  // link down would be scanned and re-activated.
  Polls(40);
  EXPECT_TRUE(card.sets.empty());
  EXPECT_EQ(std::count(supplicant.calls.begin(), supplicant.calls.end(), "select"), 0);
}

// ---------------------------------------------------------------------------
// The poll while the link is down

TEST_F(TrayControllerTest, LinkDownScansEveryThirtyTicksAndReactivatesEveryFive) {
  Start();
  // Goes just past tick 30, so the second scan is included and a third, due at 60, is not.
  Polls(33);
  // Tick count at each request: the start-up scan at 0, then 30.
  EXPECT_EQ(scanTicks, (std::vector<std::int32_t>{0, 30}));
  // The start-up activation reaches the card with the scan result (tick 1),
  // then the re-activations on ticks 5, 10, 15 ...
  ASSERT_GE(joinTicks.size(), 4u);
  // The size is asserted first because begin() + 4 would run past the end of a shorter list. Later
  // ticks are not compared.
  EXPECT_EQ(std::vector<std::int32_t>(joinTicks.begin(), joinTicks.begin() + 4),
            (std::vector<std::int32_t>{1, 5, 10, 15}));
  // Re-activations leave the card-wide settings alone.
  EXPECT_EQ(card.CountSets(OID_CARD_WIRELESS_MODE), 1u);
  EXPECT_EQ(queue.LastActivation()->applyAdapterSettings, 0);
  EXPECT_EQ(view.LastIcon(), 163);
}

TEST_F(TrayControllerTest, AnotherProgramsActivationIsKeptNotOverwrittenByTheReactivation) {
  Start();
  Polls(2);  // our start-up activation has gone out
  const std::size_t ours = joinTicks.size();
  // Makes sure that the start-up activation was really sent; otherwise an unchanged count of zero
  // would prove nothing.
  ASSERT_GE(ours, 1u);
  // tessalyctl connects elsewhere: its token is in the adapter key now.
  registry->SetText(RegRoot::LocalMachine, kAdapterKey, CommandQueue::kActivationTokenValue, "cli-1");
  Polls(20);  // link still down: re-activation ticks 5, 10, 15, 20 pass
  EXPECT_EQ(joinTicks.size(), ours) << "the tray sent its own configuration over the other program's";
  EXPECT_EQ(registry->GetText(RegRoot::LocalMachine, kAdapterKey, CommandQueue::kActivationTokenValue), "cli-1");

  // Once we activate again, the re-sends are ours again.
  activation.ApplyAdapterConfiguration(false);
  const std::size_t again = joinTicks.size();
  Polls(10);
  EXPECT_GT(joinTicks.size(), again);
}

// The poll's registry reads are answered from memory while nothing changed;
// what another program commits must reach the very next tick.
TEST_F(TrayControllerTest, AnotherConnectionsCommitReachesTheNextTick) {
  Start();
  Polls(2);
  // The service must not manage the card yet, or the switch to that state further down would
  // already be true here.
  ASSERT_NE(state.zeroConfigState, kZeroConfigManagesCard);
  const std::size_t ours = joinTicks.size();
  ASSERT_GE(ours, 1u);
  // A second connection to the same file. Writing through the rig's own registry object would not
  // show whether values kept in memory are dropped when somebody else commits.
  auto otherProgram = platform::OpenRegistry(root / "registry.db");
  ASSERT_TRUE(otherProgram);

  ASSERT_TRUE(otherProgram->SetText(RegRoot::LocalMachine, kAdapterKey, CommandQueue::kActivationTokenValue, "cli-1"));
  Polls(20);  // link down: re-activation ticks 5, 10, 15, 20 pass
  EXPECT_EQ(joinTicks.size(), ours) << "the tray missed the other program's activation";

  ASSERT_TRUE(otherProgram->CreateKey(RegRoot::LocalMachine, kZeroConfigServiceKey));
  ASSERT_TRUE(otherProgram->SetDword(RegRoot::LocalMachine, kZeroConfigServiceKey, kZeroConfigStateValue, 4));
  Polls(1);
  EXPECT_EQ(state.zeroConfigState, kZeroConfigManagesCard);
  // The key still exists, but with the state at 1 instead of 4 the service no longer counts as
  // managing the card.
  ASSERT_TRUE(otherProgram->SetDword(RegRoot::LocalMachine, kZeroConfigServiceKey, kZeroConfigStateValue, 1));
  Polls(1);
  EXPECT_NE(state.zeroConfigState, kZeroConfigManagesCard);
}

TEST_F(TrayControllerTest, ReactivationWaitsWhileAnotherProgramSendsItsActivation) {
  Start();
  Polls(2);
  const std::size_t ours = joinTicks.size();
  {
    // With a wait of 0 ms the lock is either had at once or not at all, which the next line
    // checks. It is released at the end of this block.
    platform::FileLock otherProgram(activationLock, 0ms);
    ASSERT_TRUE(otherProgram.Held());
    // These are ticks 3 to 12, so the re-activations of ticks 5 and 10 are both skipped. The five
    // polls after the block are ticks 13 to 17 and contain tick 15.
    Polls(10);
    EXPECT_EQ(joinTicks.size(), ours);
  }
  Polls(5);  // the lock is free and the card still holds ours: re-sent
  EXPECT_GT(joinTicks.size(), ours);
}

TEST_F(TrayControllerTest, NoScanOrReactivationWhenRadioOffServiceManagesOrNotAdministrator) {
  struct Case {
    const char* name;
    std::function<void(TrayRig&)> arrange;
    std::vector<std::int32_t> scans;  // tick counts
    std::size_t joins;
  };
  // Start-up and poll follow different conditions. With the radio off the start-up still scans and
  // activates, but nothing follows. Without administrator rights the scan at tick 30 still goes
  // out, while the one join is the start-up activation. A managed card gets neither.
  const Case cases[] = {
      {"radio off", [](TrayRig& t) { t.card.AnswerU32(OID_CARD_RADIO, 0); }, {0}, 1},
      {"service manages", [](TrayRig& t) { t.ServiceManagesCard(); }, {}, 0},
      {"not administrator", [](TrayRig& t) { t.rights.administrator = false; }, {0, 30}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new rig for each case, so that ticks, counts and registry values of one case do not leak
    // into the next.
    TrayRig t;
    c.arrange(t);
    t.Start();
    t.Polls(40);
    EXPECT_EQ(t.scanTicks, c.scans);
    EXPECT_EQ(t.joinTicks.size(), c.joins);
    t.tray.reset();
  }
}

TEST_F(TrayControllerTest, NoScansWhileTheSheetIsOpen) {
  Start(/*openSheet=*/true);
  Polls(40);
  // The scan at tick 0 belongs to start-up; the one due at tick 30 is left out because the sheet
  // is open.
  EXPECT_EQ(scanTicks, std::vector<std::int32_t>{0});
  EXPECT_GE(joinTicks.size(), 5u);  // re-activation goes on
  // The open sheet is refreshed by the polls, so forty of them give well over thirty updates.
  EXPECT_GT(view.sheetUpdates, 30);
  EXPECT_EQ(view.sheetIcon, 163);
}

// ---------------------------------------------------------------------------
// The poll while the link is up

TEST_F(TrayControllerTest, LinkUpShowsSignalStateWithTheCardsSsid) {
  struct Case {
    std::optional<std::int32_t> rssi;
    int icon;
    const char* tooltip;
  };
  const Case cases[] = {
      {-50, 161, "Wireless LAN Card\nStatus : Good (50%s off %d%n)"},
      {-65, 156, "Wireless LAN Card\nstatus : Normal (50%s off %d%n)"},
      {-85, 159, "Wireless LAN Card\nStatus : Weak (50%s off %d%n)"},
      {std::nullopt, 161, "Wireless LAN Card\nStatus : Good (50%s off %d%n)"},  // unreadable: 0 dBm
  };
  // The percent signs follow the whole way from the card's answer to the tooltip, to show that no
  // step on it treats the SSID as a format.
  const auto ssid = EncodeSsid(SsidFromText("50%s off %d%n"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.icon);
    TrayRig t;
    t.card.Answer(OID_802_11_SSID, {ssid.begin(), ssid.end()});
    t.card.AnswerU32(OID_GEN_MEDIA_CONNECT_STATUS, 0);
    // For the case without a value the query is left unanswered instead of being answered with
    // zero.
    if (c.rssi) t.card.AnswerU32(OID_802_11_RSSI, static_cast<std::uint32_t>(*c.rssi));
    t.Start();
    t.Polls(1);
    EXPECT_EQ(t.view.LastIcon(), c.icon);
    EXPECT_EQ(t.view.tooltip, c.tooltip);
    // The tick count that times scans and re-activations does not grow while the link is up, so a
    // later loss of the link starts counting from zero.
    EXPECT_EQ(t.tray->TickCount(), 0);
    t.tray.reset();
  }
}

TEST_F(TrayControllerTest, UnansweredLinkCountsAsUpAndUnansweredSsidShowsEmpty) {
  TrayRig t;
  // The rig's constructor had set this answer; removing it makes the link query fail, which is
  // different from an answer of link down.
  t.card.answers.erase(OID_GEN_MEDIA_CONNECT_STATUS);
  t.card.AnswerU32(OID_802_11_RSSI, static_cast<std::uint32_t>(-85));
  t.Start();
  t.Polls(1);
  EXPECT_EQ(t.view.LastIcon(), 159);
  // The card has no answer for the SSID, so the tooltip keeps its parentheses with nothing between
  // them.
  EXPECT_EQ(t.view.tooltip, "Wireless LAN Card\nStatus : Weak ()");
  EXPECT_EQ(t.tray->TickCount(), 0);
}

// What each tick asks the card: the link, the signal while the link is up,
// and the SSID. The tick on which the link drops was asked the signal with
// the link (its answer goes unused); the ticks after are not, until the link
// is back, when the signal follows in the same tick.
TEST_F(TrayControllerTest, EachTickAsksTheLinkTheSignalWhileUpAndTheSsid) {
  const auto ssid = EncodeSsid(SsidFromText("home"));
  card.Answer(OID_802_11_SSID, {ssid.begin(), ssid.end()});
  LinkUp(-50);
  Start();
  Polls(2);  // past the start-up scan's fetch, which polls as well
  // Runs a single poll and returns what it asked, in order. A tick asks for other things too, so
  // the list is reduced to the three OIDs of interest; copying keeps their sequence.
  const auto tick = [this] {
    card.queries.clear();
    Polls(1);
    std::vector<std::uint32_t> asked;
    std::copy_if(card.queries.begin(), card.queries.end(), std::back_inserter(asked), [](std::uint32_t oid) {
      return oid == OID_GEN_MEDIA_CONNECT_STATUS || oid == OID_802_11_RSSI || oid == OID_802_11_SSID;
    });
    return asked;
  };
  const std::vector<std::uint32_t> linkUp{OID_GEN_MEDIA_CONNECT_STATUS, OID_802_11_RSSI, OID_802_11_SSID};
  const std::vector<std::uint32_t> linkDown{OID_GEN_MEDIA_CONNECT_STATUS, OID_802_11_SSID};
  // The signal comes last here: the tick began without asking for it and learns from the link
  // answer that it is needed, by which time the SSID has been asked.
  const std::vector<std::uint32_t> linkBack{OID_GEN_MEDIA_CONNECT_STATUS, OID_802_11_SSID, OID_802_11_RSSI};

  EXPECT_EQ(tick(), linkUp);
  EXPECT_EQ(view.LastIcon(), 161);
  EXPECT_EQ(view.tooltip, "Wireless LAN Card\nStatus : Good (home)");
  card.AnswerU32(OID_GEN_MEDIA_CONNECT_STATUS, 1);
  EXPECT_EQ(tick(), linkUp);
  EXPECT_EQ(view.LastIcon(), 163);
  EXPECT_EQ(tick(), linkDown);
  EXPECT_EQ(tick(), linkDown);
  EXPECT_EQ(view.LastIcon(), 163);
  card.AnswerU32(OID_GEN_MEDIA_CONNECT_STATUS, 0);
  card.AnswerU32(OID_802_11_RSSI, static_cast<std::uint32_t>(-85));
  EXPECT_EQ(tick(), linkBack);
  EXPECT_EQ(view.LastIcon(), 159);
  EXPECT_EQ(view.tooltip, "Wireless LAN Card\nStatus : Weak (home)");
  EXPECT_EQ(tick(), linkUp);
}

// The tray is handed a look only when it differs from the one it shows: a
// new state or a new SSID. A look the tray refused is handed over again.
TEST_F(TrayControllerTest, TheTrayIsGivenTheLookOnlyWhenItChanges) {
  const auto home = EncodeSsid(SsidFromText("home"));
  const auto office = EncodeSsid(SsidFromText("office"));
  card.Answer(OID_802_11_SSID, {home.begin(), home.end()});
  LinkUp(-50);
  Start();
  Polls(2);
  view.icons.clear();
  // Nothing has changed since the list was cleared, so three polls hand over nothing.
  Polls(3);
  EXPECT_TRUE(view.icons.empty());

  struct Step {
    const char* name;
    std::function<void()> change;
    int icon;
    const char* tooltip;
  };
  // The steps build on one another: the signal stays weak while the SSID changes, and the link
  // then drops from that state. The second step keeps icon 159, so it shows that a new tooltip
  // alone is enough for a new look.
  const Step steps[] = {
      {"weaker signal", [this] { card.AnswerU32(OID_802_11_RSSI, static_cast<std::uint32_t>(-85)); }, 159,
       "Wireless LAN Card\nStatus : Weak (home)"},
      {"another SSID",
       [this, &office] {
         card.Answer(OID_802_11_SSID, {office.begin(), office.end()});
       },
       159, "Wireless LAN Card\nStatus : Weak (office)"},
      {"link down", [this] { card.AnswerU32(OID_GEN_MEDIA_CONNECT_STATUS, 1); }, 163,
       "Wireless LAN Card\nDisconnected"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    view.icons.clear();
    Polls(3);
    // One entry after three polls: the change is handed over once, and the two polls that follow
    // stay quiet.
    EXPECT_EQ(view.icons, std::vector<int>{step.icon});
    EXPECT_EQ(view.tooltip, step.tooltip);
  }
}

// The notifications as the user gets them from the tray: the link coming
// up and going down, and a refused password once, not again for the re-sends
// of the same configuration; again after a new activation.
TEST_F(TrayControllerTest, NotificationsTellTheLinkAndARefusedPasswordOnce) {
  using dot1x::AuthenticationVerdict;
  const auto ssid = EncodeSsid(SsidFromText("home"));
  card.Answer(OID_802_11_SSID, {ssid.begin(), ssid.end()});
  Start();
  Polls(2);
  EXPECT_TRUE(view.notifications.empty()) << "the first polls only learn where the link stands";

  LinkUp(-50);
  // A separate poll for each change, since a link that rose and fell between two polls would not
  // be seen.
  Polls(1);
  card.AnswerU32(OID_GEN_MEDIA_CONNECT_STATUS, 1);
  Polls(1);
  const auto texts = [this] {
    std::vector<std::string> seen;
    for (const Notification& n : view.notifications) seen.push_back(n.title + ": " + n.text);
    return seen;
  };
  EXPECT_EQ(texts(), (std::vector<std::string>{"Connected: You are now connected to home.",
                                               "Disconnected: The connection to home was lost."}));

  // The network refuses the password; the re-sends every five polls are
  // refused too, and stay quiet.
  const auto refusedPoll = [this](int polls) {
    // The polls are run one at a time because both values are set afresh before each one, so that
    // the refusal is there whatever the poll before it did to them.
    for (int i = 0; i < polls; ++i) {
      state.supplicantInUse = true;
      supplicant.pollAnswer.verdict = AuthenticationVerdict::kPasswordRejected;
      Polls(1);
    }
  };
  view.notifications.clear();
  // Twelve polls in a row take in at least two of the five-poll re-sends, so the single
  // notification shows that these stay silent.
  refusedPoll(12);
  ASSERT_EQ(view.notifications.size(), 1u);
  EXPECT_EQ(view.notifications[0].title, "Authentication failed");
  EXPECT_EQ(view.notifications[0].text,
            "Could not connect to home.\nThe network rejected the password. Check what you entered and connect again.");
  EXPECT_EQ(view.notifications[0].icon, NotificationIcon::kWarning);

  // A new activation allows one more notification, so the next refusal brings the total from 1 to
  // 2 although the configuration is the same.
  activation.ApplyAdapterConfiguration(false);  // the user activates again
  refusedPoll(1);
  EXPECT_EQ(view.notifications.size(), 2u) << "a new activation hears its own refusal";
}

// Nothing is told with the user's switch off, nor of what another program's
// activation does; the rule still follows the link meanwhile.
TEST_F(TrayControllerTest, NoNotificationsWhenSwitchedOffOrForAnotherProgramsActivation) {
  struct Case {
    const char* name;
    std::function<void(TrayRig&)> arrange;
  };
  const Case cases[] = {
      {"switched off", [](TrayRig& t) { ASSERT_TRUE(SetNotificationsEnabled(*t.registry, false)); }},
      {"another program's activation",
       [](TrayRig& t) {
         t.registry->SetText(RegRoot::LocalMachine, kAdapterKey, CommandQueue::kActivationTokenValue, "cli-1");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrayRig t;
    t.Start();
    t.Polls(2);
    // Arranged after the first polls, when the tray's own activation is out and the starting state
    // of the link is known. Only what happens from here on is under test.
    c.arrange(t);
    t.LinkUp(-50);
    t.Polls(1);
    t.card.AnswerU32(OID_GEN_MEDIA_CONNECT_STATUS, 1);
    // The link goes down and a password is refused in the same poll, so both kinds of notification
    // would have their occasion.
    t.state.supplicantInUse = true;
    t.supplicant.pollAnswer.verdict = dot1x::AuthenticationVerdict::kPasswordRejected;
    t.Polls(1);
    // Reading front() of an empty list would be undefined, but the text after an expectation is
    // evaluated only if the expectation fails, and then the list has an entry.
    EXPECT_TRUE(t.view.notifications.empty()) << t.view.notifications.front().text;
    t.tray.reset();
  }
}

// The tray menu's switch turns the notifications over, and the poll follows
// it at once.
TEST_F(TrayControllerTest, TheMenuSwitchTurnsNotificationsOffAndOnAgain) {
  Start();
  Polls(1);
  ASSERT_TRUE(tray->NotificationsShown()) << "on by default";
  tray->OnMenuCommand(resources::kCommandShowNotifications);
  EXPECT_FALSE(tray->NotificationsShown());
  // The menu command stores the switch at once, under the current user and not under the machine,
  // where the adapter's configuration is kept.
  EXPECT_EQ(registry->GetDword(RegRoot::CurrentUser, kUserSettingsKey, kShowNotificationsValue), 0u);
  LinkUp(-50);
  Polls(1);
  EXPECT_TRUE(view.notifications.empty());

  tray->OnMenuCommand(resources::kCommandShowNotifications);
  EXPECT_TRUE(tray->NotificationsShown());
  // The link came up while the switch was off. That the loss is told now shows that the poll kept
  // following the link in silence; otherwise it would still have taken the link for down.
  card.AnswerU32(OID_GEN_MEDIA_CONNECT_STATUS, 1);
  Polls(1);
  ASSERT_EQ(view.notifications.size(), 1u);
  EXPECT_EQ(view.notifications[0].title, "Disconnected");
}

TEST_F(TrayControllerTest, WepErrorCheckFlagsUnansweredTrafficAndStandsDownWhenFramesReturn) {
  LinkUp(-50);
  Start();
  Polls(2);  // the start-up activation has gone out (and disarmed the check)
  // The counts are in place before the check is armed, so that it has 100 and 50 to start from.
  SetCounters(100, 50);
  wepCheck.Arm();  // as an open WEP activation does
  Polls(1);
  // An armed check changes nothing on display until it has found an error.
  EXPECT_EQ(view.LastIcon(), 161);

  SetCounters(120, 50);  // 20 fragments out, nothing in
  // A full check period passes: 120 - 100 = 20 fragments went out and 50 - 50 = 0 frames came in,
  // which sets the error. The icon then outranks the good signal.
  clock.Advance(WepErrorCheck::kPeriod);
  EXPECT_TRUE(state.wepError);
  Polls(1);
  EXPECT_EQ(view.LastIcon(), 204);
  EXPECT_EQ(view.tooltip, "Wireless LAN Card\nStatus : WEP Error");

  SetCounters(130, 51);  // frames come back
  // This time 51 - 50 = 1 frame came in. One is enough to clear the error and to end the check.
  clock.Advance(WepErrorCheck::kPeriod);
  EXPECT_FALSE(state.wepError);
  EXPECT_FALSE(wepCheck.IsActive());
  Polls(1);
  EXPECT_EQ(view.LastIcon(), 161);
}

TEST_F(TrayControllerTest, AnotherProgramsWepActivationIsWatchedAsOurOwn) {
  LinkUp(-50);
  Start();
  Polls(2);  // the start-up activation has gone out (and disarmed the check)
  EXPECT_FALSE(wepCheck.IsActive());
  // tessalyctl joins an open WEP network: its flag, then its token.
  const auto otherProgram = [this](bool wep, const char* token) {
    registry->SetDword(RegRoot::LocalMachine, kAdapterKey, CommandQueue::kActivationWepCheckValue, wep ? 1 : 0);
    registry->SetText(RegRoot::LocalMachine, kAdapterKey, CommandQueue::kActivationTokenValue, token);
  };
  EXPECT_EQ(registry->GetDword(RegRoot::LocalMachine, kAdapterKey, CommandQueue::kActivationWepCheckValue), 0u)
      << "our own activation says whether it arms the check";
  otherProgram(true, "cli-1");
  // The totals are set before the poll, since that poll sees the new token and arms the check,
  // which needs a starting point.
  SetCounters(100, 50);
  Polls(1);
  EXPECT_TRUE(wepCheck.IsActive());
  SetCounters(120, 50);  // nothing comes back
  clock.Advance(WepErrorCheck::kPeriod);
  Polls(1);
  EXPECT_EQ(view.LastIcon(), 204);

  // Followed once: the same activation does not re-arm the check.
  wepCheck.Disarm();
  // The token is still cli-1, which the tray has already followed, so its flag is not looked at as
  // a new activation and the check stays off.
  Polls(1);
  EXPECT_FALSE(wepCheck.IsActive());
  // The next one, to a WPA-PSK network, is not a WEP configuration.
  wepCheck.Arm();
  // A new token with the flag at 0 works the other way: it ends a check that is running.
  otherProgram(false, "cli-2");
  Polls(1);
  EXPECT_FALSE(wepCheck.IsActive());
  EXPECT_FALSE(state.wepError);
}

TEST_F(TrayControllerTest, LinkDownClearsWepErrorAndRebaselinesAnActiveCheck) {
  Start();
  SetCounters(500, 9);
  wepCheck.Arm();
  state.wepError = true;
  // The check was armed at 500. The higher total before the poll makes it visible which of the two
  // moments the saved count comes from.
  SetCounters(700, 9);
  Polls(1);
  EXPECT_FALSE(state.wepError);
  EXPECT_TRUE(wepCheck.TimerRunning());
  // The poll took 700 as the new starting point. Without that, the 200 fragments counted so far
  // would weigh as unanswered traffic once the link is back.
  EXPECT_EQ(wepCheck.SavedTransmittedFragments(), 700u);
  EXPECT_EQ(view.LastIcon(), 163);
}

// ---------------------------------------------------------------------------
// Card removal and reinsertion

TEST_F(TrayControllerTest, RemovalClosesTheSheetAndReinsertionStartsTheCardWithoutIt) {
  Start(/*openSheet=*/true);
  // Start-up made calls of its own; clearing them leaves just those made by the removal.
  supplicant.calls.clear();
  ASSERT_TRUE(view.sheetOpen);

  card.present = false;
  finder.cardThere = false;
  // Set by hand, so that its return to false can be put down to the removal.
  state.isUsbCard = true;
  Polls(1);
  EXPECT_FALSE(view.sheetOpen);
  EXPECT_EQ(view.LastIcon(), 179);
  EXPECT_FALSE(state.isUsbCard);
  EXPECT_FALSE(tray->CardPresent());
  // The poll has to go on without a card, because it is what finds the card when it returns.
  EXPECT_TRUE(tray->PollTimerRunning());
  // Removal gives up the adapter and keeps the global context, unlike Destroy, which releases
  // both.
  EXPECT_EQ(supplicant.calls, std::vector<std::string>{"release-adapter"});
  EXPECT_TRUE(channel.DevicePath().empty());

  const std::size_t scansBefore = card.CountSets(OID_802_11_BSSID_LIST_SCAN);
  card.present = true;
  finder.cardThere = true;
  view.icons.clear();
  Polls(1);
  EXPECT_TRUE(tray->CardPresent());
  ASSERT_FALSE(view.icons.empty());
  EXPECT_EQ(view.icons.front(), 163);
  EXPECT_EQ(card.CountSets(OID_802_11_BSSID_LIST_SCAN), scansBefore + 1);  // StartCard ran
  // The wish to open the sheet holds for start-up alone; a returning card does not open it again.
  EXPECT_EQ(view.sheetsCreated, 1);
  EXPECT_FALSE(view.sheetOpen);
}

TEST_F(TrayControllerTest, ScanResultDueWhileBusyIsFetchedByTheNextPoll) {
  Start();  // a scan is pending, its result due at 2100 ms
  ASSERT_TRUE(state.scanPending);
  // The card vanishes and discovery shows the card choice across 2100 ms.
  card.present = false;
  finder.cardThere = false;
  // The hook runs inside the finder's search, that is, in the middle of a poll. Advancing the
  // clock there lets the fetch timer fire while the controller is busy.
  finder.duringChoice = [this] {
    finder.duringChoice = nullptr;
    clock.Advance(200ms);
  };
  Polls(1);
  EXPECT_TRUE(state.scanPending);  // timer 2 came while busy

  card.present = true;
  finder.cardThere = true;
  // The fetch that was missed is not lost: scanPending stayed set, and a later poll collects the
  // result, which in turn lets the waiting activation go.
  Polls(3);
  EXPECT_FALSE(state.scanPending);
  EXPECT_GE(card.CountSets(OID_802_11_SSID), 1u);  // the activation got through
}

// ---------------------------------------------------------------------------
// Tray commands and busy

TEST_F(TrayControllerTest, DoubleClickAndLaunchOpenOrRaiseTheSheet) {
  Start();
  tray->OnTrayCallback(TrayMouseEvent::kLeftDoubleClick);
  EXPECT_EQ(view.sheetsCreated, 1);
  tray->OnMenuCommand(resources::kCommandLaunch);
  EXPECT_EQ(view.sheetsCreated, 1);
  // Two requests, one sheet and two raises: the first request created the sheet and raised it, the
  // second just raised it.
  EXPECT_EQ(view.raises, 2);
  view.sheetOpen = false;  // the user closed it
  tray->OnMenuCommand(resources::kCommandLaunch);
  EXPECT_EQ(view.sheetsCreated, 2);
}

TEST_F(TrayControllerTest, SheetRequestWithoutCardShowsNotReadyWhileBusy) {
  finder.cardThere = false;
  Start();
  bool busyDuringMessage = false;
  // Runs while the message is on display. The clock goes on, as it would behind a modal box, and
  // the number of searches shows whether a poll did any work.
  view.duringMessage = [this, &busyDuringMessage] {
    busyDuringMessage = tray->Busy();
    const std::size_t discoveries = finder.calls;
    clock.Advance(kPollPeriod * 2);  // the poll stays out
    EXPECT_EQ(finder.calls, discoveries);
  };
  tray->OpenMainSheet();
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].text, "NIC or driver not ready");
  EXPECT_EQ(view.messages[0].icon, MessageIcon::kError);
  EXPECT_TRUE(busyDuringMessage);
  // Busy has to end with the message, or the polls would stay out for good.
  EXPECT_FALSE(tray->Busy());
  EXPECT_EQ(view.sheetsCreated, 0);
}

TEST_F(TrayControllerTest, ExitAndTrayClicksDoNothingDuringCardChoice) {
  // Called from within Initialise, at a time when Start has already assigned the controller, so
  // the pointer is valid here.
  finder.duringChoice = [this] {
    tray->OnMenuCommand(resources::kCommandExit);
    tray->OnTrayCallback(TrayMouseEvent::kRightButtonDown);
  };
  Start();
  EXPECT_FALSE(view.ended);
  EXPECT_TRUE(view.menus.empty());

  // The same command works once the card choice is over, so it was ignored for being early and not
  // for some other reason.
  tray->OnMenuCommand(resources::kCommandExit);
  EXPECT_TRUE(view.ended);
  EXPECT_EQ(view.removals, 1);
  EXPECT_FALSE(tray->TrayIconAdded());
  EXPECT_FALSE(tray->PollTimerRunning());
}

TEST_F(TrayControllerTest, RightClickMenuFollowsTheAccessPointPrograms) {
  Start();
  tray->OnTrayCallback(TrayMouseEvent::kRightButtonDown);
  // The temporary stream is closed at the end of the statement, so the file is there before the
  // next click.
  std::ofstream(root / kApProgramName) << "x";
  tray->OnTrayCallback(TrayMouseEvent::kRightButtonDown);
  std::ofstream(root / kModeSwapProgramName) << "x";
  tray->OnTrayCallback(TrayMouseEvent::kRightButtonDown);
  state.isAdministrator = false;
  tray->OnTrayCallback(TrayMouseEvent::kRightButtonDown);
  // The access point program alone changes nothing: 223 stays until the mode swap program exists
  // as well, and then 232 appears. The last click reads the rights from state, so clearing the
  // flag there leads to the plain menu 231.
  EXPECT_EQ(view.menus, (std::vector<int>{223, 223, 232, 231}));
}

TEST_F(TrayControllerTest, SwitchToApModeExitsThenStartsTheModeSwap) {
  registry->CreateKey(RegRoot::LocalMachine, kZeroConfigServiceKey);
  registry->SetDword(RegRoot::LocalMachine, kZeroConfigServiceKey, kZeroConfigStateValue, 4);
  // With an entry for this card the service runs but leaves the card alone, unlike in
  // ServiceManagesCard, which writes no entry.
  registry->CreateKey(RegRoot::LocalMachine, ZeroConfigInterfaceKey(kInstanceId));
  Start(/*openSheet=*/true);
  tray->OnMenuCommand(resources::kCommandSwitchToAp);
  // The switch has to stop the service, end the utility and hand over to the other program; this
  // and the following lines check each part.
  EXPECT_EQ(service.QueryState(), ServiceState::kStopped);
  EXPECT_TRUE(view.ended);
  EXPECT_FALSE(view.sheetOpen);
  EXPECT_EQ(starter.program, root.path() / kModeSwapProgramName);
  EXPECT_EQ(starter.arguments.back(), "PCI");
}

TEST_F(TrayControllerTest, DestroyReleasesContextsQueueRetriesAndTimers) {
  Start();
  // A refused set is what leaves a retry waiting in the channel. Refusing is turned off again at
  // once, so that a retry surviving Destroy would reach the card and be counted below.
  observed.refuseSets = true;
  channel.SetU32(OID_CARD_RADIO, 1);
  observed.refuseSets = false;
  ASSERT_FALSE(channel.PendingRetries().empty());
  // The start-up activation is still waiting behind its scan, so Destroy has something in the
  // queue to discard.
  ASSERT_GT(queue.Waiting().size(), 0u);
  supplicant.calls.clear();
  tray->Destroy();
  EXPECT_EQ(supplicant.calls, (std::vector<std::string>{"release-adapter", "release-global"}));
  EXPECT_EQ(queue.Waiting().size(), 0u);
  EXPECT_TRUE(channel.PendingRetries().empty());
  EXPECT_TRUE(state.bssListBuffer.empty());
  EXPECT_FALSE(tray->PollTimerRunning());
  const std::size_t setsBefore = card.sets.size();
  Polls(10);  // nothing calls back into the controller
  EXPECT_EQ(card.sets.size(), setsBefore);
}

// ---------------------------------------------------------------------------
// Commands posted to the main window

TEST(PostedCommands, CloseMenuOrIgnore) {
  struct Case {
    std::uint32_t command;
    PostedAction action;
  };
  // The commands are given as numbers, so the test fails if a constant changes. 32775 lies between
  // two menu commands and is still ignored, so the menu commands are matched one by one and not as
  // a range.
  const Case cases[] = {
      {2022, PostedAction::kClose},        {18, PostedAction::kClose},          {32774, PostedAction::kMenuCommand},
      {32776, PostedAction::kMenuCommand}, {32781, PostedAction::kMenuCommand}, {0, PostedAction::kIgnore},
      {3025, PostedAction::kIgnore},       {32775, PostedAction::kIgnore},      {0xFFFFFFFF, PostedAction::kIgnore},
      {2023, PostedAction::kShowSheet},
  };
  for (const Case& c : cases) EXPECT_EQ(ActionOfPostedCommand(c.command), c.action) << c.command;
}

TEST_F(TrayControllerTest, InstallerCloseEndsTheUtilityOnceAndIgnoresWhatFollows) {
  Start(/*openSheet=*/true);
  PostedCommandHandler posted(*tray, clock);
  ASSERT_TRUE(view.sheetOpen);
  posted.OnPostedCommand(kInstallerCloseCommand);
  EXPECT_TRUE(view.ended);
  EXPECT_FALSE(view.sheetOpen);
  EXPECT_FALSE(tray->TrayIconAdded());
  EXPECT_FALSE(tray->PollTimerRunning());
  posted.OnPostedCommand(kQuitCommand);
  posted.OnPostedCommand(resources::kCommandLaunch);
  // The quit command arrives after the end, so the icon is not removed a second time, and the
  // launch command opens no new sheet.
  EXPECT_EQ(view.removals, 1);
  EXPECT_EQ(view.sheetsCreated, 1);
}

TEST_F(TrayControllerTest, PostedMenuCommandActsAsTheMenu) {
  Start();
  PostedCommandHandler posted(*tray, clock);
  posted.OnPostedCommand(resources::kCommandLaunch);
  EXPECT_EQ(view.sheetsCreated, 1);
  // An unknown number is ignored and does not pass as a request to close.
  posted.OnPostedCommand(7);
  EXPECT_FALSE(view.ended);
  posted.OnPostedCommand(resources::kCommandExit);
  EXPECT_TRUE(view.ended);
}

TEST_F(TrayControllerTest, PostedShowSheetOpensOrRaisesTheSheetOrSaysTheCardIsMissing) {
  Start();
  PostedCommandHandler posted(*tray, clock);
  posted.OnPostedCommand(kShowSheetCommand);
  EXPECT_EQ(view.sheetsCreated, 1);
  posted.OnPostedCommand(kShowSheetCommand);
  EXPECT_EQ(view.sheetsCreated, 1) << "raised, not created again";

  finder.cardThere = false;
  card.present = false;
  // The poll has to notice the loss first; the request then takes the path without a card and
  // shows a message instead of raising the sheet.
  Polls(1);  // the card is gone
  posted.OnPostedCommand(kShowSheetCommand);
  ASSERT_FALSE(view.messages.empty());
  EXPECT_EQ(view.messages.back().text,
            resources::LoadString(resources::str::kCardNotReady, resources::Language::English));
}

TEST_F(TrayControllerTest, CloseDuringAModalStepWaitsForItsEnd) {
  // Without a card, OpenMainSheet shows its message, and this is the modal step during which the
  // close arrives.
  finder.cardThere = false;
  Start();
  PostedCommandHandler posted(*tray, clock);
  view.duringMessage = [&] {
    posted.OnPostedCommand(kQuitCommand);
    // Four retry periods go by, and at each the controller is still busy, so the close stays
    // pending and is not dropped.
    clock.Advance(kCloseRetryPeriod * 4);  // the message stays open
    EXPECT_FALSE(view.ended);
    EXPECT_TRUE(posted.ClosePending());
  };
  tray->OpenMainSheet();
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_FALSE(view.ended);
  // The return of the message does not end the utility by itself; the next retry does, one period
  // later at most. The single removal shows that the retries led to one exit.
  clock.Advance(kCloseRetryPeriod);
  EXPECT_TRUE(view.ended);
  EXPECT_FALSE(posted.ClosePending());
  EXPECT_EQ(view.removals, 1);
}

}  // namespace
}  // namespace tessaly::shell
