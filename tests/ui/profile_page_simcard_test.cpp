// The Profile page in the utility's own object graph against tessaly-simcard
// (a separate process) on the offscreen platform: a WPA2-PSK profile for
// OfficeWPA2 is added through the editor by filling its controls by id,
// activated from the page, and the card reports the connection; a second
// profile named like the first in other letter case is refused.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <chrono>

#include "driver/card_queries.h"
#include "editor/ui/profile_page_widget.h"
#include "editor/ui/stored_security_page.h"
#include "ui/simcard_sheet.h"

namespace tessaly::ui {
namespace {

using namespace std::chrono_literals;
using testing::Control;

constexpr int kPskBox = 1109;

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

class ProfilePageSimcardTest : public testing::SimcardSheetTest {
 protected:
  void SetUp() override {
    SimcardSheetTest::SetUp();
    if (HasFatalFailure()) return;
    PageFactories pages;
    pages.profile = [this] { return MakeProfilePage([] { return std::make_unique<KeyBoxSecurityPage>(); }); };
    MakeSheet(std::move(pages));
  }

  ProfilePageWidget* Page() { return dynamic_cast<ProfilePageWidget*>(sheet_->PageAt(0)); }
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
