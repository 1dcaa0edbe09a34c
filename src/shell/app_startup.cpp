/*
 * Decides whether this copy of the program may run and finds its help document.
 * ApplicationStartup::Start takes a file lock first; if another copy holds it, Start asks that
 * copy to show its sheet and returns false. Otherwise it keeps the lock, settles the help file and
 * reads the command line for whether to open the sheet. The path and text helpers keep no state
 * and serve Start's later steps.
 */
#include "shell/app_startup.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "platform/ascii_case.h"
#include "platform/window_mailbox.h"
#include "shell/posted_commands.h"

namespace tessaly::shell {
namespace {

constexpr std::string_view kHelpExtension = ".HLP";
constexpr std::string_view kDocumentExtension = ".html";

// Any language other than Traditional Chinese gets the English document.
std::string_view LanguageSuffix(resources::Language language) {
  return language == resources::Language::TraditionalChinese ? "CHN" : "ENG";
}

// The error_code overload makes a missing or unreachable path count as false instead of throwing.
bool IsRegularFile(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

}  // namespace

// The suffix is appended as text, so a dot in the name survives: "a.b" gives "a.b.lock".
std::filesystem::path InstanceLockFile(const std::filesystem::path& folder, std::string_view name) {
  return folder / (std::string(name) + ".lock");
}

// The lock belongs to the open file, not to the file's existence, so a lock file left on disk does
// not block the next start. A failure to create the folder is not checked separately, because open
// then fails too.
InstanceLock InstanceLock::Acquire(const std::filesystem::path& folder, std::string_view name) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // CLOEXEC: programs started later (the mode-swap program) must not inherit
  // the descriptor, or the lock would outlive this copy.
  const int fd = ::open(InstanceLockFile(folder, name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  // Without a lock file the program still runs, since Start turns away only AlreadyRunning.
  if (fd < 0) return InstanceLock(-1, State::Unprotected);
  int rc;
  do {
    // LOCK_NB makes a held lock fail at once instead of waiting for the other copy to end; a call
    // interrupted by a signal is repeated.
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) return InstanceLock(fd, State::Held);
  // errno is read before close, which may overwrite it.
  const bool busy = errno == EWOULDBLOCK;
  ::close(fd);
  return InstanceLock(-1, busy ? State::AlreadyRunning : State::Unprotected);
}

// The source is left with -1, so its destructor cannot close the descriptor and drop the lock.
InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), state_(std::exchange(other.state_, State::Unprotected)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  // Without this test, assigning an object to itself would release its own lock.
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
    state_ = std::exchange(other.state_, State::Unprotected);
  }
  return *this;
}

InstanceLock::~InstanceLock() {
  Release();
}

void InstanceLock::Release() {
  // Closing the only descriptor of the open file releases the flock.
  if (fd_ >= 0) ::close(fd_);
  // Makes a second Release harmless: the old number might by then belong to another open file.
  fd_ = -1;
  if (state_ == State::Held) state_ = State::Unprotected;
}

std::string CommandLineText(std::span<const std::string> arguments) {
  std::string text;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) text += ' ';
    text += arguments[i];
  }
  return text;
}

// The whole joined text must match, ignoring case: "-s" keeps the sheet closed, but "-S" with a
// further argument opens it.
bool OpensSheetAfterStartup(std::string_view commandLineText) {
  return !platform::EqualsIgnoringCase(commandLineText, "-S");
}

// "Tessaly.HLP" becomes "TessalyENG.HLP". The ending is matched with case, and a path without it
// comes back unchanged.
std::string LocalizedHelpPath(std::string_view hlpPath, resources::Language language) {
  std::string result(hlpPath);
  if (result.size() < kHelpExtension.size() ||
      result.compare(result.size() - kHelpExtension.size(), kHelpExtension.size(), kHelpExtension) != 0) {
    return result;
  }
  result.insert(result.size() - kHelpExtension.size(), LanguageSuffix(language));
  return result;
}

// For "Tessaly" the steps give "Tessaly.HLP", "TessalyENG.HLP" and then "TessalyENG.html". Setting
// the .HLP ending first ensures that LocalizedHelpPath adds the suffix and that the last four
// characters can be replaced.
std::filesystem::path HelpFileFor(const std::filesystem::path& executable, resources::Language language) {
  std::filesystem::path hlp = executable;
  hlp.replace_extension(kHelpExtension);
  std::string localized = LocalizedHelpPath(hlp.string(), language);
  localized.replace(localized.size() - kHelpExtension.size(), kHelpExtension.size(), kDocumentExtension);
  return localized;
}

std::string HelpDocumentName(resources::Language language) {
  return HelpFileFor("Tessaly", language).string();
}

std::vector<std::filesystem::path> HelpSearchFolders(const std::filesystem::path& executable,
                                                     const std::filesystem::path& sourceTree) {
  const std::filesystem::path folder = executable.parent_path();
  // The ".." is resolved in the text alone, without touching the disk: /opt/x/bin leads to
  // /opt/x/share/tessaly/help.
  std::vector<std::filesystem::path> folders{folder, (folder / ".." / "share" / "tessaly" / "help").lexically_normal()};
  if (!sourceTree.empty()) folders.push_back(sourceTree / "src" / "resources" / "help");
  return folders;
}

// Folder order outranks name order: the product name in an earlier folder wins over the
// executable's own name in a later one.
std::optional<std::filesystem::path> FindHelpDocument(const std::filesystem::path& executable,
                                                      resources::Language language,
                                                      std::span<const std::filesystem::path> folders) {
  const std::filesystem::path ownName =
      executable.empty() ? std::filesystem::path() : HelpFileFor(executable, language).filename();
  const std::string productName = HelpDocumentName(language);
  for (const std::filesystem::path& folder : folders) {
    if (folder.empty()) continue;
    if (!ownName.empty() && IsRegularFile(folder / ownName)) return folder / ownName;
    if (IsRegularFile(folder / productName)) return folder / productName;
  }
  return std::nullopt;
}

// On Linux this link names the running binary. Failure gives an empty path, which FindHelpDocument
// accepts by searching for the product name alone.
std::filesystem::path CurrentExecutablePath() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : path;
}

// A refused start returns before any member is set.
bool ApplicationStartup::Start(const StartupInputs& inputs, const MessageBox& showMessage) {
  InstanceLock lock = InstanceLock::Acquire(inputs.lockFolder);
  if (lock.state() == InstanceLock::State::AlreadyRunning) {
    // The running copy brings its sheet to the front; only when it cannot be
    // reached is the user told that it runs. This copy ends either way.
    if (platform::PostToMailbox(platform::MailboxPath(inputs.lockFolder, kMainWindowTitle), kShowSheetCommand)) {
      return false;
    }
    if (showMessage) showMessage(resources::LoadString(resources::str::kAlreadyRunning, inputs.language));
    return false;
  }
  // Moving the lock into the member keeps it held after Start returns; the local object would
  // release it.
  lock_.emplace(std::move(lock));
  std::optional<std::filesystem::path> found = FindHelpDocument(inputs.executable, inputs.language, inputs.helpFolders);
  // When no document is found, the path beside the executable is kept, so helpFile_ may name a
  // file that does not exist.
  helpFile_ = found ? *found : HelpFileFor(inputs.executable, inputs.language);
  openSheetAfterStartup_ = OpensSheetAfterStartup(CommandLineText(inputs.arguments));
  return true;
}

}  // namespace tessaly::shell
