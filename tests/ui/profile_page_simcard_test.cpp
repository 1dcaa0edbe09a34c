// The Profile page in the utility's own object graph against tessaly-simcard
// (a separate process) on the offscreen platform: a WPA2-PSK profile for
// OfficeWPA2 is added through the editor by filling its controls by id,
// activated from the page, and the card reports the connection; a second
// profile named like the first in other letter case is refused.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "driver/adapter_discovery.h"
#include "driver/card_queries.h"
#include "editor/ui/profile_page_widget.h"
#include "editor/ui/stored_security_page.h"
#include "platform/qt/qt_timer_service.h"
#include "shell/core_services.h"
#include "shell/ui/zv_prop_sheet.h"
#include "support/sim_programs.h"
#include "support/test_root.h"
#include "ui/ui_fakes.h"

namespace tessaly::ui {
namespace {

using namespace std::chrono_literals;
using testing::Control;

constexpr int kPskBox = 1109;

class NoOneTimePassword final : public dot1x::OneTimePasswordPrompt {
 public:
  dot1x::OneTimePasswordAnswer Ask(std::string_view identity) override { return {std::string(identity), {}}; }
};

// The security page of the sheet for this test: the pre-shared key box by
// its id over the stand-in page, which keeps the choice Add started with.
class KeyBoxSecurityPage final : public QWidget, public editor::SecurityPage {
 public:
  KeyBoxSecurityPage() : inner_(resources::Language::English, this) {
    key_ = new QLineEdit(this);
    key_->setObjectName(QString::number(kPskBox));
  }
  QWidget* Widget() override { return this; }
  void StartAdd(std::uint32_t auth, std::uint32_t type, int position) override {
    inner_.StartAdd(auth, type, position);
  }
  void LoadProfile(const profiles::StationProfile& p, bool ccx, bool cckm) override {
    inner_.LoadProfile(p, ccx, cckm);
  }
  void SetNetworkType(std::uint32_t type) override { inner_.SetNetworkType(type); }
  void StoreInto(profiles::StationProfile& profile) override {
    inner_.StoreInto(profile);
    profile.wpaPsk = key_->text().toStdString();
  }

 private:
  StoredSecurityPage inner_;
  QLineEdit* key_ = nullptr;
};

class NoHelp final : public HelpViewer {
 public:
  bool Open(const std::filesystem::path&) override { return false; }
};

class ProfilePageSimcardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("TESSALY_SUPPLICANT", TESSALY_SIM_SUPPLICANT_SO, 1);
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

    PageFactories pages;
    pages.profile = [this]() -> std::unique_ptr<SheetPage> {
      editor::ProfilePageServices services{core_->registry(),
                                           core_->protection(),
                                           core_->channel(),
                                           core_->card(),
                                           timers_,
                                           core_->activation(),
                                           [this] { return core_->supplicant().IsAvailable(); },
                                           resources::Language::English,
                                           {}};
      return std::make_unique<ProfilePageWidget>(ProfilePageWiring{
          std::move(services), prompts_, runner_, [] { return std::make_unique<KeyBoxSecurityPage>(); }});
    };
    sheet_ = std::make_unique<CZvPropSheet>(SheetServices{core_->channel(), core_->card(), timers_, interfaces_, help_,
                                                          prompts_, "", resources::Language::English, pages});
    sheet_->show();
  }

  void TearDown() override {
    sheet_.reset();
    core_.reset();
    ::unsetenv("TESSALY_SUPPLICANT");
  }

  ProfilePageWidget* Page() { return dynamic_cast<ProfilePageWidget*>(sheet_->PageAt(0)); }

  // Runs the window loop (timers, queue) until `done` or the limit.
  template <typename Done>
  bool RunUntil(Done done, std::chrono::seconds limit) {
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
  std::unique_ptr<tessaly::testing::Process> simcard_;
  platform::QtTimerService timers_;
  NoOneTimePassword otp_;
  driver::FirstCardChooser chooser_;
  std::unique_ptr<shell::CoreServices> core_;
  testing::RecordingPrompts prompts_;
  testing::NoInterfaces interfaces_;
  NoHelp help_;
  std::function<void(QDialog&)> script_;
  testing::ScriptedRunner runner_{[this](QDialog& dialog) { script_(dialog); }};
  std::unique_ptr<CZvPropSheet> sheet_;
};

TEST_F(ProfilePageSimcardTest, AddedProfileActivatesAndConnectsAndALetterCaseTwinIsRefused) {
  ProfilePageWidget* page = Page();
  ASSERT_NE(page, nullptr) << "the Profile page is the first page";
  EXPECT_EQ(sheet_->Tabs().tabText(0), "Profile");
  EXPECT_FALSE(Control<QPushButton>(*page, 1035)->isEnabled()) << "no profiles yet";

  // The user turns OfficeWPA2 into a profile as the site survey would, then
  // types the key; the editor keeps its default name.
  script_ = [](QDialog& dialog) {
    EXPECT_EQ(Control<QLineEdit>(dialog, 1061)->text(), "PROF1");
    EXPECT_EQ(Control<QComboBox>(dialog, 1062)->currentText(), "OfficeWPA2");
    Control<QLineEdit>(dialog, kPskBox)->setText("tessaly-office");
    Control<QPushButton>(dialog, 1)->click();
  };
  ASSERT_TRUE(page->Adder().AddProfile({"OfficeWPA2", 6, 7, 1, 1}));
  ASSERT_EQ(page->List().topLevelItemCount(), 1);
  EXPECT_EQ(page->List().topLevelItem(0)->text(3), "WPA2-PSK ");
  EXPECT_EQ(page->List().topLevelItem(0)->text(4), "AES");

  page->List().setCurrentItem(page->List().topLevelItem(0));
  Control<QPushButton>(*page, 1035)->click();
  driver::CardQueries queries(core_->channel());
  ASSERT_TRUE(RunUntil([&] { return queries.Connected().value_or(false) && queries.Ssid() == "OfficeWPA2"; }, 40s))
      << "the card did not connect to OfficeWPA2";
  ASSERT_TRUE(RunUntil([&] { return page->List().topLevelItem(0)->data(0, Qt::UserRole) == 0; }, 10s))
      << "the row shows the connected icon";
  EXPECT_EQ(core_->registry().GetText(platform::RegRoot::LocalMachine, core_->card().adapterKeyPath, "CurProfile"),
            "PROF1");

  // Add again, named like the first in small letters: refused, the sheet
  // stays open until the user cancels, and no row is added.
  int okResults = -1;
  script_ = [&](QDialog& dialog) {
    Control<QLineEdit>(dialog, 1061)->setText("prof1");
    Control<QComboBox>(dialog, 1062)->setEditText("Lobby");
    Control<QPushButton>(dialog, 1)->click();
    okResults = dialog.result();
    Control<QPushButton>(dialog, 2)->click();
  };
  Control<QPushButton>(*page, 1032)->click();
  EXPECT_EQ(okResults, -1) << "OK left the sheet open";
  EXPECT_EQ(prompts_.messages.back(), "Duplicate profile name");
  EXPECT_EQ(page->List().topLevelItemCount(), 1);
  profiles::StationProfile stored;
  ASSERT_TRUE(core_->Store().LoadProfile("PROF1", stored));
  EXPECT_EQ(stored.ssid, "OfficeWPA2");
}

}  // namespace
}  // namespace tessaly::ui
