/*
 * Implements the installer's system services on a Linux host: folders below the system root,
 * spawned processes, mailboxes in place of windows, registry values for connection sharing, and a
 * device tree. Two classes carry state between calls. SpawnedProcesses remembers the children it
 * started so that Snapshot can reap them, and TreeDeviceSetup remembers the devices it removed so
 * that Reenumerate can bring them back.
 */
#include "installer/stand_ins.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "installer/folder_handle.h"
#include "installer/text_util.h"
#include "platform/ascii_case.h"
#include "platform/system_root.h"
#include "platform/user_locale.h"
#include "platform/window_mailbox.h"

extern char** environ;

namespace tessaly::installer {
namespace {

// Start failures in the codes of the start-error table; others above it.
constexpr int kUnlistedStartError = 1000;

// Takes the errno value that posix_spawn returns. ENOENT is split by whether the program's folder
// exists: 2 when only the file is missing, 3 when the folder is missing too. Unlisted errors are
// shifted by 1000 so they cannot be taken for a listed code: EIO, which is 5 on Linux, becomes
// 1005 and not the 5 of a refused access.
int StartErrorCode(int error, const std::filesystem::path& program) {
  switch (error) {
    case ENOENT: {
      std::error_code ec;
      return std::filesystem::is_directory(program.parent_path().empty() ? "." : program.parent_path(), ec) ? 2 : 3;
    }
    case ENOTDIR:
      return 3;
    case EACCES:
    case EPERM:
      return 5;
    case ENOMEM:
      return 8;
    case ENOEXEC:
      return 11;
    case ETXTBSY:
      return 26;
    default:
      return kUnlistedStartError + error;
  }
}

std::optional<std::string> ReadWhole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// Every name not listed, "xp" and an empty text included, gives version 5.1.
OsVersion OsVersionNamed(std::string_view name) {
  const std::string lower = platform::AsciiLowerCase(name);
  if (lower == "98") return {OsPlatform::kWindows9x, 4, 10};
  if (lower == "me") return {OsPlatform::kWindows9x, 4, 90};
  if (lower == "2000") return {OsPlatform::kWindowsNt, 5, 0};
  if (lower == "2003") return {OsPlatform::kWindowsNt, 5, 2};
  return {OsPlatform::kWindowsNt, 5, 1};
}

OsVersion RootSystemProbe::Version() {
  const char* name = std::getenv("TESSALY_OS_VERSION");
  return OsVersionNamed(name ? name : "xp");
}

std::optional<std::filesystem::path> RootSystemProbe::LocalAppDataFolder() {
  const auto folder = platform::SystemRoot() / "appdata" / "local";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // This check decides the result, not the error from the creation before it.
  if (!std::filesystem::is_directory(folder, ec)) return std::nullopt;
  return folder;
}

std::filesystem::path RootSystemProbe::WindowsFolder() {
  return platform::SystemRoot() / "windows";
}

SetupLanguage RootSystemProbe::UserLanguage() {
  return SetupLanguageOfLocale(platform::UserLocale());
}

void SleepingClock::Wait(std::chrono::milliseconds duration) {
  std::this_thread::sleep_for(duration);
}

StartOutcome SpawnedProcesses::Start(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{program.filename().string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> pointers;
  // The pointers lead into the strings of argv, so they are taken only once that vector has
  // stopped growing. posix_spawn needs the null pointer at the end to find the end of the list.
  for (std::string& argument : argv) pointers.push_back(argument.data());
  pointers.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child reads end of file at once and cannot take input meant for the installation.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  const int error = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return {StartErrorCode(error, program), -1};
  children_.insert(pid);
  return {0, pid};
}

std::optional<std::vector<ProcessEntry>> SpawnedProcesses::Snapshot() {
  for (auto it = children_.begin(); it != children_.end();) {
    int status = 0;
    // waitpid gives 0 while the child still runs. The pid (finished, now reaped) or -1 (no longer
    // a child to wait for) both drop it from the set. Without this, finished children would remain
    // as zombies and show up in the /proc listing below.
    it = ::waitpid(*it, &status, WNOHANG) != 0 ? children_.erase(it) : std::next(it);
  }
  DIR* proc = ::opendir("/proc");
  if (!proc) return std::nullopt;
  std::vector<ProcessEntry> processes;
  while (const dirent* entry = ::readdir(proc)) {
    const std::string name = entry->d_name;
    // Only the folders of /proc named by a number are processes.
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    ProcessEntry process;
    process.pid = static_cast<pid_t>(std::atol(name.c_str()));
    std::error_code ec;
    // The link cannot be read for kernel threads or, without the rights, for other users'
    // processes. The first argument of the command line then stands in; the arguments are
    // separated by NULs, so c_str() ends right after it. When that yields nothing either, the
    // process is still listed, with an empty name.
    const auto image = std::filesystem::read_symlink("/proc/" + name + "/exe", ec);
    if (!ec) {
      process.executable = image.filename().string();
    } else if (const auto commandLine = ReadWhole("/proc/" + name + "/cmdline")) {
      process.executable = std::string(LastPathPart(commandLine->c_str()));
    }
    processes.push_back(std::move(process));
  }
  ::closedir(proc);
  return processes;
}

// The mailbox path serves as the window's identity, and PostCommand takes the same text back.
std::optional<std::string> MailboxWindows::FindByTitle(const std::string& title) {
  const auto mailbox = platform::MailboxPath(runFolder_, title);
  if (!platform::MailboxExists(mailbox)) return std::nullopt;
  return mailbox.string();
}

std::optional<std::string> MailboxWindows::FirstOfProcess(pid_t pid) {
  for (const auto& owner : platform::ListMailboxes(runFolder_)) {
    if (owner.pid == pid) return owner.mailbox.string();
  }
  return std::nullopt;
}

bool MailboxWindows::PostCommand(const std::string& window, std::uint32_t command) {
  return platform::PostToMailbox(window, command);
}

std::optional<std::vector<SharedConnection>> RegistrySharing::Connections(SharingKind kind) {
  if (!registry_) return std::nullopt;
  const std::string key = std::string(kSharingKey) + (kind == SharingKind::kPrivate ? "\\Private" : "\\Public");
  const auto names = registry_->Subkeys(platform::RegRoot::LocalMachine, key);
  if (!names) return std::nullopt;
  std::vector<SharedConnection> connections;
  for (const std::string& name : *names) {
    // A connection without this value counts as not shared, yet it is still listed.
    const auto enabled = registry_->GetDword(platform::RegRoot::LocalMachine, key + "\\" + name, "SharingEnabled");
    connections.push_back({name, enabled.value_or(0) != 0});
  }
  return connections;
}

bool RegistrySharing::DisableSharing(SharingKind kind, const std::string& name) {
  if (!registry_) return false;
  const std::string key =
      std::string(kSharingKey) + (kind == SharingKind::kPrivate ? "\\Private\\" : "\\Public\\") + name;
  return registry_->SetDword(platform::RegRoot::LocalMachine, key, "SharingEnabled", 0);
}

DeviceTreeSnapshot TreeDeviceSetup::Tree() {
  DeviceTreeSnapshot snapshot;
  // All devices hang directly below the root, so this tree is one level deep. A device without
  // identifiers gets an empty list here and not nullopt.
  for (const auto& device : tree_.ListNetDevices()) snapshot.Add(0, device.hardwareIds);
  return snapshot;
}

std::vector<PresentDevice> TreeDeviceSetup::PresentDevices() {
  std::vector<PresentDevice> devices;
  for (const auto& device : tree_.ListNetDevices()) {
    PresentDevice present;
    present.instance = device.id;
    present.hardwareIds = device.hardwareIds;
    // Tells a device that has no identifiers apart from one whose identifiers could not be read.
    if (device.hardwareIds.empty()) present.idRead = PresentDevice::IdRead::kNoProperty;
    devices.push_back(std::move(present));
  }
  return devices;
}

// Removal only marks the device as not present and publishes that. The instance is remembered once
// publishing has worked, so Reenumerate restores just what was really removed. A device already
// marked absent is refused and therefore not recorded twice.
bool TreeDeviceSetup::Remove(const std::string& instance) {
  auto entry = tree_.Find(instance);
  if (!entry || !entry->present) return false;
  entry->present = false;
  if (!tree_.Publish(*entry)) return false;
  removed_.push_back(instance);
  return true;
}

bool TreeDeviceSetup::Reenumerate() {
  bool ok = true;
  for (const std::string& instance : removed_) {
    auto entry = tree_.Find(instance);
    // A device that has left the tree since its removal is passed over and does not count as a
    // failure.
    if (!entry) continue;
    entry->present = true;
    // Publish stands first so that it still runs for the remaining devices after one has failed.
    ok = tree_.Publish(*entry) && ok;
  }
  removed_.clear();
  return ok;
}

std::filesystem::path TreeDeviceSetup::InfFolder() const {
  return ResolvePath((windowsFolder_ / "INF").string());
}

// Scans the folder once, both to look for an identical copy and to collect the names in use, then
// writes the content under the lowest free number. With oem0.inf and oem2.inf there, the new copy
// is oem1.inf.
std::optional<std::string> TreeDeviceSetup::CopyOemInf(const std::string& source) {
  const auto content = ReadWhole(source);
  if (!content) return std::nullopt;
  const std::filesystem::path folder = InfFolder();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // An identical copy already there is the answer; nothing is overwritten.
  std::set<std::string> taken;
  std::filesystem::directory_iterator it(folder, ec);
  for (const auto end = std::filesystem::directory_iterator(); !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Kept in lower case because the file system may tell cases apart while INF names should not:
    // OEM3.INF also blocks oem3.inf.
    taken.insert(platform::AsciiLowerCase(name));
    if (!platform::AsciiLowerCase(name).starts_with("oem")) continue;
    // Only a file of the same size can be identical; the rest are not read.
    const auto size = it->file_size(ec);
    if (ec) {
      // The loop condition tests ec, so an error left from one entry, such as a dangling link,
      // would end the scan early.
      ec.clear();
      continue;
    }
    if (size == content->size() && ReadWhole(it->path()) == content) return name;
  }
  for (int n = 0; n < 100000; ++n) {
    const std::string name = "oem" + std::to_string(n) + ".inf";
    if (taken.count(name)) continue;
    const auto target = folder / name;
    // O_EXCL creates the file only when nothing has that name, not even a link. If another process
    // took the name after the scan, EEXIST moves on to the next number.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return std::nullopt;
    }
    const bool written = ::write(fd, content->data(), content->size()) == static_cast<ssize_t>(content->size());
    ::close(fd);
    // A short write counts as a failure too, and the partial file goes so that it does not occupy
    // a number.
    if (!written) {
      std::filesystem::remove(target, ec);
      return std::nullopt;
    }
    return name;
  }
  return std::nullopt;
}

std::optional<bool> TreeDeviceSetup::UninstallOemInf(const std::string& fileName) {
  // The answer is false and not nullopt, which would tell the caller that the platform has no
  // removal of its own.
  if (!IsPlainFileName(fileName)) return false;
  const FolderHandle folder = FolderHandle::Open(InfFolder());
  // RemoveEntry would also delete a link, so the kind is checked first and only a regular file
  // goes.
  return folder.Kind(fileName) == EntryKind::kFile && folder.RemoveEntry(fileName);
}

}  // namespace tessaly::installer
