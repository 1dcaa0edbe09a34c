// The hidden tray window: the icon without a tray host, menus built from the
// menu table, the main sheet's life and message boxes through the prompts.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <optional>
#include <utility>

#include "driver/oid_channel.h"
#include "platform/data_protection.h"
#include "platform/manual_clock.h"
#include "platform/registry.h"
#include "profiles/configuration_activation.h"
#include "shell/command_queue.h"
#include "shell/tray_controller.h"
#include "shell/ui/tray_dlg.h"
#include "shell/wep_error_check.h"
#include "status/status_fakes.h"
#include "support/fake_authentication.h"
#include "support/test_root.h"
#include "ui/ui_fakes.h"

namespace tessaly::ui {
namespace {

// Exercises the tray window with a tray host that reports itself unavailable, so icon calls fail
// and the window has to manage without an icon. The fixture supplies the services a main sheet
// needs and counts the sheets made; prompts are recorded instead of shown. Tests of the window
// alone use just the fixture, while the others put a controller from ControllerRig behind it. The
// rig has its own card, channel and clock, separate from those the sheets get. Tray activations
// are emitted by hand and deferred work is flushed explicitly, since no event loop runs.
class FixedTrayHost final : public TrayHost {
 public:
  explicit FixedTrayHost(bool available) : available_(available) {}
  bool Available() const override { return available_; }

 private:
  bool available_;
};

class TrayDlgTest : public ::testing::Test {
 protected:
  // The returned factory captures the fixture and hands its members to each sheet, so a tray must
  // not outlive the fixture; the tests keep theirs as locals. The sheet gets empty page factories,
  // and the count tells a newly made sheet from a reused one.
  CTrayDlg::SheetFactory Factory() {
    return [this] {
      ++sheetsMade;
      return std::make_unique<CZvPropSheet>(SheetServices{
          channel, card, clock, interfaces, help, prompts, {}, resources::Language::English, PageFactories{}});
    };
  }

  status::testing::FakeCard fakeCard;
  platform::ManualClock clock;
  // Built from fakeCard and clock, so it has to stay declared after both.
  driver::OidChannel channel{fakeCard, clock};
  driver::CardState card;
  testing::NoInterfaces interfaces;
  testing::RecordingHelpViewer help;
  testing::RecordingPrompts prompts;
  FixedTrayHost noHost{false};
  int sheetsMade = 0;
};

TEST_F(TrayDlgTest, WithoutATrayHostTheIconIsRefusedAndNoted) {
  CTrayDlg tray(Factory(), prompts, noHost, resources::Language::English);
  EXPECT_FALSE(tray.AddTrayIcon(163, "Wireless LAN Card\nDisconnected"));
  EXPECT_TRUE(tray.NoTrayHost());
  EXPECT_FALSE(tray.ModifyTrayIcon(161, "x"));
  EXPECT_FALSE(tray.RemoveTrayIcon());
  EXPECT_TRUE(prompts.messages.empty()) << "nothing modal for a missing tray";
}

TEST_F(TrayDlgTest, MenusCarryTheirCommandsInOrder) {
  // The commands are the object names of the menu's actions, which hold the command ids as text.
  // No controller is set here, so menu 224 lists three entries; with one it also carries the
  // notifications switch.
  struct Case {
    int menu;
    QStringList commands;
  };
  const Case cases[] = {
      {228, {"32774", "32776"}},
      {224, {"32774", "32780", "32776"}},
      {232, {"32774", "32777", "32781", "32776"}},
  };
  CTrayDlg tray(Factory(), prompts, noHost, resources::Language::English);
  for (const Case& c : cases) {
    tray.ShowTrayMenu(c.menu);
    QStringList commands;
    for (QAction* action : tray.TrayMenu().actions()) commands << action->objectName();
    EXPECT_EQ(commands, c.commands) << "menu " << c.menu;
    tray.TrayMenu().hide();
  }
  tray.ShowTrayMenu(228);
  EXPECT_EQ(tray.TrayMenu().actions().back()->text(), "Exit");
  tray.TrayMenu().hide();
}

TEST_F(TrayDlgTest, SheetIsCreatedClosedByOkAndCreatedAnew) {
  CTrayDlg tray(Factory(), prompts, noHost, resources::Language::English);
  EXPECT_FALSE(tray.MainSheetWindowExists());
  tray.CreateMainSheet();
  ASSERT_TRUE(tray.MainSheetWindowExists());
  EXPECT_TRUE(tray.Sheet()->isVisible());

  // Controls are named by their id, and 1 is OK. The click ends the window but leaves the object,
  // so MainSheetWindowExists and Sheet give different answers until the next sheet is made.
  tray.Sheet()->findChild<QPushButton*>("1")->click();
  EXPECT_FALSE(tray.MainSheetWindowExists());
  EXPECT_NE(tray.Sheet(), nullptr) << "the object stays until the controller replaces it";

  tray.CreateMainSheet();
  EXPECT_TRUE(tray.MainSheetWindowExists());
  EXPECT_EQ(sheetsMade, 2);
  // CloseMainSheet drops the tray's pointer at once but leaves the deletion to a posted event. The
  // QPointer can therefore still be asked for visibility afterwards, and turns null by itself when
  // the object is destroyed.
  QPointer<CZvPropSheet> second = tray.Sheet();
  tray.CloseMainSheet();
  EXPECT_EQ(tray.Sheet(), nullptr);
  EXPECT_FALSE(second->isVisible());
  EXPECT_EQ(clock.ActiveCount(), 0u) << "no page timer outlives the sheet";
  // Deleted once control is back in the event loop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(second.isNull());
}

// A whole controller behind the window, for what the window does with it.
struct ControllerRig {
  // Every query answers no and every action does nothing, so the controller runs as on a machine
  // without a supplicant.
  class NoSupplicant final : public shell::SupplicantContexts {
   public:
    void OpenGlobal() override {}
    void ReleaseGlobal() override {}
    bool HasGlobalContext() const override { return false; }
    bool SelectAdapter() override { return false; }
    void ReleaseAdapter() override {}
    bool HasAdapterContext() const override { return false; }
    bool IsAvailable() const override { return false; }
    dot1x::PollOutcome PollSupplicant() override { return {}; }
  };
  // Reports each start as failed, so no process is launched from a test.
  class NoStarter final : public shell::ProcessStarter {
   public:
    std::optional<int> Start(const std::filesystem::path&, const std::vector<std::string>&) override {
      return std::nullopt;
    }
  };
  // With a card present it fills in the device path and adapter key path; otherwise it returns
  // false and leaves the state untouched. Tests that want a card set cardThere before calling
  // Make.
  class Finder final : public shell::CardFinder {
   public:
    bool DiscoverAdapter(driver::CardState& state, const std::function<void(bool)>&) override {
      if (!cardThere) return false;
      state.devicePath = "card0";
      state.adapterKeyPath = "System\\CurrentControlSet\\Control\\Class\\{4D36E972}\\0007";
      return true;
    }
    bool cardThere = false;
  };

