/*
 * Decides between the two state layouts and derives from that choice the machine's folders, files,
 * modes and access check. The path functions ask for the layout anew on each call and nothing is
 * cached, so the answer can change while a program runs if TESSALY_ROOT or the installed folder
 * does. The mode functions take the layout as an argument instead and look at neither the
 * environment nor the disk.
 */
#include "platform/machine_state.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/system_root.h"

namespace tessaly::platform {

StateLayout ChooseLayout(std::string_view tessalyRoot, bool machineFolderExists) {
  if (!tessalyRoot.empty()) return StateLayout::kOneFolder;
  return machineFolderExists ? StateLayout::kInstalled : StateLayout::kOneFolder;
}

StateLayout CurrentLayout() {
  const char* root = std::getenv("TESSALY_ROOT");
  // A set root decides alone: no look at the disk for it.
  if (root && *root) return ChooseLayout(root, false);
  struct stat info {};
  // lstat: a link planted in place of the folder does not make a layout.
  const bool installed = ::lstat(kInstalledMachineFolder, &info) == 0 && S_ISDIR(info.st_mode);
  // Reached when the variable is unset or set to nothing. Both count as no root, so the disk alone
  // decides.
  return ChooseLayout("", installed);
}

std::filesystem::path MachineStateFolder() {
  return CurrentLayout() == StateLayout::kInstalled ? std::filesystem::path(kInstalledMachineFolder) : SystemRoot();
}

std::filesystem::path MachineStateLocation() {
  return CurrentLayout() == StateLayout::kInstalled ? std::filesystem::path(kInstalledMachineFolder)
                                                    : SystemRootLocation();
}

std::filesystem::path CardSocketFolder() {
  return CurrentLayout() == StateLayout::kInstalled ? std::filesystem::path(kInstalledCardSocketFolder) : RunFolder();
}

std::filesystem::path MachineRegistryFile() {
  return CurrentLayout() == StateLayout::kInstalled ? MachineStateFolder() / "machine.db" : RegistryFile();
}

std::filesystem::path MachineKeyFile() {
  return CurrentLayout() == StateLayout::kInstalled ? MachineStateFolder() / "machine.key" : ProtectKeyFile();
}

mode_t MachineFileMode(StateLayout layout) {
  return layout == StateLayout::kInstalled ? 0660 : 0600;
}

mode_t MachineKeyMode(StateLayout layout) {
  // The group may read the key but not replace its contents, unlike the other machine files, which
  // it may also write.
  return layout == StateLayout::kInstalled ? 0640 : 0600;
}

mode_t MachineFolderMode(StateLayout layout) {
  return layout == StateLayout::kInstalled ? 02770 : 0700;
}

std::string MachineStateAccessProblem(const std::filesystem::path& folder, StateLayout layout) {
  // Search permission (X_OK) is asked for too, since without it the files inside cannot be reached
  // even when the folder can be listed. access() judges by the real user and group, not the
  // effective ones.
  if (::access(folder.c_str(), R_OK | W_OK | X_OK) == 0) return {};
  // Saved at once, because building the message below makes calls that may overwrite errno.
  const int error = errno;
  if (error == ENOENT) return {};  // made on first use, by whoever has the right
  if (layout == StateLayout::kInstalled && (error == EACCES || error == EPERM)) {
    return "the machine's wireless settings in " + folder.string() + " are open to root and the '" +
           kAdministratorGroup + "' group only; ask an administrator to add you to '" + kAdministratorGroup +
           "' (then log in again)";
  }
  return "cannot use " + folder.string() + ": " + std::strerror(error);
}

std::string MachineStateAccessProblem() {
  const StateLayout layout = CurrentLayout();
  // The one-folder layout is reported as usable without a look at its folder; only the overload
  // that takes a folder tests one.
  if (layout == StateLayout::kOneFolder) return {};
  return MachineStateAccessProblem(kInstalledMachineFolder, layout);
}

}  // namespace tessaly::platform
