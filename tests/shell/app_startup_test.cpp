/*
 * Covers what happens when the program starts: taking the single-instance lock, deciding from the
 * arguments whether the sheet opens, and choosing the help document. The lock and help rules are
 * tested alone first, then together through ApplicationStartup, where a second start either raises
 * the running copy's sheet through its mailbox or shows a message. Real forks, pipes and file
 * descriptors are used, because the lock has to work between processes and vanish with its holder.
 * Each test that touches files makes its own temporary root.
 */
#include "shell/app_startup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "platform/system_root.h"
#include "platform/window_mailbox.h"
#include "shell/posted_commands.h"
#include "support/test_root.h"

namespace tessaly::shell {
namespace {

using resources::Language;

// Runs `body` in a forked child and returns its exit code (or -1).
template <typename Body>
int InChild(Body body) {
  const pid_t pid = ::fork();
  // The child leaves through _exit, so it does not run the parent's exit handlers or flush copied
  // output buffers a second time. The body must return 0 to 255, since an exit status keeps just
  // the low eight bits.
  if (pid == 0) ::_exit(body());
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The same process has to be refused as well as another one. A lock owned per process, such as a
// POSIX fcntl record lock, would let the second Acquire here succeed.
TEST(InstanceLock, SecondAcquireFailsWhileHeldAndSucceedsAfterRelease) {
  testing::TestRoot root;
  const auto folder = platform::RunFolder();
  InstanceLock first = InstanceLock::Acquire(folder);
  ASSERT_EQ(first.state(), InstanceLock::State::Held);
  EXPECT_TRUE(std::filesystem::exists(folder / "KW4400.lock"));

  // A second descriptor in this process and another process both see the copy running.
  EXPECT_EQ(InstanceLock::Acquire(folder).state(), InstanceLock::State::AlreadyRunning);
  EXPECT_EQ(
      InChild([&] { return InstanceLock::Acquire(folder).state() == InstanceLock::State::AlreadyRunning ? 0 : 1; }), 0);

  // A moved-from lock gives nothing up; the destination keeps it.
  InstanceLock moved = std::move(first);
  EXPECT_EQ(InstanceLock::Acquire(folder).state(), InstanceLock::State::AlreadyRunning);
  moved.Release();
  EXPECT_TRUE(InstanceLock::Acquire(folder).held());
}

TEST(InstanceLock, KilledHolderLeavesNoStaleLock) {
  testing::TestRoot root;
  const auto folder = platform::RunFolder();
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    // The child takes the lock, reports through the pipe and then sleeps, so its destructor does
    // not release anything. The parent's read blocks until that report arrives, which removes any
    // race over who acquires first.
    InstanceLock lock = InstanceLock::Acquire(folder);
    const char state = lock.held() ? 'H' : 'N';
    (void)!::write(ready[1], &state, 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char state = 0;
  ASSERT_EQ(::read(ready[0], &state, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(state, 'H');
  EXPECT_EQ(InstanceLock::Acquire(folder).state(), InstanceLock::State::AlreadyRunning);

  ASSERT_EQ(::kill(holder, SIGKILL), 0);
  // Waiting for the killed child makes sure that its descriptors are closed before the lock is
  // tried again.
  ASSERT_EQ(::waitpid(holder, nullptr, 0), holder);
  EXPECT_TRUE(std::filesystem::exists(folder / "KW4400.lock"));  // the file stays, the lock does not
  EXPECT_TRUE(InstanceLock::Acquire(folder).held());
}

TEST(InstanceLock, StartedProgramsDoNotInheritTheLock) {
  testing::TestRoot root;
  InstanceLock lock = InstanceLock::Acquire(platform::RunFolder());
  ASSERT_TRUE(lock.held());
  // The mode-swap program started at the switch to access-point mode would
  // otherwise keep the lock after this copy ends.
  const auto lockFile = InstanceLockFile(platform::RunFolder());
  int found = 0;
  // Each entry is a symbolic link named after an open descriptor and pointing to its file. Links
  // that cannot be read yield an empty path and are skipped. Exactly one match is expected, and it
  // must carry the close-on-exec flag.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (std::filesystem::read_symlink(entry.path(), error) != lockFile) continue;
    ++found;
    const int flags = ::fcntl(std::stoi(entry.path().filename().string()), F_GETFD);
    EXPECT_NE(flags & FD_CLOEXEC, 0);
  }
  EXPECT_EQ(found, 1);
}

TEST(InstanceLock, UnusableFolderRunsUnprotected) {
  testing::TestRoot root;
  // A plain file where the run folder should be: no lock can be made.
  std::ofstream(root / "run") << "not a folder";
  EXPECT_EQ(InstanceLock::Acquire(root / "run").state(), InstanceLock::State::Unprotected);
}

// The arguments are joined with single blanks and the whole text is compared with the switch in
// either case. {"-S", ""} becomes "-S " and {"", "-S"} becomes " -S", so neither matches and the
// sheet opens.
TEST(CommandLine, OnlyTheBareSwitchKeepsTheSheetClosed) {
  const struct {
    std::vector<std::string> arguments;
    bool opensSheet;
  } cases[] = {
      {{}, true},          {{"-S"}, false},    {{"-s"}, false},
      {{"-S", "x"}, true},                      // switch followed by another argument
      {{" -S"}, true},                          // a blank before the switch, given inside the argument
      {{"-S "}, true},     {{"-S", ""}, true},  // an empty second argument still adds a blank
      {{"", "-S"}, true},  {{"/S"}, true},     {{"-SS"}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OpensSheetAfterStartup(CommandLineText(c.arguments)), c.opensSheet)
        << '"' << CommandLineText(c.arguments) << '"';
  }
  const std::vector<std::string> joined{"a b", "c"};
  EXPECT_EQ(CommandLineText(joined), "a b c");
}

// The language code goes in front of the extension, CHN for Traditional Chinese and ENG for the
// others here, 1031 and 2052 included. LocalizedHelpPath keeps ".HLP", while HelpFileFor ends in
// ".html".
TEST(HelpFile, NameFollowsTheLanguage) {
  const struct {
    Language language;
    const char* hlp;
    const char* document;
  } cases[] = {
      {Language::TraditionalChinese, "/opt/tessaly/TessalyCHN.HLP", "/opt/tessaly/TessalyCHN.html"},
      {Language::English, "/opt/tessaly/TessalyENG.HLP", "/opt/tessaly/TessalyENG.html"},
      {static_cast<Language>(1031), "/opt/tessaly/TessalyENG.HLP", "/opt/tessaly/TessalyENG.html"},
      {static_cast<Language>(2052), "/opt/tessaly/TessalyENG.HLP", "/opt/tessaly/TessalyENG.html"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LocalizedHelpPath("/opt/tessaly/Tessaly.HLP", c.language), c.hlp);
    EXPECT_EQ(HelpFileFor("/opt/tessaly/Tessaly", c.language), c.document);
  }
  // The executable's own extension gives way to the help extension.
  EXPECT_EQ(HelpFileFor("/opt/tessaly/Tessaly.exe", Language::TraditionalChinese), "/opt/tessaly/TessalyCHN.html");
  // Only the final extension is localized, not a folder that carries ".HLP".
  EXPECT_EQ(LocalizedHelpPath("C:\\a.HLP\\Tessaly.HLP", Language::English), "C:\\a.HLP\\TessalyENG.HLP");
  EXPECT_EQ(HelpFileFor("/srv/old.HLP/Tessaly", Language::English), "/srv/old.HLP/TessalyENG.html");
  // The extension is matched with its case, so a lower-case ".hlp" comes back unchanged.
  EXPECT_EQ(LocalizedHelpPath("/opt/tessaly/Tessaly.hlp", Language::English), "/opt/tessaly/Tessaly.hlp");
}

TEST(HelpFile, LocaleDecidesTheDocument) {
  EXPECT_EQ(HelpFileFor("/x/Tessaly", resources::LanguageFromLocale("zh_TW.UTF-8")).filename(), "TessalyCHN.html");
  EXPECT_EQ(HelpFileFor("/x/Tessaly", resources::LanguageFromLocale("zh_CN.UTF-8")).filename(), "TessalyENG.html");
  EXPECT_EQ(HelpFileFor("/x/Tessaly", resources::LanguageFromLocale("en_US.UTF-8")).filename(), "TessalyENG.html");
}

TEST(HelpFile, SearchPrefersTheExecutablesFolderThenFallsBack) {
  testing::TestRoot root;
  const auto bin = root / "bin";
  const auto source = root / "src-tree";
  const auto sourceHelp = source / "src" / "resources" / "help";
  std::filesystem::create_directories(bin);
  std::filesystem::create_directories(sourceHelp);
  std::ofstream(sourceHelp / "TessalyENG.html") << "en";
  std::ofstream(sourceHelp / "TessalyCHN.html") << "zh";

  // A build tree: nothing next to the program (named in lower case), the source tree has both.
  const auto exe = bin / "tessaly";
  const auto folders = HelpSearchFolders(exe, source);
  ASSERT_EQ(folders.size(), 3u);
  EXPECT_EQ(folders.front(), bin);
  EXPECT_EQ(FindHelpDocument(exe, Language::TraditionalChinese, folders), sourceHelp / "TessalyCHN.html");

  // An installed document next to the program wins, under the program's own name first.
  std::ofstream(bin / "TessalyENG.html") << "installed";
  // The program is named "tessaly", yet "TessalyENG.html" beside it is found and beats the source
  // tree. Once "tessalyENG.html" exists too, the program's exact name takes precedence over it.
  EXPECT_EQ(FindHelpDocument(exe, Language::English, folders), bin / "TessalyENG.html");
  std::ofstream(bin / "tessalyENG.html") << "own";
  EXPECT_EQ(FindHelpDocument(exe, Language::English, folders), bin / "tessalyENG.html");

  EXPECT_EQ(FindHelpDocument(exe, Language::English, HelpSearchFolders(root / "elsewhere" / "tessaly")), std::nullopt);
}

// Nobody listens on a mailbox here, so the second start has to fall back to the message. The
// language is changed in between to show that the text follows the second copy's own inputs, not
// the running copy's.
TEST(ApplicationStartup, SecondCopyShowsMessageAndStops) {
  testing::TestRoot root;
  StartupInputs inputs;
  inputs.lockFolder = platform::RunFolder();
  inputs.arguments = {"-s"};
  inputs.executable = root / "bin" / "Tessaly";
  inputs.language = Language::English;

  std::vector<std::string> shown;
  const auto show = [&](const std::string& text) { shown.push_back(text); };
  ApplicationStartup first;
  ASSERT_TRUE(first.Start(inputs, show));
  EXPECT_TRUE(shown.empty());
  EXPECT_FALSE(first.openSheetAfterStartup());
  ASSERT_TRUE(first.lock().has_value());
  EXPECT_TRUE(first.lock()->held());
  // No document anywhere: the rule's path next to the program.
  EXPECT_EQ(first.helpFile(), root / "bin" / "TessalyENG.html");

  ApplicationStartup second;
  inputs.language = Language::TraditionalChinese;
  EXPECT_FALSE(second.Start(inputs, show));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], resources::LoadString(232, Language::TraditionalChinese));
  EXPECT_FALSE(second.lock().has_value());

  // The first copy is unaffected and still holds the lock.
  EXPECT_TRUE(first.lock()->held());
  EXPECT_EQ(InstanceLock::Acquire(inputs.lockFolder).state(), InstanceLock::State::AlreadyRunning);
}

TEST(ApplicationStartup, SecondStartBringsTheRunningCopysSheetForwardInsteadOfTheMessage) {
  testing::TestRoot root;
  StartupInputs inputs;
  inputs.lockFolder = platform::RunFolder();
  inputs.executable = root / "bin" / "Tessaly";
  ApplicationStartup first;
  ASSERT_TRUE(first.Start(inputs, nullptr));

  // The running copy's main window mailbox.
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<std::uint32_t> posted;
  // Declared after the mutex, the condition and the vector its callback captures, so it is
  // destroyed before them.
  platform::MailboxListener mailbox;
  ASSERT_TRUE(mailbox.Start(platform::MailboxPath(inputs.lockFolder, kMainWindowTitle),
                            [&](std::uint32_t command, std::uint32_t) {
                              const std::lock_guard<std::mutex> guard(mutex);
                              posted.push_back(command);
                              arrived.notify_all();
                            }));

  std::vector<std::string> shown;
  ApplicationStartup second;
  EXPECT_FALSE(second.Start(inputs, [&](const std::string& text) { shown.push_back(text); }));
  EXPECT_TRUE(shown.empty()) << "the raised sheet is the answer";
  EXPECT_FALSE(second.lock().has_value());
  std::unique_lock<std::mutex> lock(mutex);
  // The predicate covers a command that arrived before the wait began. The 20 seconds are an upper
  // limit that is reached only when nothing is posted.
  arrived.wait_for(lock, std::chrono::seconds(20), [&] { return !posted.empty(); });
  EXPECT_EQ(posted, std::vector<std::uint32_t>{kShowSheetCommand});
  EXPECT_EQ(ActionOfPostedCommand(kShowSheetCommand), PostedAction::kShowSheet);
  // Stop is called without the mutex, because the callback locks the same one.
  lock.unlock();
  mailbox.Stop();
}

TEST(ApplicationStartup, FindsTheHelpDocumentInTheSourceTree) {
  testing::TestRoot root;
  StartupInputs inputs;
  inputs.lockFolder = platform::RunFolder();
  inputs.executable = root / "build" / "Tessaly";
  inputs.language = Language::TraditionalChinese;
  // The source folder joins the search list, so the document is found although nothing lies beside
  // the executable. No arguments are given, hence the sheet opens.
  inputs.helpFolders = HelpSearchFolders(inputs.executable, TESSALY_SOURCE_DIR);
  ApplicationStartup app;
  ASSERT_TRUE(app.Start(inputs, nullptr));
  EXPECT_TRUE(app.openSheetAfterStartup());
  EXPECT_EQ(app.helpFile(), std::filesystem::path(TESSALY_SOURCE_DIR) / "src/resources/help/TessalyCHN.html");
}

}  // namespace
}  // namespace tessaly::shell
