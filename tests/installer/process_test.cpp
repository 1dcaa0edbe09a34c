// Whole processes: cardsetup-run loads the library and runs an entry point
// against a private system root, with the fixture program standing in for
// a running utility and for the programs the library starts.
#include <gtest/gtest.h>

#include "platform/system_root.h"
#include "platform/window_mailbox.h"
#include "prepared_root.h"
#include "shell/app_startup.h"
#include "support/process.h"
#include "support/sim_programs.h"

#include <cstdlib>
#include <thread>

namespace tessaly::installer {
namespace {

using tessaly::testing::RunProgram;
using testing::PreparedRoot;
using testing::ReadText;
using testing::WriteText;

// Returns what the program printed. A bad exit code is recorded as a failure together with the
// error output, but the test goes on, because gtest's ASSERT macros cannot be used in a function
// that returns a value.
std::string RunCardsetup(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{CARDSETUP_RUN_BIN};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const auto result = RunProgram(argv, std::chrono::seconds(30));
  EXPECT_EQ(result.exitCode, 0) << result.err;
  return result.out;
}

// The newline ties the match to the end of a line, so "RESULT 0" is not found in "RESULT 01". The
// start is not tied: text before it on the same line is accepted.
bool Has(const std::string& out, const std::string& line) {
  return out.find(line + "\n") != std::string::npos;
}

// Waits for the READY line, which the fixture prints only once its mailbox is listening. Without
// that wait the library could look for the window too early. Command 18 ends the fixture; any
// failure gives null.
std::unique_ptr<tessaly::testing::Process> StartWindow(const std::string& program, const std::string& title) {
  auto window = tessaly::testing::Process::Start({program, "--window", title, "18"});
  std::string line;
  if (!window || !window->ReadLine(line, std::chrono::seconds(10)) || line.rfind("READY", 0) != 0) return nullptr;
  return window;
}

// No settings are written, so the library has to look for this title by itself. The fixture prints
// commands in the order they arrive: 2022 first, then 18, on which it exits with 0. The second run
// finds no window, takes the other path and still succeeds.
TEST(CardsetupRun, EndsARunningUtilityThroughItsWindowThenFindsNone) {
  PreparedRoot root;
  auto utility = StartWindow(CARDSETUP_FIXTURE_BIN, "Wireless LAN Monitor Utility");
  ASSERT_TRUE(utility);
  const std::string out = RunCardsetup({"WLAN_Uninstall", "--os", "2000"});
  EXPECT_TRUE(Has(out, "TRACE ==> Kill process (PostMessage).")) << out;
  std::string line;
  ASSERT_TRUE(utility->ReadLine(line, std::chrono::seconds(10)));
  EXPECT_EQ(line, "COMMAND 2022");
  ASSERT_TRUE(utility->ReadLine(line, std::chrono::seconds(10)));
  EXPECT_EQ(line, "COMMAND 18");
  EXPECT_EQ(utility->Wait(std::chrono::seconds(10)), 0);

  const std::string again = RunCardsetup({"WLAN_Uninstall", "--os", "2000"});
  EXPECT_TRUE(Has(again, "TRACE ==> Kill process (KillProgram).")) << again;
  EXPECT_TRUE(Has(again, "RESULT 0"));
}

TEST(CardsetupRun, EndsAUtilityFoundByItsProgramName) {
  PreparedRoot root;
  // The configured value has a folder and an extension, while the running program is plain
  // "Tessaly". The process is found only if both are left out of the comparison.
  root.Settings("[INSTALLDIRS]\nQuilletFile=C:\\Program Files\\Tessaly.exe\n");
  const auto program = root.root / "bin" / "Tessaly";
  std::filesystem::create_directories(program.parent_path());
  std::filesystem::copy_file(CARDSETUP_FIXTURE_BIN, program);
  // The title differs from the one the library looks for, so the search by window title fails and
  // the process name has to lead to the window. On this path 18 is the first command to arrive.
  auto utility = StartWindow(program.string(), "A title of its own");
  ASSERT_TRUE(utility);
  const std::string out =
      RunCardsetup({"WLAN_Uninstall", "--os", "2000", "--property", "WLANCARDINSTALLDIR=Software\\Card"});
  EXPECT_TRUE(Has(out, "TRACE ==> Kill process (KillProgram).")) << out;
  std::string line;
  ASSERT_TRUE(utility->ReadLine(line, std::chrono::seconds(10)));
  EXPECT_EQ(line, "COMMAND 18");
  EXPECT_EQ(utility->Wait(std::chrono::seconds(10)), 0);
}

TEST(CardsetupRun, InstallStartsTheSupplicantInstallerAndPrintsItsMessages) {
  PreparedRoot root;
  root.Settings(testing::kCardSettings);
  // The fixture takes the installer's place under its name and writes that name and its arguments
  // to started.log.
  std::filesystem::copy_file(CARDSETUP_FIXTURE_BIN, root.utility / "AegisI5.exe");
  const std::string out = RunCardsetup({"WLAN_Install", "--property", "WLANCARDINSTALLDIR=Software\\Card"});
  const auto lines = tessaly::testing::SplitLines(out);
  ASSERT_GE(lines.size(), 6u) << out;
  EXPECT_EQ(lines[0], "COMMONDATA 2 0 \"\"");
  // The sixth line, after the same five progress messages that the in-process install test lists.
  EXPECT_EQ(lines[5], "ACTIONSTART \"WlanInstall\" \"Install Driver...\" \"\"");
  EXPECT_TRUE(Has(out, "TRACE ==>" + (root.utility / "AegisI5.exe").string() + " -vendor zevrant -silent -install"));
  EXPECT_EQ(lines.back(), "RESULT 0");
  // The installer runs on its own; give it the time it needs to write.
  for (int i = 0; i < 100 && ReadText(root.root / "started.log").empty(); ++i) {
    // Up to 100 rounds of 50 ms, so at most about 5 seconds. A log that does not exist yet reads
    // as empty, which keeps the loop waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(ReadText(root.root / "started.log"), "AegisI5.exe -vendor zevrant -silent -install\n");
}

// Feeds all six entry points a settings file with broken bytes, a line of 200000 characters, an id
// of 100000, counts of 999 and driver names that lead out of their folder. Each must still report
// 0. They run one after another on the same root, so later ones also meet what earlier ones left.
TEST(CardsetupRun, BadSettingsLoseNothingOutsideTheNamedSteps) {
  PreparedRoot root;
  std::string garbage = "\x01\x02\xff\xfe[CURRENTDEVICE\n" + std::string(200000, 'z') + "\n";
  garbage += "[CURRENTDEVICE]\nCURRENT_DEV_ID=" + std::string(100000, 'A') + "\nCURRENT_DEV_NUM=999\n";
  garbage += "[INFFILES]\nINF_FILE_NUM=999\n[2KXPDRIVERFILES]\n1=..\\..\\keep.txt\n2=/etc/passwd\n";
  // The length is given because the text starts with three zero bytes; built from the pointer
  // alone, the string would be empty.
  garbage += std::string("\0\0\0binary", 9);
  root.Settings(garbage);
  WriteText(root.root / "keep.txt", "keep");
  WriteText(root.windows / "INF" / "oem1.inf", "unrelated");
  for (const char* entry : {"WLAN_Install", "WLAN_Uninstall", "WLAN_InitUninstall", "WLAN_UnInstallPrevious",
                            "WLAN_Additional", "WLAN_ReInstall"}) {
    const std::string out = RunCardsetup({entry, "--property", "WLANCARDINSTALLDIR=Software\\Card"});
    EXPECT_TRUE(Has(out, "RESULT 0")) << entry;
  }
  EXPECT_EQ(ReadText(root.root / "keep.txt"), "keep");
  EXPECT_TRUE(std::filesystem::exists(root.windows / "INF" / "oem1.inf"));
}

// Both an unknown entry point and an unsupported system name end with exit code 2, while help
// prints to standard output and ends with 0.
TEST(CardsetupRun, RefusesUnknownEntriesAndOptions) {
  const auto bad = RunProgram({CARDSETUP_RUN_BIN, "WLAN_Nothing"});
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_NE(bad.err.find("unknown entry point"), std::string::npos);
  EXPECT_EQ(RunProgram({CARDSETUP_RUN_BIN, "WLAN_Install", "--os", "95"}).exitCode, 2);
  const auto help = RunProgram({CARDSETUP_RUN_BIN, "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("usage: cardsetup-run"), std::string::npos);
}

// The same two runs as with the fixture, but against the real utility and a simulated card, so its
// own window mailbox and instance lock are covered. A build without the windows has no program to
// start and skips the test.
TEST(CardsetupRun, UninstallEndsTheRunningUtilityAndItsInstanceLock) {
  if (std::string(TESSALY_BIN).empty()) GTEST_SKIP() << "built without the windows";
  PreparedRoot root;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::setenv("XDG_RUNTIME_DIR", (root.root / "xdg").c_str(), 1);
  std::filesystem::create_directories(root.root / "xdg");
  std::filesystem::permissions(root.root / "xdg", std::filesystem::perms::owner_all);
  tessaly::testing::SimCard card = tessaly::testing::StartSimCard();
  ASSERT_FALSE(card.devicePath.empty()) << "the simulated card did not come up";

  auto utility = tessaly::testing::Process::Start({TESSALY_BIN, "-S"});
  ASSERT_TRUE(utility);
  const auto mailbox = platform::MailboxPath(platform::RunFolder(), "Wireless LAN Monitor Utility");
  // Waits up to 400 x 50 ms, about 20 seconds, but stops as soon as the utility has ended, so a
  // failed start is reported early.
  for (int i = 0; i < 400 && utility->Running() && !platform::MailboxExists(mailbox); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(platform::MailboxExists(mailbox)) << "Tessaly does not listen on its window's mailbox";
  // The running utility holds the lock, so a second attempt must not get it.
  EXPECT_FALSE(shell::InstanceLock::Acquire(platform::RunFolder()).held());

  const std::string out = RunCardsetup({"WLAN_Uninstall", "--os", "2000"});
  EXPECT_TRUE(Has(out, "TRACE ==> Kill process (PostMessage).")) << out;
  EXPECT_EQ(utility->Wait(std::chrono::seconds(20)), 0);
  // Wait has returned, so the process is gone. The lock can be taken again and the mailbox no
  // longer exists, which lets the next run find nothing to end.
  EXPECT_TRUE(shell::InstanceLock::Acquire(platform::RunFolder()).held());
  EXPECT_FALSE(platform::MailboxExists(mailbox));

  const std::string again = RunCardsetup({"WLAN_Uninstall", "--os", "2000"});
  EXPECT_TRUE(Has(again, "TRACE ==> Kill process (KillProgram).")) << again;
  EXPECT_TRUE(Has(again, "RESULT 0"));
}

}  // namespace
}  // namespace tessaly::installer
