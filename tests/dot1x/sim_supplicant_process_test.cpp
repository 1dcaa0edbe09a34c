// The simulated supplicant against a running tessaly-simcard with its
// default world: device tree, device socket and control socket for real;
// once linked in, once loaded as the programs load it, through its C
// operations.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dot1x/supplicant_loader.h"
#include "dot1x/supplicant_session.h"
#include "driver/oid_catalog.h"
#include "driver/oid_channel.h"
#include "platform/manual_clock.h"
#include "platform/socket_transport.h"
#include "sim_handshake.h"
#include "supplicant/card_supplicant.h"
#include "support/sim_programs.h"
#include "support/test_root.h"

namespace tessaly::sim {
namespace {

using namespace tessaly::cardline;

// Selects the library object behind the session: the one linked into the test, or the one the
// loader takes from the shared object.
enum class Reach { kLinked, kLoaded };

class SimSupplicantProcessTest : public ::testing::TestWithParam<Reach> {
 protected:
  // The card has to be running before its device path is known, and the library has to be chosen
  // before the session is built on it. A fatal failure here keeps the test body from running.
  void SetUp() override {
    if (!std::filesystem::exists(TESSALY_SIMCARD_BIN)) GTEST_SKIP() << "tessaly-simcard is not built";
    card = testing::StartSimCard();
    ASSERT_TRUE(card.process);
    ASSERT_FALSE(card.devicePath.empty()) << "the simulated card did not come up";
    channel.SetDevicePath(card.devicePath);
    dot1x::SupplicantLibrary* library = &linked;
    if (GetParam() == Reach::kLoaded) {
      load = dot1x::LoadSupplicantLibrary(TESSALY_SUPPLICANT_SO);
      ASSERT_TRUE(load.Loaded()) << load.problem;
      library = load.library.get();
    }
    // Built only now, because the session takes the library by reference and the choice depends on
    // the parameter.
    session.emplace(*library, cardAddress, prompt);
    session->OpenGlobal();
    ASSERT_TRUE(session->SelectAdapter());
  }

  // Asks the card through its device socket instead of the session, so it checks the reported
  // status independently. A failed query also counts as no link.
  bool LinkUp() {
    std::array<std::uint8_t, 4> status{};
    std::uint32_t returned = 0;
    return channel.Query(driver::OID_GEN_MEDIA_CONNECT_STATUS, status, returned) &&
           ReadU32Le(status, 0) == driver::kMediaConnected;
  }

  // Returns the settled status, or kStatusAuthenticating if five polls bring no outcome.
  std::int32_t Activate(const profiles::ConnectRequest& request) {
    testing::StartSimActivation(
        *session,
        [this](std::uint32_t oid, std::span<const std::uint8_t> payload) {
          return channel.Set(driver::SetFormOf(oid), payload, 1);
        },
        request);
    return testing::PollUntilSettled(*session);
  }

  testing::TestRoot root;
  testing::SimCard card;
  platform::SocketTransport transport;
  platform::ManualClock clock;
  driver::OidChannel channel{transport, clock};
  dot1x::OidChannelCardAddress cardAddress{channel};
  supplicant::SystemCardLink link;
  supplicant::CardSupplicantLibrary linked{link};
  dot1x::SupplicantLoad load;
  testing::NoPrompt prompt;
  // Declared last and so destroyed first, while the library, address source and prompt it was
  // given still exist.
  std::optional<dot1x::SupplicantSession> session;
};

// The wrong key goes first on the same card, so the second half also shows that a rejection does
// not block a later correct attempt.
TEST_P(SimSupplicantProcessTest, HomeWpaConnectsOnlyWithItsPassphrase) {
  EXPECT_EQ(Activate(testing::HomeWpaRequest("not-the-key")), dot1x::AcStatus8021xClientPasswordRejected);
  EXPECT_FALSE(LinkUp());

  EXPECT_EQ(Activate(testing::HomeWpaRequest("tessaly-home")), dot1x::AcStatusSuccess);
  EXPECT_TRUE(LinkUp());
}

// Only the tunnel password differs between the two attempts; the tunnel identity is right in both.
TEST_P(SimSupplicantProcessTest, CorpNetPeapConnectsOnlyWithItsTunnelPassword) {
  EXPECT_EQ(Activate(testing::CorpNetPeapRequest("alice", "cheshire")), dot1x::AcStatus8021xClientPasswordRejected);
  EXPECT_FALSE(LinkUp());

  EXPECT_EQ(Activate(testing::CorpNetPeapRequest("alice", "wonderland")), dot1x::AcStatusSuccess);
  EXPECT_TRUE(LinkUp());
}

// Runs each test once per way of reaching the library, with names ending in /Linked or /Loaded.
INSTANTIATE_TEST_SUITE_P(Library, SimSupplicantProcessTest, ::testing::Values(Reach::kLinked, Reach::kLoaded),
                         [](const ::testing::TestParamInfo<Reach>& info) {
                           return info.param == Reach::kLinked ? "Linked" : "Loaded";
                         });

}  // namespace
}  // namespace tessaly::sim
