// The Profile page window over a fake card and a real store: its columns and
// their widths, the rows as filled, the buttons' state, Delete asking
// before it removes the profile in force, and how a selected row reads.
#include "editor/ui/profile_page_widget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <algorithm>

#include "platform/manual_clock.h"
#include "platform/system_root.h"
#include "status/status_fakes.h"
#include "support/test_root.h"
#include "ui/list_look.h"
#include "ui/ui_fakes.h"

namespace tessaly::ui {
namespace {

using platform::RegRoot;
using testing::Control;

constexpr const char* kAdapter = "System\\CurrentControlSet\\Control\\Class\\{4D36E972}\\0006";

class NoSink final : public profiles::ActivationSink {
 public:
  void EnqueueActivation(std::unique_ptr<profiles::ConnectRequest>) override { ++activations; }
  int activations = 0;
};

// A sibling page of the sheet, counting what it is told.
class TrackingPage final : public SheetPage {
 public:
  QString Caption() const override { return QStringLiteral("Site Survey"); }
  void ForgetTracking() override { ++resets; }
  int resets = 0;
};

class ProfilePageWidgetTest : public ::testing::Test {
 protected:
  ProfilePageWidgetTest() {
    registry_->CreateKey(RegRoot::LocalMachine, kAdapter);
    card_.adapterKeyPath = kAdapter;
    channel_.SetDevicePath("card");
  }

  void Save(const std::string& name, const std::string& ssid, std::uint32_t networkType = 1,
            std::uint32_t authenType = 0, std::uint32_t encryption = 1) {
    profiles::StationProfile p;
    p.name = name;
    p.ssid = ssid;
    p.networkType = networkType;
    p.channel = 6;
    p.authenType = authenType;
    p.encryption = encryption;
    ASSERT_TRUE(profiles::ProfileStore(*registry_, protection_, kAdapter).SaveProfile(p).ok());
  }

  // The page shown at `size`, or at its own size when `size` is empty.
  std::unique_ptr<ProfilePageWidget> Page(resources::Language language = resources::Language::English,
                                          QSize size = QSize(600, 400)) {
    editor::ProfilePageServices services{*registry_,  protection_,          channel_, card_, clock_,
                                         activation_, [] { return false; }, language, {}};
    auto page = std::make_unique<ProfilePageWidget>(ProfilePageWiring{std::move(services), prompts_, runner_, {}});
    if (size.isValid()) page->resize(size);
    page->show();
    return page;
  }

