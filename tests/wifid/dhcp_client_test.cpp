/*
 * Checks the DHCP client in two steps: first the argument list alone, then real child processes.
 * The fixture writes a small shell script that records its arguments, so a test can start it
 * through DhcpClient or ChildProcess and read back what arrived. The last test uses the
 * short-lived program `true` to see how an exit is noticed and when a restart is allowed.
 */
#include "wifi/dhcp_client.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "support/test_root.h"

namespace tessaly::wifi {
namespace {

namespace fs = std::filesystem;

TEST(DhcpClient, AsksForBothAddressFamiliesOnTheOneInterfaceInTheForeground) {
  const std::vector<std::string> args = DhcpClientArguments("dhcpcd", "wlan1");
  ASSERT_FALSE(args.empty());
  EXPECT_EQ(args.front(), "dhcpcd");
  EXPECT_EQ(args.back(), "wlan1") << "the interface is the one operand";
  for (const char* option : {"--nobackground", "--ipv4", "--ipv6"}) {
    EXPECT_NE(std::find(args.begin(), args.end(), option), args.end()) << option;
  }
  // Each of these would limit the client to one address family and so undo the pair asked for
  // above.
  for (const char* onlyOne : {"-4", "-6", "--ipv4only", "--ipv6only"}) {
    EXPECT_EQ(std::find(args.begin(), args.end(), onlyOne), args.end()) << onlyOne;
  }
}

// A stand-in for dhcpcd that writes down its arguments, one a line, and
// waits to be stopped.
class DhcpClientTest : public ::testing::Test {
 protected:
  DhcpClientTest() {
    // The arguments go to a .tmp file that is then renamed, so Recorded, which waits for the final
    // name, cannot read half a list. `exec` lets sleep take over the shell's process, so a signal
    // to the child's pid reaches it directly.
    std::ofstream(program) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" << record.string()
                           << ".tmp\"\nmv \"" << record.string() << ".tmp\" \"" << record.string()
                           << "\"\nexec sleep 60\n";
    fs::permissions(program, fs::perms::owner_all);
  }

  std::string Recorded() {
    // Waits at most 500 times 10 ms, about five seconds; if the file never comes, the result is
    // empty and the comparison fails.
    for (int i = 0; i < 500 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(record);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  testing::TestRoot root;
  fs::path program = root / "fake-dhcpcd";
  fs::path record = root / "arguments";
};

TEST_F(DhcpClientTest, RunsWhileAskedAndIsGoneWhenStopped) {
  DhcpClient client("wlan1", program.string());
  ASSERT_TRUE(client.KeepRunning());
  EXPECT_EQ(Recorded(), "--nobackground\n--ipv4\n--ipv6\nwlan1\n");
  EXPECT_TRUE(client.Running());
  EXPECT_TRUE(client.KeepRunning()) << "a running client is not started twice";
  client.Stop();
  EXPECT_FALSE(client.Running());
}

TEST_F(DhcpClientTest, AMissingProgramIsReportedNotFatal) {
  DhcpClient client("wlan1", (root / "no-such-dhcpcd").string());
  EXPECT_FALSE(client.KeepRunning());
  EXPECT_FALSE(client.Running());
  client.Stop();
}

TEST_F(DhcpClientTest, TheChildIsStoppedWithItsOwner) {
  pid_t pid = -1;
  {
    ChildProcess child;
    ASSERT_TRUE(child.Start({program.string(), "wlan1"}));
    pid = child.pid();
    ASSERT_GT(pid, 0);
    // Signal 0 delivers nothing and only asks whether the pid exists. An ended child that is not
    // reaped still counts as existing, so the check after the scope proves the reaping too.
    EXPECT_EQ(::kill(pid, 0), 0);
  }
  EXPECT_NE(::kill(pid, 0), 0) << "stopped and reaped when the bridge lets go";
}

// The bridge learns of a helper's end from poll(), without asking, and a
// helper may start again at once unless it died within the pause after its
// start.
TEST_F(DhcpClientTest, AChildsEndIsSeenWithoutAskingAndOnlyAQuickDeathWaits) {
  ChildProcess child;
  ASSERT_TRUE(child.Start({"true"}));
  ASSERT_GE(child.ExitNotice(), 0) << "a kernel with pidfds";
  pollfd ended{child.ExitNotice(), POLLIN, 0};
  ASSERT_EQ(::poll(&ended, 1, 10000), 1);
  EXPECT_FALSE(child.Running());
  EXPECT_EQ(child.ExitNotice(), -1) << "reaped";
  EXPECT_FALSE(child.MayRestart()) << "it died within the pause: a crash loop waits";

  // With a pause of zero even a program that ends at once has outlived it.
  ChildProcess steady(std::chrono::milliseconds(0));
  ASSERT_TRUE(steady.Start({"true"}));
  pollfd steadyEnded{steady.ExitNotice(), POLLIN, 0};
  ASSERT_EQ(::poll(&steadyEnded, 1, 10000), 1);
  EXPECT_FALSE(steady.Running());
  EXPECT_TRUE(steady.MayRestart()) << "past the pause: started again at once";
}

}  // namespace
}  // namespace tessaly::wifi
