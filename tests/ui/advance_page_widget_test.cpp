// The Advanced page window over a fake card: its controls by id, the user's
// clicks and choices reaching the page logic, messages through the prompt
// service, the radio picture, and the page in the main sheet.
#include "advanced/ui/advance_page_widget.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "driver/oid_catalog.h"
#include "driver/oid_channel.h"
#include "platform/manual_clock.h"
#include "platform/registry.h"
#include "shell/ui/zv_prop_sheet.h"
#include "support/fake_card_transport.h"
#include "support/test_root.h"
#include "ui/ui_fakes.h"

namespace tessaly::ui {
namespace {

namespace ids = advanced::advanced_ids;
using platform::RegRoot;
using testing::Control;

// The fixture creates this key and also hands it to the page through card.adapterKeyPath, so the
// tests read settings back from the place the page writes them.
constexpr const char* kAdapterKey = "System\\CurrentControlSet\\Control\\Class\\{4D36E972}\\0004";

class AdvancePageWidgetTest : public ::testing::Test {
 protected:
  // Runs after the member initializers, so the registry is already open. The card starts with its
  // radio on, which is why the first click in the radio test turns it off.
  AdvancePageWidgetTest() {
    registry->CreateKey(RegRoot::LocalMachine, kAdapterKey);
    card.adapterKeyPath = kAdapterKey;
    card.devicePath = "card0";
    card.regionSettable = true;
    card.radioOn = true;
    card.isAdministrator = true;
    channel.SetDevicePath("card0");
  }

  // The callbacks capture the fixture, so a page must not outlive it. The show() call matters:
  // isVisible() is false for every control of a window that is not shown, and the check that the
  // QoS box is hidden would then prove nothing.
  std::unique_ptr<AdvancePageWidget> MakePage(resources::Language language = resources::Language::English) {
    auto page = std::make_unique<AdvancePageWidget>(AdvancePageWidget::Services{
        {*registry, channel, card}, prompts, language, [this] { ++reapplies; }, [this] { ++scans; }});
    page->show();
    return page;
  }

