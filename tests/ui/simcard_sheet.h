#pragma once
// The utility's object graph in the test process against tessaly-simcard (a
// separate process) on the offscreen platform: the core brought up on the
// simulated card with the simulated supplicant, a sheet built from the
// test's page factories, dialogs answered by a script, and the window loop
// run with the tray's supplicant poll until a condition holds.
#include <gtest/gtest.h>

#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "driver/adapter_discovery.h"
#include "editor/ui/profile_page_widget.h"
#include "platform/qt/qt_timer_service.h"
#include "shell/core_services.h"
#include "shell/ui/zv_prop_sheet.h"
#include "support/sim_programs.h"
#include "support/test_root.h"
#include "ui/ui_fakes.h"

namespace tessaly::ui::testing {

class NoOneTimePassword final : public dot1x::OneTimePasswordPrompt {
 public:
  dot1x::OneTimePasswordAnswer Ask(std::string_view identity) override { return {std::string(identity), {}}; }
};

class NoHelp final : public HelpViewer {
 public:
  bool Open(const std::filesystem::path&) override { return false; }
};

class SimcardSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("TESSALY_SUPPLICANT", TESSALY_SUPPLICANT_SO, 1);
    tessaly::testing::SimCard started = tessaly::testing::StartSimCard();
    simcard_ = std::move(started.process);
    ASSERT_NE(simcard_, nullptr);
    ASSERT_FALSE(started.devicePath.empty()) << "the simulated card did not come up";

    std::string error;
    core_ = shell::CoreServices::Open({timers_, otp_, chooser_, {}}, error);
    ASSERT_NE(core_, nullptr) << error;
    driver::CardState& card = core_->card();
    ASSERT_TRUE(core_->bringup().BringUp(card)) << "no card";
    card.radioOn = true;
    card.isAdministrator = true;
    core_->supplicant().OpenGlobal();
    if (!core_->supplicant().SelectAdapter()) core_->supplicant().SelectAdapter();
    ASSERT_TRUE(core_->supplicant().IsAvailable());
  }

  void TearDown() override {
    sheet_.reset();
    core_.reset();
    ::unsetenv("TESSALY_SUPPLICANT");
  }

  void MakeSheet(PageFactories pages) {
    sheet_ = std::make_unique<CZvPropSheet>(SheetServices{core_->channel(), core_->card(), timers_, interfaces_, help_,
                                                          prompts_, "", language_, std::move(pages)});
    sheet_->show();
  }

  // The Profile page on the core; `securityPage` empty: the page's own
  // Authentication and Security page.
  std::unique_ptr<SheetPage> MakeProfilePage(SecurityPageFactory securityPage) {
    editor::ProfilePageServices services{core_->registry(),
                                         core_->protection(),
                                         core_->channel(),
                                         core_->card(),
                                         timers_,
                                         core_->activation(),
                                         [this] { return core_->supplicant().IsAvailable(); },
                                         language_,
                                         {}};
    return std::make_unique<ProfilePageWidget>(
        ProfilePageWiring{std::move(services), prompts_, runner_, std::move(securityPage)});
  }

  // Runs the window loop (timers, queue) until `done` or the limit.
  bool RunUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
    using namespace std::chrono_literals;
    const auto end = std::chrono::steady_clock::now() + limit;
    auto nextPoll = std::chrono::steady_clock::now() + 2s;
    while (std::chrono::steady_clock::now() < end) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      if (done()) return true;
      // The tray's poll drives the supplicant every 2 seconds.
      if (std::chrono::steady_clock::now() >= nextPoll) {
        core_->supplicant().PollSupplicant();
        nextPoll += 2s;
      }
      std::this_thread::sleep_for(20ms);
    }
    return done();
  }

  tessaly::testing::TestRoot root_;
  // The language of the sheet and its pages.
  resources::Language language_ = resources::Language::English;
  std::unique_ptr<tessaly::testing::Process> simcard_;
  platform::QtTimerService timers_;
  NoOneTimePassword otp_;
  driver::FirstCardChooser chooser_;
  std::unique_ptr<shell::CoreServices> core_;
  RecordingPrompts prompts_;
  NoInterfaces interfaces_;
  NoHelp help_;
  std::function<void(QDialog&)> script_;
  ScriptedRunner runner_{[this](QDialog& dialog) { script_(dialog); }};
  std::unique_ptr<CZvPropSheet> sheet_;
};

}  // namespace tessaly::ui::testing
