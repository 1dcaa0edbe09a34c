// The Advanced page's radio switch with the tray controller over the
// simulated card, on one hand-driven clock: the card's radio goes off and on
// and the tray icon follows the link it loses and regains.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "advanced/advance_page.h"
#include "card/card_registration.h"
#include "card/sim_card.h"
#include "card/time_source.h"
#include "driver/card_queries.h"
#include "driver/oid_catalog.h"
#include "platform/data_protection.h"
#include "platform/manual_clock.h"
#include "platform/registry.h"
#include "platform/socket_transport.h"
#include "profiles/configuration_activation.h"
#include "shell/command_queue.h"
#include "shell/tray_controller.h"
#include "shell/wep_error_check.h"
#include "shell/zero_config.h"
#include "simcard/card_harness.h"
#include "support/fake_authentication.h"
#include "support/sim_card_transport.h"
#include "support/test_root.h"
#include "support/tray_fakes.h"

namespace tessaly::advanced {
namespace {

using namespace std::chrono_literals;
using platform::RegRoot;

// The icon the tray shows without a link; the test compares against it both ways.
constexpr int kDisconnectedIcon = 163;

// The simulated world reads the same clock the utility's timers run on.
class ClockTime final : public sim::TimeSource {
 public:
  // Keeps a reference, so the clock has to outlive this object; the rig declares the clock first.
  explicit ClockTime(const platform::ManualClock& clock) : clock_(clock) {}
  std::chrono::milliseconds Now() const override { return clock_.Now(); }

 private:
  const platform::ManualClock& clock_;
};

// Stands in for the page's controls where only the radio switch matters. It drops what it is given
// and has no selection and no ticked box to report.
class NoPage final : public AdvancedPageView {
 public:
  void SetText(int, const std::string&) override {}
  // Numbers within their ranges, 250 for the limit and -70 for other texts, should the page read
  // its entries.
  std::string Text(int id) const override { return id == advanced_ids::kLimit ? "250" : "-70"; }
  void SetProgress(int, int) override {}
  void SetVisible(int, bool) override {}
  void SetEnabled(int, bool) override {}
  void SetChecked(int, bool) override {}
  bool IsChecked(int) const override { return false; }
  void SetItems(int, const std::vector<std::string>&) override {}
  void SetSelection(int, int) override {}
  int Selection(int) const override { return kNoSelection; }
  void ShowBitmap(int, int) override {}
  void ShowMessage(const std::string&) override {}
};

// Connects the page and the tray to one channel, card state, registry and queue, as in the running
// utility, with the simulated card underneath. A switch made on the page is therefore seen by the
// tray without any link between the two.
struct RadioRig {
  RadioRig() {
    std::string error;
    // An expectation rather than an assertion, because the asserting macros return from the
    // function and cannot be used in a constructor.
    EXPECT_TRUE(sim::InstallDriverKey(*registry, scenario, error)) << error;
    finder.adapterKey = sim::DriverKeyPath(scenario);
    // A stored network name for the activation to join; without it the tray would have no link to
    // lose.
    registry->SetText(RegRoot::LocalMachine, finder.adapterKey, "SSID", "Lobby");
  }

  // Polls until the tray shows an icon other than `icon`, at most `polls` times.
  int PollWhileIcon(int icon, int polls) {
    // Looks at the icon before each step, so the clock stands still when it already differs, and
    // stops moving as soon as it changes. If it never does, the caller gets the same icon back.
    for (int poll = 0; poll < polls && view.LastIcon() == icon; ++poll) clock.Advance(shell::kPollPeriod);
    return view.LastIcon();
  }

  testing::TestRoot root;
  std::unique_ptr<platform::Registry> registry = platform::OpenRegistry(root / "registry.db");
  platform::DataProtection protection{root / "protect.key"};
  // Declared ahead of the card, channel, queue and tray, which hold on to it. Members are built
  // from the top and destroyed from the bottom, so keep each one below those it refers to.
  platform::ManualClock clock;
  ClockTime time{clock};
  sim::Scenario scenario = sim::testing::DefaultScenario();
  sim::SimCard simCard{scenario, time};
  testing::SimCardTransport transport{simCard};
  driver::OidChannel channel{transport, clock};
  driver::CardState card;
  testing::FakeAuthentication authentication;
  shell::WepErrorCheck wepCheck{channel, card, clock};
  shell::CommandQueue queue{channel, card, authentication, wepCheck, clock, *registry};
  profiles::ConfigurationActivation activation{*registry, protection, channel, card, queue, [] { return false; }};
  testing::FakeSupplicant supplicant;
  shell::RegistryZeroConfigService service{*registry};
  testing::RecordingStarter starter;
  testing::FakeFinder finder;
  driver::LinuxSystemProbe system;
  testing::AdministratorRights rights;
  testing::RecordingView view;
  shell::TrayController tray{shell::TrayServices{view, clock, channel, card, *registry, queue, wepCheck, activation,
                                                 supplicant, service, starter, finder, system, rights, root.path()}};
  NoPage pageView;
  // The page's callbacks do real work here: the first applies the stored configuration, the second
  // queues a scan.
  CAdvancePage page{AdvancePageServices{pageView,
                                        {*registry, channel, card},
                                        resources::Language::English,
                                        [this] { activation.ApplyAdapterConfiguration(true); },
                                        [this] { queue.RequestScan(); }}};
};

TEST(RadioSwitchWithTheTray, TheCardsRadioGoesOffAndOnAndTheTrayFollows) {
  RadioRig rig;
  // The rig gives the adapter key to the finder and leaves the card state unfilled, so the tray
  // starts before the page opens on that state.
  rig.tray.Initialise();
  rig.page.OnInitPage();
  // Joining takes some polls, and 30 is the upper bound. The test stops here without a link,
  // because the rest is about losing it and getting it back.
  ASSERT_NE(rig.PollWhileIcon(kDisconnectedIcon, 30), kDisconnectedIcon) << "the card joined Lobby";

  rig.page.OnRadioSwitch();
  EXPECT_FALSE(rig.card.radioOn);
  // Asks the simulated card through the channel, while the line above reads only the utility's own
  // record.
  EXPECT_EQ(driver::CardQueries(rig.channel).RadioOn(), false) << "the card's own switch";
  // A single poll has to be enough for the tray to notice the lost link.
  rig.clock.Advance(shell::kPollPeriod);
  EXPECT_EQ(rig.view.LastIcon(), kDisconnectedIcon);
  EXPECT_EQ(rig.registry->GetText(RegRoot::LocalMachine, rig.finder.adapterKey, "Radio"), "1");

  // The same button again, now turning the radio on, which makes the page apply the stored
  // configuration.
  rig.page.OnRadioSwitch();
  EXPECT_EQ(driver::CardQueries(rig.channel).RadioOn(), true);
  // At once, not by the tray's own re-activation five polls later.
  EXPECT_NE(rig.PollWhileIcon(kDisconnectedIcon, 2), kDisconnectedIcon) << "the stored configuration joined again";
  EXPECT_EQ(rig.registry->GetText(RegRoot::LocalMachine, rig.finder.adapterKey, "Radio"), "0");
}

}  // namespace
}  // namespace tessaly::advanced
