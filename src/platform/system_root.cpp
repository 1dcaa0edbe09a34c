#include "platform/system_root.h"

#include <sys/stat.h>

#include <cstdlib>

#include "platform/machine_state.h"

namespace tessaly::platform {

namespace {

std::filesystem::path RootPath() {
  if (const char* root = std::getenv("TESSALY_ROOT"); root && *root) return root;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) {
    return std::filesystem::path(data) / "tessaly";
  }
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : "/tmp") / ".local/share/tessaly";
}

// Made here, before anything below it can make it with the umask's mode.
// Failures are left to whoever then uses the folder.
void MakePrivateFolder(std::filesystem::path folder) {
  if (!folder.has_filename()) folder = folder.parent_path();  // "root/" is "root"
  std::error_code ec;
  if (folder.empty() || std::filesystem::exists(folder, ec)) return;
  if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path(), ec);
  ::mkdir(folder.c_str(), 0700);
}

}  // namespace

std::filesystem::path SystemRootLocation() {
  return RootPath();
}

std::filesystem::path SystemRoot() {
  const std::filesystem::path root = RootPath();
  MakePrivateFolder(root);
  return root;
}

std::filesystem::path RegistryFile() {
  return SystemRoot() / "registry.db";
}
std::filesystem::path DevicesFolder() {
  return MachineStateFolder() / "devices";
}
std::filesystem::path RunFolder() {
  return SystemRoot() / "run";
}
std::filesystem::path ProtectKeyFile() {
  return SystemRoot() / "protect.key";
}

}  // namespace tessaly::platform