  tessaly::testing::TestRoot root_;
  std::unique_ptr<platform::Registry> registry_ = platform::OpenSystemRegistry();
  platform::DataProtection protection_{root_ / "protect.key"};
  status::testing::FakeCard device_;
  platform::ManualClock clock_;
  driver::OidChannel channel_{device_, clock_};
  driver::CardState card_;
  NoSink sink_;
  profiles::ConfigurationActivation activation_{*registry_, protection_, channel_, card_, sink_, [] { return false; }};
  testing::RecordingPrompts prompts_;
  testing::ScriptedRunner runner_{[](QDialog& dialog) { dialog.reject(); }};
};

TEST_F(ProfilePageWidgetTest, ColumnsRowsAndButtons) {
  Save("Lobby", "Lobby");
  Save("Picnic", "Picnic", 0);
  auto page = Page();
  QTreeWidget& list = page->List();
  ASSERT_EQ(list.objectName(), "1059");
  ASSERT_EQ(list.columnCount(), 6);
  const QStringList headers = {"Profile Name", "SSID", "Channel", "Authentication", "Encryption", "Network Type"};
  // Each column has its share of the list unless its header or a row needs
  // more; what that takes comes from the columns with room to spare.
  const QAbstractItemView& view = list;
  int total = 0;
  for (int column = 0; column < 6; ++column) {
    SCOPED_TRACE(column);
    EXPECT_EQ(list.headerItem()->text(column), headers[column]);
    const int share = static_cast<int>(list.viewport()->width() / 10 * editor::CProfilePage::kColumnFactors[column]);
    const int need = std::max(list.header()->sectionSizeHint(column), view.sizeHintForColumn(column));
    EXPECT_GE(list.columnWidth(column), need);
    if (share >= need) {
      EXPECT_LE(list.columnWidth(column), share);
    }
    total += list.columnWidth(column);
  }
  EXPECT_LE(total, list.viewport()->width());
  ASSERT_EQ(list.topLevelItemCount(), 2);
  EXPECT_EQ(list.topLevelItem(0)->text(2), "Auto");
  EXPECT_EQ(list.topLevelItem(1)->text(2), "6");
  EXPECT_EQ(list.topLevelItem(1)->text(5), "Ad hoc");
  EXPECT_EQ(page->Caption(), "Profile");
  for (int id : {1032, 1033, 1034, 1035}) EXPECT_TRUE(Control<QPushButton>(*page, id)->isEnabled()) << id;

  // Edit without a selection says so; Edit with one runs the editor.
  Control<QPushButton>(*page, 1034)->click();
  EXPECT_EQ(prompts_.messages, (std::vector<std::string>{"No selected item"}));
  list.setCurrentItem(list.topLevelItem(1));
  Control<QPushButton>(*page, 1034)->click();
  EXPECT_EQ(runner_.runs, 1);
}

TEST_F(ProfilePageWidgetTest, ActivatingStopsTheSurveysTrackingAndDeletingTheProfileInForceAsksFirst) {
  Save("Lobby", "Lobby");
  auto page = Page();
  QTabWidget tabs;
  auto* survey = new TrackingPage;
  tabs.addTab(page.get(), page->Caption());
  tabs.addTab(survey, survey->Caption());
  QTreeWidget& list = page->List();
  list.setCurrentItem(list.topLevelItem(0));
  Control<QPushButton>(*page, 1035)->click();  // Activate
  EXPECT_EQ(sink_.activations, 1);
  EXPECT_EQ(survey->resets, 1);

  prompts_.answer = false;
  Control<QPushButton>(*page, 1033)->click();
  EXPECT_EQ(prompts_.questions, (std::vector<std::string>{"The profile to delete is currently in use."}));
  EXPECT_EQ(list.topLevelItemCount(), 1);

  prompts_.answer = true;
  Control<QPushButton>(*page, 1033)->click();
  EXPECT_EQ(list.topLevelItemCount(), 0);
  EXPECT_TRUE(profiles::ProfileStore(*registry_, protection_, kAdapter).ListProfiles().empty());
  for (int id : {1033, 1034, 1035}) EXPECT_FALSE(Control<QPushButton>(*page, id)->isEnabled()) << id;
  EXPECT_TRUE(Control<QPushButton>(*page, 1032)->isEnabled());
  tabs.removeTab(0);
  page->setParent(nullptr);  // the page is ours, not the tab widget's
}

// The selected row (a profile just added is selected) keeps its text
// readable in each look, whether the list has the focus or not.
TEST_F(ProfilePageWidgetTest, ASelectedRowStaysReadable) {
  Save("Lobby", "Lobby");
  Save("Office", "OfficeWPA2", 1, 7, 6);
  for (const testing::ListLook& look : testing::kListLooks) {
    SCOPED_TRACE(look.name);
    testing::PaletteScope palette(look.dark);
    auto page = Page(look.language);
    QTreeWidget& list = page->List();
    ASSERT_EQ(list.topLevelItemCount(), 2);
    list.setCurrentItem(list.topLevelItem(1));
    list.topLevelItem(1)->setSelected(true);
    for (bool focused : {true, false}) {
      SCOPED_TRACE(focused ? "focused" : "not focused");
      if (focused) {
        list.setFocus();
      } else {
        Control<QPushButton>(*page, 1032)->setFocus();
      }
      QApplication::processEvents();
      EXPECT_GE(testing::SelectedRowContrast(list, 1), testing::kReadableContrast);
    }
  }
}

// At the page's own size every header and every row's text shows whole,
// without a horizontal scroll bar, in both languages.
TEST_F(ProfilePageWidgetTest, ColumnsShowTheirHeadersAndRowsWhole) {
  Save("Lobby", "Lobby");
  Save("Office", "OfficeWPA2", 1, 7, 6);
  Save("Picnic", "Picnic", 0, 0, 1);
  Save("Vault", "Wep64", 1, 1, 0);
  for (const testing::ListLook& look : testing::kListLooks) {
    if (look.dark) continue;
    SCOPED_TRACE(look.name);
    auto page = Page(look.language, QSize());
    QApplication::processEvents();
    QTreeWidget& list = page->List();
    testing::ExpectColumnsShowWhole(list);
  }
}

}  // namespace
}  // namespace tessaly::ui