  ::tessaly::testing::TestRoot root;
  // Declaration order matters: root comes first because its path is used here, and transport and
  // clock precede the channel built from them. Destruction runs in reverse, so the registry goes
  // before root.
  std::unique_ptr<platform::Registry> registry = platform::OpenRegistry(root / "registry.db");
  ::tessaly::testing::FakeCardTransport transport;
  platform::ManualClock clock;
  driver::OidChannel channel{transport, clock};
  driver::CardState card;
  testing::RecordingPrompts prompts;
  int reapplies = 0;
  int scans = 0;
};

TEST_F(AdvancePageWidgetTest, ControlsCarryTheirTexts) {
  auto page = MakePage();
  EXPECT_EQ(page->Caption(), "Advanced");
  EXPECT_EQ(Control<QLabel>(*page, ids::kWirelessModeLabel)->text(), "Wireless mode");
  EXPECT_EQ(Control<QCheckBox>(*page, ids::kFastRoaming)->text(), "Fast Roaming at");
  EXPECT_EQ(Control<QLabel>(*page, ids::kLimitUnit)->text(), "milliseconds (0-2000)");
  EXPECT_EQ(Control<QGroupBox>(*page, ids::kRegionGroup)->title(), "Select Your Country Region Code");
  EXPECT_EQ(Control<QComboBox>(*page, ids::kRegion)->count(), 8);
  EXPECT_EQ(Control<QComboBox>(*page, ids::kTxRate)->count(), 13);
  EXPECT_EQ(Control<QPushButton>(*page, ids::kApply)->text(), "Apply");
  EXPECT_FALSE(Control<QCheckBox>(*page, ids::kQos)->isVisible());
  EXPECT_FALSE(Control<QLineEdit>(*page, ids::kLimit)->isEnabled());
  // The bitmapId property tells which picture was chosen; the pixmap check after it shows that an
  // image was really loaded.
  EXPECT_EQ(Control<QLabel>(*page, ids::kRadioBitmap)->property("bitmapId").toInt(), advanced::kRadioOnBitmap);
  EXPECT_FALSE(Control<QLabel>(*page, ids::kRadioBitmap)->pixmap().isNull());

  auto chinese = MakePage(resources::Language::TraditionalChinese);
  EXPECT_EQ(chinese->Caption(), "進階");
  EXPECT_EQ(Control<QPushButton>(*chinese, ids::kApply)->text(), "套用");
}

TEST_F(AdvancePageWidgetTest, ClicksAndChoicesReachThePage) {
  auto page = MakePage();
  Control<QCheckBox>(*page, ids::kCcx)->click();
  EXPECT_TRUE(Control<QCheckBox>(*page, ids::kNonServingMeasurements)->isChecked());
  EXPECT_TRUE(Control<QLineEdit>(*page, ids::kLimit)->isEnabled());

  auto* mode = Control<QComboBox>(*page, ids::kWirelessMode);
  // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
  // emits it by hand once the index is in place.
  mode->setCurrentIndex(1);
  emit mode->activated(1);
  EXPECT_EQ(prompts.messages, (std::vector<std::string>{"Automatically set channel according to wireless mode."}));
  // The chosen mode cuts the rate list from the 13 entries of a fresh page to 5.
  EXPECT_EQ(Control<QComboBox>(*page, ids::kTxRate)->count(), 5);
  EXPECT_FALSE(Control<QComboBox>(*page, ids::kBgProtection)->isEnabled());

  // One above the upper limit, so Apply is refused as a whole: no set reaches the transport, and
  // the wireless mode picked earlier is not stored either.
  Control<QLineEdit>(*page, ids::kLimit)->setText("2001");
  Control<QPushButton>(*page, ids::kApply)->click();
  EXPECT_EQ(prompts.messages.back(), "Please enter an integer between 0 and 2000.");
  EXPECT_TRUE(transport.sets.empty());
  EXPECT_FALSE(registry->GetText(RegRoot::LocalMachine, kAdapterKey, "WirelessMode"));

  Control<QLineEdit>(*page, ids::kLimit)->setText("400");
  Control<QPushButton>(*page, ids::kApply)->click();
  EXPECT_EQ(registry->GetText(RegRoot::LocalMachine, kAdapterKey, "WirelessMode"), "1");
  // The limit sits in the upper 16 bits: 400 is 0x0190, which stands before the low word 0x461F.
  EXPECT_EQ(registry->GetDword(RegRoot::LocalMachine, kAdapterKey, "CCX2Control"), 0x0190461Fu);
}

TEST_F(AdvancePageWidgetTest, RadioSwitchChangesButtonAndPicture) {
  auto page = MakePage();
  auto* button = Control<QPushButton>(*page, ids::kRadioSwitch);
  button->click();
  EXPECT_EQ(button->text(), "Turn on RF");
  EXPECT_EQ(Control<QLabel>(*page, ids::kRadioBitmap)->property("bitmapId").toInt(), advanced::kRadioOffBitmap);
  EXPECT_EQ(registry->GetText(RegRoot::LocalMachine, kAdapterKey, "Radio"), "1");
  button->click();
  // The trailing space is part of the expected text.
  EXPECT_EQ(button->text(), "Turn off RF ");
  // Both counts are totals over the two clicks: one reapply, but two scans.
  EXPECT_EQ(reapplies, 1);
  EXPECT_EQ(scans, 2);
}

TEST_F(AdvancePageWidgetTest, TheSheetShowsThePageBeforeAbout) {
  PageFactories pages;
  pages.advanced = [this](CZvPropSheet&) -> std::unique_ptr<SheetPage> {
    return std::make_unique<AdvancePageWidget>(
        AdvancePageWidget::Services{{*registry, channel, card}, prompts, resources::Language::English, {}, {}});
  };
  testing::NoInterfaces interfaces;
  testing::RecordingHelpViewer help;
  CZvPropSheet sheet(SheetServices{channel, card, clock, interfaces, help, prompts, "/opt/tessaly/TessalyENG.html",
                                   resources::Language::English, pages});
  const int count = sheet.Tabs().count();
  // Stops the test before count - 2 could become a negative tab index. Counting from the end keeps
  // the check independent of how many pages come earlier.
  ASSERT_GE(count, 2);
  EXPECT_EQ(sheet.Tabs().tabText(count - 2), "Advanced");
  EXPECT_EQ(sheet.Tabs().tabText(count - 1), "About");
}

}  // namespace
}  // namespace tessaly::ui
