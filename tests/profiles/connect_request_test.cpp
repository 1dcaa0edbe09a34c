/*
 * Runs a table of authentication mode, encryption and 802.1X switch through four predicates that
 * tell what a connect request uses. Each row fills a fresh ConnectRequest, so no row depends on
 * another, and all four answers are compared, the false ones included.
 */
#include "profiles/connect_request.h"

#include <gtest/gtest.h>

#include <vector>

namespace tessaly::profiles {
namespace {

struct Case {
  AuthenticationMode auth;
  EncryptionStatus encryption;
  std::uint32_t use8021x;
  bool dot1x;
  bool preShared;
  bool wpaNone;
  bool staticWep;
};

TEST(ConnectRequestUses, WhatARequestAsksOfTheCardAndTheSupplicant) {
  using A = AuthenticationMode;
  using E = EncryptionStatus;
  // The switch counts for Open and Shared only: Wpa and Wpa2 use 802.1X with the switch at 0,
  // while WpaPsk and AutoSwitch do not with it at 1. At most one of dot1x, preShared and wpaNone
  // is true in a row, but staticWep may go together with dot1x.
  const std::vector<Case> cases = {
      {A::Open, E::Disabled, 0, false, false, false, false},
      {A::Open, E::WepEnabled, 0, false, false, false, true},
      {A::Shared, E::Disabled, 0, false, false, false, true},  // shared authentication needs the keys
      {A::Open, E::WepEnabled, 1, true, false, false, true},
      {A::Shared, E::WepEnabled, 2, true, false, false, true},  // any non-zero switch
      {A::Wpa, E::TkipEnabled, 0, true, false, false, false},
      {A::Wpa2, E::AesEnabled, 0, true, false, false, false},
      {A::WpaPsk, E::TkipEnabled, 1, false, true, false, false},  // the switch means nothing here
      {A::Wpa2Psk, E::AesEnabled, 0, false, true, false, false},
      {A::WpaNone, E::WepEnabled, 0, false, false, true, false},  // WPA-None owns its one key only
      {A::AutoSwitch, E::WepEnabled, 1, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "auth " << CodeValue(c.auth) << " encryption " << CodeValue(c.encryption)
                                    << " 802.1X " << c.use8021x);
    ConnectRequest request;
    request.authenType = c.auth;
    request.encryption = c.encryption;
    request.use8021x = c.use8021x;
    EXPECT_EQ(UsesDot1x(request), c.dot1x);
    EXPECT_EQ(UsesPreSharedKey(request), c.preShared);
    EXPECT_EQ(UsesWpaNoneKey(request), c.wpaNone);
    EXPECT_EQ(UsesStaticWep(request), c.staticWep);
  }
}

}  // namespace
}  // namespace tessaly::profiles
