// The simulated supplicant against a running tessaly-simcard with its
// default world: device tree, device socket and control socket for real.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "support/test_root.h"

extern char** environ;

namespace tessaly::sim {
namespace {

// tessaly-simcard under the test's root; stopped with SIGTERM.
class SimCardProcess {
 public:
  SimCardProcess() {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::string program = TESSALY_SIMCARD_BIN;
    std::vector<char*> argv = {program.data(), nullptr};
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // Serving once it prints its device line.
    std::string text;
    pollfd p{out[0], POLLIN, 0};
    while (pid_ > 0 && text.find('\n') == std::string::npos && ::poll(&p, 1, 10000) > 0) {
      char buffer[256];
      const ssize_t n = ::read(out[0], buffer, sizeof(buffer));
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    ready_ = text.rfind("device ", 0) == 0;
    if (ready_) devicePath_ = text.substr(7, text.find('\n') - 7);
  }
  ~SimCardProcess() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  bool ready() const { return ready_; }
  const std::string& devicePath() const { return devicePath_; }

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
  std::string devicePath_;
};

class NoPrompt : public dot1x::OneTimePasswordPrompt {
 public:
  dot1x::OneTimePasswordAnswer Ask(std::string_view) override { return {}; }
};

class SimSupplicantProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(TESSALY_SIMCARD_BIN)) GTEST_SKIP() << "tessaly-simcard is not built";
    ASSERT_TRUE(card.ready());
    channel.SetDevicePath(card.devicePath());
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
  SimCardProcess card;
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
