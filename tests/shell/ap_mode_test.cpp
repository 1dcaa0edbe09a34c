/*
 * Exercises the switch to access-point mode against a temporary registry, a fake card and a
 * starter that records instead of launching. The tests follow the same path as the switch: whether
 * the mode can be offered, the default profile written below the adapter's key, and finally
 * stopping the service, leaving the program and starting the mode swap, in that order. A last test
 * launches a real process to see how arguments arrive.
 */
#include "shell/ap_mode.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/card_state.h"
#include "driver/oid_catalog.h"
#include "driver/oid_channel.h"
#include "platform/data_protection.h"
#include "platform/manual_clock.h"
#include "platform/registry.h"
#include "profiles/configuration_activation.h"
#include "shell/command_queue.h"
#include "shell/process_starter.h"
#include "shell/wep_error_check.h"
#include "shell/zero_config.h"
#include "support/fake_authentication.h"
#include "support/fake_card_transport.h"
#include "support/recording_starter.h"
#include "support/test_root.h"

namespace tessaly::shell {
namespace {

using namespace tessaly::driver;
using platform::RegRoot;
using platform::RegType;
using platform::RegValue;

constexpr const char* kAdapterKey = "System\\CurrentControlSet\\Control\\Class\\{4D36E972}\\0011";

// Stands in for the supplicant so that ZeroConfigSwitch can be constructed. It reports a global
// context but no adapter context and no available supplicant, and its open and release calls do
// nothing.
class NoContexts final : public SupplicantContexts {
 public:
  void OpenGlobal() override {}
  void ReleaseGlobal() override {}
  bool HasGlobalContext() const override { return true; }
  bool SelectAdapter() override { return false; }
  void ReleaseAdapter() override {}
  bool HasAdapterContext() const override { return false; }
  bool IsAvailable() const override { return false; }
  dot1x::PollOutcome PollSupplicant() override { return {}; }
};

class ApModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(registry);
    channel.SetDevicePath("card");
    card.adapterKeyPath = kAdapterKey;
    registry->CreateKey(RegRoot::LocalMachine, kAdapterKey);
    starter.processId = std::nullopt;  // whether it started is not acted on
  }
  std::string ApKey() const { return std::string(kAdapterKey) + "\\ApDefault"; }
  void AnswerMac(std::vector<std::uint8_t> mac) { transport.Answer(OID_802_3_CURRENT_ADDRESS, std::move(mac)); }
  // Creates a file with plain text in it. That is enough for the capability test, which looks for
  // the programs but does not run them.
  void Touch(const char* name) { std::ofstream(root / name) << "program"; }

  // Members are built in this order and destroyed in reverse. The registry file lies inside root,
  // and apMode receives the registry, channel, card and starter, so it has to come last.
  testing::TestRoot root;
  std::unique_ptr<platform::Registry> registry = platform::OpenRegistry(root / "registry.db");
  testing::FakeCardTransport transport;
  platform::ManualClock clock;
  OidChannel channel{transport, clock};
  CardState card;
  testing::RecordingStarter starter;
  ApModeSwitch apMode{*registry, channel, card, starter, root.path()};
};

TEST_F(ApModeTest, CapabilityNeedsBothProgramsAndACard) {
  EXPECT_FALSE(apMode.HasApMode(true));
  Touch(kModeSwapProgramName);
  EXPECT_FALSE(apMode.HasApMode(true));
  Touch(kApProgramName);
  EXPECT_TRUE(apMode.HasApMode(true));
  EXPECT_FALSE(apMode.HasApMode(false));
  EXPECT_FALSE(HasApMode(root / "elsewhere", true));
}

TEST_F(ApModeTest, DefaultProfileValuesInOrder) {
  // The last byte, 0x3C, becomes the two digits at the end of the expected "SoftAP-3C".
  AnswerMac({0x00, 0x0C, 0x43, 0x12, 0x34, 0x3C});
  ASSERT_TRUE(apMode.EnsureApDefaultProfile());

  const auto values = registry->Values(RegRoot::LocalMachine, ApKey());
  ASSERT_TRUE(values);
  // "TXPower" is written twice; the second write keeps its first place.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"SSID", "SoftAP-3C"},
      {"WirelessMode", "0"},
      {"TXBurst", "0"},
      {"TransRate", "0"},
      {"TurboRate", "0"},
      {"BGProtection", "0"},
      {"ShortSlot", "0"},
      {"Channel", "0"},
      {"PreambleType", "0"},
      {"TXPower", "0"},
      {"RtsThresh", "2347"},
      {"FragThresh", "0"},
      {"AuthenType", "0"},
      {"Encryption", "1"},
      {"WPAPSK", ""},
      {"WEPKey1Type", "0"},
      {"WEPKey2Type", "0"},
      {"WEPKey3Type", "0"},
      {"WEPKey4Type", "0"},
      {"WEPKeyUse", "1"},
      {"WEPKey1", ""},
      {"WEPKey2", ""},
      {"WEPKey3", ""},
      {"WEPKey4", ""},
      {"RekeyInterval", "60"},
      {"RekeyMethod", "0"},
      {"RadiusIP", ""},
      {"RadiusPort", ""},
      {"RadiusKey", ""},
      {"AccessControlPolicy", "0"},
      {"AccessControlList", "<list>"},
      {"WdsEnable", "1"},
      {"WdsList", "<list>"},
      {"AutoChannelSelect", "0"},
      {"NoForwarding", "0"},
      {"HideSSID", "0"},
      {"BeaconPeriod", "100"},
  };
  // Must stop the test on a mismatch, because the loop below indexes the stored values by the
  // position of the expected ones.
  ASSERT_EQ(values->size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const RegValue& value = (*values)[i];
    SCOPED_TRACE(expected[i].first);
    EXPECT_EQ(value.name, expected[i].first);
    if (expected[i].second == "<list>") {
      EXPECT_EQ(value.type, RegType::MultiSz);
      EXPECT_EQ(value.data, std::vector<std::uint8_t>{0});  // one zero byte: an empty list
    } else {
      EXPECT_EQ(value.type, RegType::Sz);
      // The characters alone, no terminating NUL.
      EXPECT_EQ(std::string(value.data.begin(), value.data.end()), expected[i].second);
    }
  }
}

