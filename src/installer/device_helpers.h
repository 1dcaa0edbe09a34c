#pragma once
// The device and INF-file steps shared by the install and uninstall paths.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "installer/device_setup.h"
#include "installer/folder_handle.h"
#include "installer/system_services.h"

namespace tessaly::installer {

// A pre-order walk over the device tree as Reset took it.
class DeviceTreeCursor {
 public:
  explicit DeviceTreeCursor(DeviceSetup& devices) : devices_(devices) {}
  void Reset();
  // From the root of the tree, whatever was found before: a card's devices
  // may be listed in any order.
  bool Find(std::string_view name);
  // Resumes after the node found last.
  bool FindNext(std::string_view name);

 private:
  std::optional<std::size_t> Next(std::size_t node) const;

  DeviceSetup& devices_;
  DeviceTreeSnapshot tree_;
  std::size_t current_ = 0;
  bool found_ = false;
};

// Removes the first present device whose first hardware identifier contains
// the id text; at most one per call. An empty text matches nothing.
bool RemoveDevice(DeviceSetup& devices, std::string_view idText);

// True when a block of the file holds the text. Blocks overlap by the text's
// length less one, so a text across two blocks is found too.
bool FileContains(const std::filesystem::path& file, std::string_view text);
inline constexpr std::size_t kFileBlockSize = 1023;

// Deletes a regular file, writable or not; a link or folder there stays.
bool DeleteFileForced(const std::filesystem::path& file);
bool DeleteFileForced(const FolderHandle& folder, const std::string& name);

// Removes the OEM INF copies (and their precompiled twins) that hold one of
// the id texts from the INF folder below the Windows folder.
void PurgeOemInfs(DeviceSetup& devices, const std::filesystem::path& windowsFolder, const OsVersion& version,
                  const std::vector<std::string>& idTexts);

}  // namespace tessaly::installer
