// The Authentication and Security page's logic without its window: when it
// reads the controls back and what it stores.
#include "editor/auth_secu_page.h"

#include <gtest/gtest.h>

namespace tessaly::editor {
namespace {

constexpr SecurityEnvironment kWithSupplicant{true, 8};
constexpr std::uint32_t kWpa2Psk = 7;
constexpr std::uint32_t kAes = 6;

// Stands in for the window: it hands out whatever the test put in typed and counts the calls, so a
// test can tell whether the page consulted the controls at all.
class FakeSecurityControls final : public SecurityControlsView {
 public:
  SecurityControls ReadControls() const override {
    ++reads;
    return typed;
  }
  void ShowForm() override { ++shows; }

  SecurityControls typed;
  // Mutable because ReadControls is const yet has to count its calls.
  mutable int reads = 0;
  int shows = 0;
};

profiles::StationProfile StoredWpa2Profile() {
  profiles::StationProfile profile;
  profile.name = "OFFICE";
  profile.ssid = "OfficeWPA2";
  profile.networkType = 1;
  profile.authenType = kWpa2Psk;
  profile.encryption = kAes;
  profile.wpaPsk = "stored passphrase";
  return profile;
}

TEST(AuthSecuPage, APageNeverShownStoresWhatItWasStartedWith) {
  FakeSecurityControls controls;
  // Differs from the stored passphrase, so reading the controls by mistake would change the result
  // as well as the counter.
  controls.typed.psk = "never typed";
  CAuthSecuPage page(kWithSupplicant, controls);
  page.LoadProfile(StoredWpa2Profile(), {});

  // Starts as an empty profile, so the values checked below can only have come from the page.
  profiles::StationProfile stored;
  page.StoreInto(stored);
  EXPECT_EQ(controls.reads, 0);
  EXPECT_EQ(stored.wpaPsk, "stored passphrase");
  EXPECT_EQ(stored.authenType, kWpa2Psk);
  EXPECT_EQ(stored.encryption, kAes);
}

TEST(AuthSecuPage, TypedValuesSurviveAVisitToTheOtherPageAndAreStored) {
  FakeSecurityControls controls;
  CAuthSecuPage page(kWithSupplicant, controls);
  page.LoadProfile(StoredWpa2Profile(), {});
  page.OnActivate();
  EXPECT_EQ(controls.reads, 0) << "nothing to read before the controls were shown";
  EXPECT_EQ(controls.shows, 1);
  EXPECT_EQ(page.Form().Controls().psk, "stored passphrase");

  // Copies the whole form first, as real controls would hold it after being shown; otherwise the
  // next read would also bring back default authentication and encryption values.
  controls.typed = page.Form().Controls();
  controls.typed.psk = "typed passphrase";
  // Now that the controls have been shown, activation reads them into the form before showing it
  // again: reads goes from 0 to 1, shows from 1 to 2.
  page.OnActivate();
  EXPECT_EQ(controls.reads, 1);
  EXPECT_EQ(controls.shows, 2);
  EXPECT_EQ(page.Form().Controls().psk, "typed passphrase");

  profiles::StationProfile stored;
  page.StoreInto(stored);
  EXPECT_EQ(stored.wpaPsk, "typed passphrase");
}

TEST(AuthSecuPage, CheckJudgesWhatTheControlsHoldNow) {
  FakeSecurityControls controls;
  CAuthSecuPage page(kWithSupplicant, controls);
  page.LoadProfile(StoredWpa2Profile(), {});
  page.OnActivate();
  controls.typed = page.Form().Controls();

  // Five characters, below the WPA minimum of 8, while "correct horse" has 13. No activation
  // happens in between, so Check has to read the controls itself to notice either change.
  controls.typed.psk = "short";
  EXPECT_FALSE(page.Check().ok());
  controls.typed.psk = "correct horse";
  EXPECT_TRUE(page.Check().ok());
}

}  // namespace
}  // namespace tessaly::editor