TEST_F(ApModeTest, SsidFromTheMacAddress) {
  EXPECT_EQ(ApDefaultSsid(0x3C), "SoftAP-3C");
  EXPECT_EQ(ApDefaultSsid(0x0A), "SoftAP-0A");
  EXPECT_EQ(ApDefaultSsid(0xFF), "SoftAP-FF");

  // An unreadable address reads as zeros.
  ASSERT_TRUE(apMode.EnsureApDefaultProfile());
  EXPECT_EQ(registry->GetText(RegRoot::LocalMachine, ApKey(), "SSID"), "SoftAP-00");
}

// The mere presence of the profile key makes the call return false. The address is answered, so an
// overwrite would show as "SoftAP-06" or as additional values beside the one SSID.
TEST_F(ApModeTest, ExistingProfileIsNeverChanged) {
  registry->CreateKey(RegRoot::LocalMachine, ApKey());
  registry->SetText(RegRoot::LocalMachine, ApKey(), "SSID", "MyAccessPoint");
  AnswerMac({1, 2, 3, 4, 5, 6});
  EXPECT_FALSE(apMode.EnsureApDefaultProfile());
  const auto values = registry->Values(RegRoot::LocalMachine, ApKey());
  ASSERT_TRUE(values);
  ASSERT_EQ(values->size(), 1u);
  EXPECT_EQ((*values)[0].AsText(), "MyAccessPoint");
}

// With an empty adapter path the profile's path would lose its parent, so the call must refuse and
// leave no stray "ApDefault" key behind.
TEST_F(ApModeTest, NoProfileWithoutAnAdapterKey) {
  card.adapterKeyPath.clear();
  EXPECT_FALSE(apMode.EnsureApDefaultProfile());
  EXPECT_FALSE(registry->KeyExists(RegRoot::LocalMachine, "ApDefault"));
}

// The first element is the program's own name, as argv[0]. A USB card ends the list with "USB"
// twice, seven elements in all, while the other bus gives six with a single "PCI".
TEST_F(ApModeTest, ModeSwapArgumentsByBus) {
  EXPECT_EQ(ModeSwapArguments(true),
            (std::vector<std::string>{"ZvSwap.exe", "ON", "Tessaly", "ApTessaly", "Zevrant Wireless", "USB", "USB"}));
  EXPECT_EQ(ModeSwapArguments(false),
            (std::vector<std::string>{"ZvSwap.exe", "ON", "Tessaly", "ApTessaly", "Zevrant Wireless", "PCI"}));
}

TEST_F(ApModeTest, SwitchStopsTheServiceExitsThenStartsTheModeSwap) {
  registry->CreateKey(RegRoot::LocalMachine, kZeroConfigServiceKey);
  registry->SetDword(RegRoot::LocalMachine, kZeroConfigServiceKey, kZeroConfigStateValue, 4);
  RegistryZeroConfigService service(*registry);
  platform::DataProtection protection(root / "protect.key");
  testing::FakeAuthentication authentication;
  WepErrorCheck wepCheck(channel, card, clock);
  CommandQueue queue(channel, card, authentication, wepCheck, clock, *registry);
  profiles::ConfigurationActivation activation(*registry, protection, channel, card, queue, [] { return false; });
  NoContexts contexts;
  ZeroConfigSwitch zeroConfig(service, *registry, card, contexts, activation);

  card.isUsbCard = true;
  // The callback runs inside the switch and appends "exit" to the list where the starter records
  // "start", so one vector shows the order. It also sees the service already stopped. Starting the
  // mode swap first would reverse the two events.
  apMode.SwitchToApMode(zeroConfig, [&] {
    EXPECT_EQ(service.QueryState(), ServiceState::kStopped);
    starter.events.push_back("exit");
  });
  EXPECT_EQ(starter.events, (std::vector<std::string>{"exit", "start"}));
  EXPECT_EQ(starter.program, root.path() / "ZvSwap.exe");
  EXPECT_EQ(starter.arguments, ModeSwapArguments(true));
}

TEST(PosixProcessStarter, PassesArgumentsVerbatimWithoutAShell) {
  testing::TestRoot root;
  // Quotes, a separator and a substitution stay one literal argument.
  const std::filesystem::path target = root / "a b;\"c\" $(touch pwned)";
  PosixProcessStarter starter;
  // The child receives the path as one argument. A shell would split it at the blank and the
  // semicolon and run the substitution, and the file with the literal name would not exist
  // afterwards.
  const std::optional<int> pid = starter.Start("/usr/bin/touch", {"touch", target.string()});
  ASSERT_TRUE(pid);
  int status = 0;
  ASSERT_EQ(waitpid(*pid, &status, 0), *pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(std::filesystem::exists(target));

  // A program that cannot be executed yields no process id, so the caller learns of it from Start
  // itself and has no child to wait for.
  EXPECT_FALSE(starter.Start(root / "missing-program", {"missing-program"}));
}

}  // namespace
}  // namespace tessaly::shell