  // The tray learns of its controller before Initialise runs, and opening the sheet at startup is
  // switched off first, so a sheet appears only when a test brings it about. Tests declare the rig
  // before the tray, so the tray is destroyed while its controller still exists.
  shell::TrayController& Make(CTrayDlg& tray) {
    controller = std::make_unique<shell::TrayController>(
        shell::TrayServices{tray, clock, channel, card, *registry, queue, wepCheck, activation, supplicant, service,
                            starter, finder, system, rights, root.path()});
    tray.SetController(controller.get());
    controller->SetOpenSheetAfterStartup(false);
    controller->Initialise();
    return *controller;
  }

  // Declaration order matters: the registry and the key file live under root, and later members
  // are built from earlier ones. The controller comes last and is therefore destroyed first,
  // before the services it was given.
  tessaly::testing::TestRoot root;
  std::unique_ptr<platform::Registry> registry = platform::OpenRegistry(root / "registry.db");
  platform::DataProtection protection{root / "protect.key"};
  status::testing::FakeCard fakeCard;
  platform::ManualClock clock;
  driver::OidChannel channel{fakeCard, clock};
  driver::CardState card;
  tessaly::testing::FakeAuthentication authentication;
  shell::WepErrorCheck wepCheck{channel, card, clock};
  shell::CommandQueue queue{channel, card, authentication, wepCheck, clock, *registry};
  profiles::ConfigurationActivation activation{*registry, protection, channel, card, queue, [] { return false; }};
  NoSupplicant supplicant;
  shell::RegistryZeroConfigService service{*registry};
  NoStarter starter;
  Finder finder;
  driver::LinuxSystemProbe system;
  driver::LinuxRightsProbe rights;
  std::unique_ptr<shell::TrayController> controller;
};

TEST_F(TrayDlgTest, WithoutATrayHostTheSheetOpensOrTheUtilityEnds) {
  {
    ControllerRig rig;
    rig.finder.cardThere = true;
    CTrayDlg tray(Factory(), prompts, noHost, resources::Language::English);
    rig.Make(tray);
    tray.AfterInitialise();
    EXPECT_TRUE(tray.MainSheetWindowExists());
    EXPECT_FALSE(tray.Ended());
    tray.CloseMainSheet();
  }
  // No card: no window to open, and nothing else to reach the utility by.
  ControllerRig rig;
  CTrayDlg tray(Factory(), prompts, noHost, resources::Language::English);
  rig.Make(tray);
  tray.AfterInitialise();
  EXPECT_FALSE(tray.MainSheetWindowExists());
  // The prompts are shared with the first half of the test, so exactly one message here also shows
  // that the run with a card raised none.
  EXPECT_EQ(prompts.messages, std::vector<std::string>{"NIC or driver not ready"});
  EXPECT_TRUE(tray.Ended());
  EXPECT_FALSE(rig.controller->PollTimerRunning());
}

// With a controller behind it, every menu carries the notifications'
// switch before Exit, checked as the user left it; choosing it turns it over.
TEST_F(TrayDlgTest, MenusCarryTheNotificationsSwitchBeforeExit) {
  ControllerRig rig;
  CTrayDlg tray(Factory(), prompts, noHost, resources::Language::English);
  rig.Make(tray);
  const auto menuAction = [&tray](const QString& name) -> QAction* {
    for (QAction* action : tray.TrayMenu().actions())
      if (action->objectName() == name) return action;
    return nullptr;
  };
  // Both starting states are tried, so the switch is seen going from on to off and from off to on.
  // The setting is written before the menu is shown, because the check mark is expected to match
  // it.
  for (bool on : {true, false}) {
    SCOPED_TRACE(on);
    ASSERT_TRUE(shell::SetNotificationsEnabled(*rig.registry, on));
    tray.ShowTrayMenu(224);
    QStringList commands;
    for (QAction* action : tray.TrayMenu().actions()) commands << action->objectName();
    EXPECT_EQ(commands, (QStringList{"32774", "32780", "32790", "", "32776"}));
    QAction* notifications = menuAction("32790");
    ASSERT_NE(notifications, nullptr);
    EXPECT_EQ(notifications->text(), "Show notifications");
    EXPECT_TRUE(notifications->isCheckable());
    EXPECT_EQ(notifications->isChecked(), on);
    notifications->trigger();
    tray.TrayMenu().hide();
    // Handles anything the choice has posted before the registry is read back.
    QCoreApplication::processEvents();
    EXPECT_EQ(shell::NotificationsEnabled(*rig.registry), !on);
  }
}

TEST(TrayMouseEvents, MessagesAndActivationsBecomeEvents) {
  const std::pair<int, std::optional<shell::TrayMouseEvent>> messages[] = {
      {kMouseLeftDoubleClick, shell::TrayMouseEvent::kLeftDoubleClick},
      {kMouseRightButtonDown, shell::TrayMouseEvent::kRightButtonDown},
      {513, std::nullopt},  // left button down
      {517, std::nullopt},  // right button up
      {0, std::nullopt},
  };
  for (const auto& [message, event] : messages) EXPECT_EQ(TrayMouseEventOfMessage(message), event) << message;

  // A plain click gives no event, and a context request gives none either, although the
  // right-button message in the table above does.
  const std::pair<QSystemTrayIcon::ActivationReason, std::optional<shell::TrayMouseEvent>> reasons[] = {
      {QSystemTrayIcon::DoubleClick, shell::TrayMouseEvent::kLeftDoubleClick},
      {QSystemTrayIcon::Trigger, std::nullopt},
      {QSystemTrayIcon::Context, std::nullopt},  // the menu's opening speaks for it
      {QSystemTrayIcon::MiddleClick, std::nullopt},
      {QSystemTrayIcon::Unknown, std::nullopt},
  };
  for (const auto& [reason, event] : reasons) EXPECT_EQ(TrayMouseEventOf(reason), event) << reason;
}

TEST_F(TrayDlgTest, DoubleClickOnTheIconOpensTheSheet) {
  ControllerRig rig;
  rig.finder.cardThere = true;
  CTrayDlg tray(Factory(), prompts, noHost, resources::Language::English);
  rig.Make(tray);
  ASSERT_FALSE(tray.MainSheetWindowExists());
  // The signal is emitted directly, as there is no tray host to deliver a click. The single click
  // comes first to show that only the double click opens the sheet.
  emit tray.TrayIcon().activated(QSystemTrayIcon::Trigger);
  EXPECT_FALSE(tray.MainSheetWindowExists());
  emit tray.TrayIcon().activated(QSystemTrayIcon::DoubleClick);
  EXPECT_TRUE(tray.MainSheetWindowExists());
  tray.CloseMainSheet();
}

TEST_F(TrayDlgTest, MessagesGoThroughThePromptService) {
  CTrayDlg tray(Factory(), prompts, noHost, resources::Language::English);
  // Neither a controller nor a sheet exists here, so the window must pass the text on by itself.
  tray.ShowMessage("NIC or driver not ready", shell::MessageIcon::kError);
  EXPECT_EQ(prompts.messages, std::vector<std::string>{"NIC or driver not ready"});
}

}  // namespace
}  // namespace tessaly::ui
