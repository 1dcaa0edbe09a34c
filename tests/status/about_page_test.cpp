/*
 * Drives the about page against a fake card, a fake interface list and dated files in a test root,
 * then reads the texts it left in a recording view. Most page tests adjust the fakes first, build
 * the page, and call OnInitPage for the version, EEPROM and MAC rows. OnActivate then fills the IP
 * rows and starts a refresh that runs when the manual clock is advanced. The last tests call the
 * version parser, the file date, the route table parser and the Linux interface source directly,
 * the last of these on the real system.
 */
#include "status/about_page.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <fstream>

#include "driver/card_state.h"
#include "driver/oid_catalog.h"
#include "driver/oid_channel.h"
#include "platform/manual_clock.h"
#include "status/file_version.h"
#include "status/net_interfaces.h"
#include "status/status_fakes.h"
#include "support/test_root.h"

namespace tessaly::status {
namespace {

using namespace about_ids;
using namespace std::chrono_literals;
using testing::FakeCard;
using testing::RecordingView;

// Tests change the public list between refreshes to play a changing network, and read the call
// count to see how often the page asked.
class FakeInterfaces final : public NetInterfaceSource {
 public:
  std::vector<NetInterface> List() override {
    ++calls;
    return interfaces;
  }
  std::vector<NetInterface> interfaces;
  int calls = 0;
};

// Writes `content` to `file` and dates it at noon local time on the given day.
void WriteDatedFile(const std::filesystem::path& file, const std::string& content, int year, int month, int day) {
  std::filesystem::create_directories(file.parent_path());
  // The temporary stream is closed at the end of this statement, so no late write can replace the
  // date set below.
  std::ofstream(file) << content;
  std::tm local{};
  // std::tm counts years from 1900 and months from 0, so March 2021 is stored as 121 and 2.
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = 12;
  // A negative value lets mktime work out whether daylight saving applies on that day; a fixed 0
  // could shift the hour.
  local.tm_isdst = -1;
  const timespec times[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
  // In a helper, ASSERT returns from the helper alone: the failure is recorded, but the calling
  // test runs on.
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

const std::vector<std::uint8_t> kCardMac{0x00, 0x0C, 0x43, 0x12, 0x34, 0x56};

class AboutPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    channel.SetDevicePath("card0");
    card.osVersionCode = driver::kOsWinXp;
    card.devicePath = (root / "run/card0").string();
    // Only the first two bytes reach the page, as "2.5"; the two nines must not appear.
    fake.Answer(driver::OID_CARD_EEPROM_VERSION, {2, 5, 9, 9});
    fake.Answer(driver::OID_802_3_CURRENT_ADDRESS, kCardMac);
    WriteDatedFile(program.executable, "binary", 2021, 3, 4);
    // The entries test the choice of interface: lo has an all-zero address, eth0 differs from the
    // card in the last byte only, and wlan0 matches. wlan0 also has two addresses and two
    // gateways, of which the page shows the first.
    interfaces.interfaces = {
        {"lo", {0, 0, 0, 0, 0, 0}, {{"127.0.0.1", "255.0.0.0"}}, {}},
        {"eth0", {0x00, 0x0C, 0x43, 0x12, 0x34, 0x57}, {{"10.0.0.5", "255.0.0.0"}}, {"10.0.0.1"}},
        {"wlan0",
         kCardMac,
         {{"192.168.7.20", "255.255.255.0"}, {"192.168.8.20", "255.255.0.0"}},
         {"192.168.7.1", "192.168.7.2"}},
    };
  }

  // The page is built on request rather than in the fixture, so that a test can change the program
  // data, files or answers beforehand.
  std::unique_ptr<CAboutPage> MakePage() {
    return std::make_unique<CAboutPage>(view, channel, card, clock, interfaces, resources::Language::English, program);
  }

  // Members are built in this order and destroyed in reverse: the channel needs the fake and the
  // clock, and the program path needs the root.
  tessaly::testing::TestRoot root;
  FakeCard fake;
  platform::ManualClock clock;
  driver::OidChannel channel{fake, clock};
  driver::CardState card;
  RecordingView view;
  FakeInterfaces interfaces;
  ProgramFile program{"1.2.3", root / "bin/tessaly"};
};

TEST_F(AboutPageTest, InitialisationShowsVersionsEepromAndMac) {
  WriteDatedFile(card.devicePath + ".version", "3.1.0.7\n", 2020, 12, 25);
  auto page = MakePage();
  page->OnInitPage();
  EXPECT_EQ(view.Text(kProgramVersion), "1.2.3.0");
  EXPECT_EQ(view.Text(kProgramDate), "03-04-2021");
  EXPECT_EQ(view.Text(kDriverVersion), "3.1.0.7");
  EXPECT_EQ(view.Text(kDriverDate), "12-25-2020");
  EXPECT_EQ(view.Text(kEepromVersion), "2.5");
  EXPECT_TRUE(view.IsVisible(kEepromVersion));
  EXPECT_EQ(view.Text(kMacAddress), "00-0C-43-12-34-56");
  EXPECT_EQ(view.Text(1173), "ZvConfig Version :");
  EXPECT_EQ(view.Text(1181), "Sub Mask :");
}

TEST_F(AboutPageTest, EepromRowDisappearsWhenTheDriverLacksTheOid) {
  fake.answers.erase(driver::OID_CARD_EEPROM_VERSION);
  auto page = MakePage();
  page->OnInitPage();
  // Without an answer from the card both the value and its label are hidden, while the other rows
  // stay.
  EXPECT_FALSE(view.IsVisible(kEepromVersion));
  EXPECT_FALSE(view.IsVisible(kEepromLabel));
  EXPECT_TRUE(view.IsVisible(kMacAddress));
}

TEST_F(AboutPageTest, DriverRowSources) {
  const std::string versionFile = card.devicePath + ".version";
  struct Case {
    const char* name;
    std::int32_t osCode;
    const char* fileContent;  // nullptr: no file
    const char* version;
    const char* date;
  };
  const Case cases[] = {
      {"no version file: the program's own", driver::kOsWinXp, nullptr, "1.2.3.0", "03-04-2021"},
      {"malformed file: empty", driver::kOsWinXp, "version three", "", ""},
      {"oversized part: empty", driver::kOsWinXp, "1.65536", "", ""},
      {"short version padded", driver::kOsWin98, "4.2", "4.2.0.0", "07-01-2019"},
      {"system without a driver file", driver::kOsWin95, "4.2", "1.2.3.0", "03-04-2021"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the previous case's file, which would otherwise still be there for a case that has
    // none. The view is shared by all cases, so the empty rows also prove that older text was
    // cleared.
    std::filesystem::remove(versionFile);
    if (c.fileContent) WriteDatedFile(versionFile, c.fileContent, 2019, 7, 1);
    card.osVersionCode = c.osCode;
    auto page = MakePage();
    page->OnInitPage();
    EXPECT_EQ(view.Text(kDriverVersion), c.version);
    EXPECT_EQ(view.Text(kDriverDate), c.date);
  }
}

TEST_F(AboutPageTest, UnparsableProgramVersionLeavesTheRowEmpty) {
  program.version = "dev";
  auto page = MakePage();
  page->OnInitPage();
  EXPECT_EQ(view.Text(kProgramVersion), "");
  // The executable exists and has a date, yet the date is left out along with the unreadable
  // version.
  EXPECT_EQ(view.Text(kProgramDate), "");
}

TEST_F(AboutPageTest, IpRowFromTheInterfaceWithTheCardsMac) {
  auto page = MakePage();
  page->OnInitPage();
  page->OnActivate();
  EXPECT_EQ(view.Text(kIpAddress), "192.168.7.20");
  EXPECT_EQ(view.Text(kSubnetMask), "255.255.255.0");
  EXPECT_EQ(view.Text(kGateway), "192.168.7.1");

  // A new address shows within one 5-second period.
  interfaces.interfaces[2].addresses = {{"192.168.9.4", "255.255.255.128"}};
  interfaces.interfaces[2].gateways.clear();
  clock.Advance(5000ms);
  EXPECT_EQ(view.Text(kIpAddress), "192.168.9.4");
  EXPECT_EQ(view.Text(kSubnetMask), "255.255.255.128");
  EXPECT_EQ(view.Text(kGateway), "");

  // Card without IP configuration: all three empty.
  interfaces.interfaces.pop_back();
  clock.Advance(5000ms);
  // wlan0 was the last entry, so removing it leaves only lo and eth0, neither of which has the
  // card's address.
  EXPECT_EQ(view.Text(kIpAddress), "");
  EXPECT_EQ(view.Text(kSubnetMask), "");
}

// An unread MAC is shown as zeros, which is also the hardware address of lo. Comparing the two
// alone would pick the loopback, so the page must treat an unread address as no match.
TEST_F(AboutPageTest, UnreadMacMatchesNoInterface) {
  fake.answers.erase(driver::OID_802_3_CURRENT_ADDRESS);
  auto page = MakePage();
  page->OnInitPage();
  page->OnActivate();
  EXPECT_EQ(view.Text(kMacAddress), "00-00-00-00-00-00");
  EXPECT_EQ(view.Text(kIpAddress), "");  // not the loopback's 127.0.0.1
}

TEST_F(AboutPageTest, RefreshesOnlyWhileActive) {
  auto page = MakePage();
  page->OnInitPage();
  page->OnActivate();
  clock.Advance(10000ms);
  // One listing on activation and one at each of 5 and 10 seconds.
  EXPECT_EQ(interfaces.calls, 3);
  page->OnDeactivate();
  clock.Advance(20000ms);
  EXPECT_EQ(interfaces.calls, 3);
  EXPECT_EQ(clock.ActiveCount(), 0u);
}

// Missing parts become 0, leading zeros are dropped and outer white space is ignored. Each part
// must fit in 16 bits, so 65535 passes and 65536 fails; empty parts, a fifth part, signs and inner
// spaces are refused.
TEST(FileVersionTest, Parse) {
  const std::pair<const char*, const char*> good[] = {
      {"1", "1.0.0.0"}, {"0.1.0", "0.1.0.0"}, {" 5.10.2.65535\n", "5.10.2.65535"}, {"007.1", "7.1.0.0"}};
  for (const auto& [text, shown] : good) {
    const auto version = ParseFileVersion(text);
    ASSERT_TRUE(version) << text;
    EXPECT_EQ(FileVersionText(*version), shown);
  }
  for (const char* bad : {"", "  ", "1.2.3.4.5", "1..2", "1.", ".1", "65536", "-1", "1.2a", "a.b", "1 .2"}) {
    EXPECT_FALSE(ParseFileVersion(bad)) << bad;
  }
}

TEST(FileVersionTest, DateOfAMissingFileIsEmpty) {
  tessaly::testing::TestRoot root;
  EXPECT_EQ(FileDateText(root / "absent"), "");
  // The date of the running test binary varies, so only the length of MM-DD-YYYY is checked.
  EXPECT_EQ(FileDateText("/proc/self/exe").size(), 10u);
}

TEST(DefaultGatewaysTest, ParsesRouteTable) {
  // Addresses as the kernel prints them on a little-endian host.
  const std::string table =
      "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
      "wlan0\t00000000\t0107A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
      "wlan0\t0007A8C0\t00000000\t0001\t0\t0\t600\t00FFFFFF\t0\t0\t0\n"
      "eth0\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n"
      "eth1\t00000000\t0100000A\t0002\t0\t0\t0\t00000000\t0\t0\t0\n"
      "garbage line\n"
      "wlan0\t00000000\tZZ07A8C0\t0003\n"
      "wlan0\t00000000\t0207A8C0\t0003\t0\t0\t700\t00000000\t0\t0\t0\n";
  // The hex digits hold the bytes in reverse: 0107A8C0 is C0 A8 07 01, or 192.168.7.1. A row
  // counts only with destination 0, a gateway and the up flag (bit 0), so flags 0003 pass and 0002
  // do not. Unreadable rows are skipped without losing the good one after them.
  const auto gateways = ParseDefaultGateways(table);
  ASSERT_EQ(gateways.size(), 1u);  // eth0 has no gateway, eth1's route is down
  EXPECT_EQ(gateways.at("wlan0"), (std::vector<std::string>{"192.168.7.1", "192.168.7.2"}));
}

// Reads the real interfaces, so the machine running it needs a loopback named lo with its usual
// IPv4 address.
TEST(LinuxNetInterfacesTest, ListsLoopback) {
  LinuxNetInterfaceSource source;
  const auto list = source.List();
  const auto lo = std::find_if(list.begin(), list.end(), [](const NetInterface& i) { return i.name == "lo"; });
  ASSERT_NE(lo, list.end());
  ASSERT_FALSE(lo->addresses.empty());
  EXPECT_EQ(lo->addresses.front().address, "127.0.0.1");
  EXPECT_EQ(lo->addresses.front().mask, "255.0.0.0");
  EXPECT_EQ(lo->hardwareAddress, std::vector<std::uint8_t>(6, 0));
}

}  // namespace
}  // namespace tessaly::status
