// The simulated supplicant against a running tessaly-simcard with its
// default world: device tree, device socket and control socket for real.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dot1x/supplicant_session.h"
#include "driver/oid_catalog.h"
#include "driver/oid_channel.h"
#include "platform/manual_clock.h"
#include "platform/socket_transport.h"
#include "supplicant/sim_supplicant.h"
#include "support/sim_programs.h"
#include "support/test_root.h"

namespace tessaly::sim {
namespace {

class NoPrompt : public dot1x::OneTimePasswordPrompt {
 public:
  dot1x::OneTimePasswordAnswer Ask(std::string_view) override { return {}; }
};

class SimSupplicantProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(TESSALY_SIMCARD_BIN)) GTEST_SKIP() << "tessaly-simcard is not built";
    card = testing::StartSimCard();
    ASSERT_TRUE(card.process);
    ASSERT_FALSE(card.devicePath.empty()) << "the simulated card did not come up";
    channel.SetDevicePath(card.devicePath);
    session.OpenGlobal();
    ASSERT_TRUE(session.SelectAdapter());
  }

  void Set(std::uint32_t oid, std::uint32_t value) {
    std::vector<std::uint8_t> payload(4);
    WriteU32Le(payload, 0, value);
    EXPECT_TRUE(channel.Set(driver::SetFormOf(oid), payload, 1));
  }

  bool LinkUp() {
    std::array<std::uint8_t, 4> status{};
    std::uint32_t returned = 0;
    return channel.Query(driver::OID_GEN_MEDIA_CONNECT_STATUS, status, returned) &&
           ReadU32Le(status, 0) == driver::kMediaConnected;
  }

  std::int32_t Activate(const profiles::ConnectRequest& request) {
    session.StopAuthentication();
    Set(driver::OID_802_11_INFRASTRUCTURE_MODE, driver::kNetworkInfrastructure);
    Set(driver::OID_802_11_AUTHENTICATION_MODE, static_cast<std::uint32_t>(request.authenType));
    Set(driver::OID_802_11_ENCRYPTION_STATUS, request.encryption);
    session.Set8021xValues();
    if (request.authenType == driver::kAuthWpaPsk) {
      session.StartPskSession(request);
    } else {
      session.Start8021xSession(request);
    }
    const auto ssid = driver::EncodeSsid(request.ssid);
    EXPECT_TRUE(channel.Set(driver::SetFormOf(driver::OID_802_11_SSID), ssid, 1));
    for (int poll = 0; poll < 5; ++poll) {
      const dot1x::PollOutcome outcome = session.PollSupplicant();
      if (!outcome.credentialsRequest && outcome.statusNumber != kSimStatusAuthenticating) {
        return outcome.statusNumber;
      }
    }
    return kSimStatusAuthenticating;
  }

  testing::TestRoot root;
  testing::SimCard card;
  platform::SocketTransport transport;
  platform::ManualClock clock;
  driver::OidChannel channel{transport, clock};
  dot1x::OidChannelCardAddress cardAddress{channel};
  SystemCardLink link;
  SimSupplicantLibrary library{link};
  NoPrompt prompt;
  dot1x::SupplicantSession session{library, cardAddress, prompt};
};

TEST_F(SimSupplicantProcessTest, HomeWpaConnectsOnlyWithItsPassphrase) {
  profiles::ConnectRequest request;
  request.ssid = driver::SsidFromText("HomeWPA");
  request.authenType = driver::kAuthWpaPsk;
  request.encryption = driver::kEncTkipEnabled;
  request.wpaPsk = "not-the-key";
  request.preSharedKeyLength = 11;
  EXPECT_EQ(Activate(request), dot1x::AcStatus8021xClientPasswordRejected);
  EXPECT_FALSE(LinkUp());

  request.wpaPsk = "tessaly-home";
  request.preSharedKeyLength = 12;
  EXPECT_EQ(Activate(request), dot1x::AcStatusSuccess);
  EXPECT_TRUE(LinkUp());
}

TEST_F(SimSupplicantProcessTest, CorpNetPeapConnectsOnlyWithItsTunnelPassword) {
  profiles::ConnectRequest request;
  request.ssid = driver::SsidFromText("CorpNet");
  request.authenType = driver::kAuthWpa2;
  request.encryption = driver::kEncAesEnabled;
  request.authenProtocol = dot1x::kAuthenProtocolPeap;
  request.tunnelProtocol = 3;
  request.passwordMode = 1;
  request.id = "alice";
  request.tunnelId = "alice";
  request.tunnelPassword = "cheshire";
  EXPECT_EQ(Activate(request), dot1x::AcStatus8021xClientPasswordRejected);
  EXPECT_FALSE(LinkUp());

  request.tunnelPassword = "wonderland";
  EXPECT_EQ(Activate(request), dot1x::AcStatusSuccess);
  EXPECT_TRUE(LinkUp());
}

}  // namespace
}  // namespace tessaly::sim
