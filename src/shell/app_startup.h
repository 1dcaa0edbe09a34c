#pragma once
// Start-up of the tray utility, before any window exists: the single-instance
// lock, the "-S" switch and the help document chosen by language. Plain
// logic; the windowed program shows the message and runs the tray dialog.
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "resources/string_table.h"

namespace tessaly::shell {

// Name of the lock that marks a running copy of the utility.
inline constexpr std::string_view kInstanceLockName = "KW4400";

// The single-instance lock: an exclusive flock on "<folder>/<name>.lock",
// held on an open descriptor for as long as the object lives. The kernel
// drops the lock when the process dies however it ends, so a lock file left
// behind by a killed copy never blocks the next start. The file itself is
// never removed: unlinking a locked file would let two copies lock two
// different files of the same name.
std::filesystem::path InstanceLockFile(const std::filesystem::path& folder, std::string_view name = kInstanceLockName);

class InstanceLock {
 public:
  enum class State {
    Held,            // this object holds the lock
    AlreadyRunning,  // another open descriptor (another copy) holds it
    Unprotected,     // the lock could not be set up at all; run without it
  };

  // Creates the folder when missing and tries the lock without waiting.
  static InstanceLock Acquire(const std::filesystem::path& folder, std::string_view name = kInstanceLockName);

  InstanceLock(InstanceLock&& other) noexcept;
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock();

  State state() const { return state_; }
  bool held() const { return state_ == State::Held; }

  // Gives the lock up early (the destructor does the same).
  void Release();

 private:
  InstanceLock(int fd, State state) : fd_(fd), state_(state) {}
  int fd_ = -1;
  State state_ = State::Unprotected;
};

// The whole command-line text after the program name: argv[1..] joined with
// single blanks. A Unix argument vector has no text between the arguments,
// so an argument's own blanks (" -S" given as one argument) are kept and a
// blank before the first argument can only come from the argument itself.
std::string CommandLineText(std::span<const std::string> arguments);

// False only when the text equals "-S" without regard to case; anything
// else, including the switch with further arguments or surrounding blanks,
// opens the main sheet once the card is started.
bool OpensSheetAfterStartup(std::string_view commandLineText);

// The help-file naming rule on a ".HLP" path: its ".HLP" extension becomes
// "CHN.HLP" for Traditional Chinese and "ENG.HLP" for every other language.
// Only the final extension is replaced; a folder whose name happens to hold
// ".HLP" is left as it is. A path without the extension is returned unchanged.
std::string LocalizedHelpPath(std::string_view hlpPath, resources::Language language);

// The help document for an executable: its path with the extension replaced
// by ".HLP", localized by the rule above, and then given the extension of our
// help documents, ".html": /opt/tessaly/Tessaly -> /opt/tessaly/TessalyENG.html.
std::filesystem::path HelpFileFor(const std::filesystem::path& executable, resources::Language language);

// The product's own help document name, used when the executable carries
// another name: "TessalyENG.html" or "TessalyCHN.html".
std::string HelpDocumentName(resources::Language language);

// Folders searched for help documents, in order: the executable's folder,
// <exe>/../share/tessaly/help, then <sourceTree>/src/resources/help when a
// source tree is given (a program run from its build tree).
std::vector<std::filesystem::path> HelpSearchFolders(const std::filesystem::path& executable,
                                                     const std::filesystem::path& sourceTree = {});

// The first existing help document in `folders`, trying the executable's own
// name (HelpFileFor) before the product's document name in each folder.
std::optional<std::filesystem::path> FindHelpDocument(const std::filesystem::path& executable,
                                                      resources::Language language,
                                                      std::span<const std::filesystem::path> folders);

// This process's executable (/proc/self/exe); empty when unreadable.
std::filesystem::path CurrentExecutablePath();

struct StartupInputs {
  std::filesystem::path lockFolder;    // normally platform::RunFolder()
  std::vector<std::string> arguments;  // argv[1..]
  std::filesystem::path executable;    // normally CurrentExecutablePath()
  resources::Language language = resources::Language::English;
  std::vector<std::filesystem::path> helpFolders;  // normally HelpSearchFolders(executable)
};

// What the application object decides before running the tray dialog. It
// keeps the instance lock for as long as it lives.
class ApplicationStartup {
 public:
  using MessageBox = std::function<void(const std::string& text)>;

  // Takes the lock; when another copy runs, asks it through its window
  // mailbox (in the lock folder) to show its sheet, or, when it cannot be
  // reached, shows str::kAlreadyRunning through `showMessage`; then returns
  // false: the program ends. Otherwise fills
  // the settings and returns true.
  bool Start(const StartupInputs& inputs, const MessageBox& showMessage);

  bool openSheetAfterStartup() const { return openSheetAfterStartup_; }
  // The help document found, or, when none exists, where the rule puts it
  // next to the executable (so the viewer can say what is missing).
  const std::filesystem::path& helpFile() const { return helpFile_; }
  const std::optional<InstanceLock>& lock() const { return lock_; }

 private:
  std::optional<InstanceLock> lock_;
  bool openSheetAfterStartup_ = true;
  std::filesystem::path helpFile_;
};

}  // namespace tessaly::shell
