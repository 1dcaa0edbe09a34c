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
#include "sim_handshake.h"
#include "supplicant/sim_supplicant.h"
#include "support/sim_programs.h"
#include "support/test_root.h"

namespace tessaly::sim {
namespace {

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

  bool LinkUp() {
    std::array<std::uint8_t, 4> status{};
    std::uint32_t returned = 0;
    return channel.Query(driver::OID_GEN_MEDIA_CONNECT_STATUS, status, returned) &&
           ReadU32Le(status, 0) == driver::kMediaConnected;
  }

  std::int32_t Activate(const profiles::ConnectRequest& request) {
    testing::StartSimActivation(
        session,
        [this](std::uint32_t oid, std::span<const std::uint8_t> payload) {
          return channel.Set(driver::SetFormOf(oid), payload, 1);
        },
        request);
    return testing::PollUntilSettled(session);
  }

  testing::TestRoot root;
  testing::SimCard card;
  platform::SocketTransport transport;
  platform::ManualClock clock;
  driver::OidChannel channel{transport, clock};
  dot1x::OidChannelCardAddress cardAddress{channel};
  SystemCardLink link;
  SimSupplicantLibrary library{link};
  testing::NoPrompt prompt;
  dot1x::SupplicantSession session{library, cardAddress, prompt};
};

TEST_F(SimSupplicantProcessTest, HomeWpaConnectsOnlyWithItsPassphrase) {
  EXPECT_EQ(Activate(testing::HomeWpaRequest("not-the-key")), dot1x::AcStatus8021xClientPasswordRejected);
  EXPECT_FALSE(LinkUp());

  EXPECT_EQ(Activate(testing::HomeWpaRequest("tessaly-home")), dot1x::AcStatusSuccess);
  EXPECT_TRUE(LinkUp());
}

TEST_F(SimSupplicantProcessTest, CorpNetPeapConnectsOnlyWithItsTunnelPassword) {
  EXPECT_EQ(Activate(testing::CorpNetPeapRequest("alice", "cheshire")), dot1x::AcStatus8021xClientPasswordRejected);
  EXPECT_FALSE(LinkUp());

  EXPECT_EQ(Activate(testing::CorpNetPeapRequest("alice", "wonderland")), dot1x::AcStatusSuccess);
  EXPECT_TRUE(LinkUp());
}

}  // namespace
}  // namespace tessaly::sim
