#include "platform/system_root.h"

#include <cstdlib>

namespace tessaly::platform {

std::filesystem::path SystemRoot() {
  if (const char* root = std::getenv("TESSALY_ROOT"); root && *root) return root;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) {
    return std::filesystem::path(data) / "tessaly";
  }
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : "/tmp") / ".local/share/tessaly";
}

std::filesystem::path RegistryFile() {
  return SystemRoot() / "registry.db";
}
std::filesystem::path DevicesFolder() {
  return SystemRoot() / "devices";
}
std::filesystem::path RunFolder() {
  return SystemRoot() / "run";
}
std::filesystem::path ProtectKeyFile() {
  return SystemRoot() / "protect.key";
}

}  // namespace tessaly::platform
