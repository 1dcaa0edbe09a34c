/*
 * Works out where a program's data and libraries lie, starting from the path of its executable.
 * The installed places are computed as text without touching the disk. Only the choice of data
 * folder looks at the disk, climbing from the program's folder to find a build tree when the
 * installed folder is missing. A lookup that fails counts as "not there", so callers get a path to
 * try rather than an error.
 */
#include "platform/install_layout.h"

#include <system_error>

// The build passes the install folders relative to the programs' folder.
#ifndef TESSALY_DATA_FROM_BIN
#define TESSALY_DATA_FROM_BIN "../share/tessaly"
#endif
#ifndef TESSALY_LIBRARIES_FROM_BIN
#define TESSALY_LIBRARIES_FROM_BIN "../lib/tessaly"
#endif

namespace tessaly::platform {
namespace {

constexpr char kBuildTreeMarker[] = "CMakeCache.txt";

bool IsFolder(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

bool IsFile(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// share/tessaly of the nearest build tree above `folder`, if any.
std::filesystem::path BuildTreeDataFolder(std::filesystem::path folder) {
  while (!folder.empty()) {
    if (IsFile(folder / kBuildTreeMarker)) return folder / "share" / "tessaly";
    // The root is its own parent, so without this stop the climb would never end. A relative path
    // ends by becoming empty instead.
    if (folder == folder.root_path()) break;
    folder = folder.parent_path();
  }
  return {};
}

}  // namespace

std::filesystem::path RunningProgram() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : path;
}

std::filesystem::path InstalledDataFolder(const std::filesystem::path& program) {
  // With the default setting, /opt/t/bin/prog gives /opt/t/bin/../share/tessaly, which folds to
  // /opt/t/share/tessaly. The folding is textual, so symbolic links are not followed.
  return (program.parent_path() / TESSALY_DATA_FROM_BIN).lexically_normal();
}

std::filesystem::path InstalledLibraryFolder(const std::filesystem::path& program) {
  return (program.parent_path() / TESSALY_LIBRARIES_FROM_BIN).lexically_normal();
}

std::filesystem::path DataFolder(const std::filesystem::path& program) {
  const std::filesystem::path installed = InstalledDataFolder(program);
  if (IsFolder(installed)) return installed;
  const std::filesystem::path built = BuildTreeDataFolder(program.parent_path());
  return !built.empty() && IsFolder(built) ? built : installed;
}

std::filesystem::path DataFolder() {
  return DataFolder(RunningProgram());
}

}  // namespace tessaly::platform
