/*
 * Finds devices by a piece of their hardware ID and clears away the driver files that mention
 * them. The cursor walks a snapshot of the device tree, taken by Reset, while RemoveDevice goes
 * through the list of present devices; both test only a device's first hardware ID and ignore
 * ASCII case. PurgeOemInfs searches INF files for the ID texts with FileContains, where case
 * counts, and removes those that match. An empty search text matches nothing in any of these.
 * Direct file deletions go through DeleteFileForced, which refuses anything but a regular file.
 */
#include "installer/device_helpers.h"

#include <algorithm>
#include <fstream>

#include "installer/text_util.h"
#include "platform/ascii_case.h"

namespace tessaly::installer {

// The parent must already be in nodes, so the root has to exist before the first call. The
// returned index is the parent to pass for the next level down.
std::size_t DeviceTreeSnapshot::Add(std::size_t parent, std::optional<std::vector<std::string>> hardwareIds) {
  nodes.push_back(Node{std::move(hardwareIds), parent, {}});
  nodes[parent].children.push_back(nodes.size() - 1);
  return nodes.size() - 1;
}

void DeviceTreeCursor::Reset() {
  tree_ = devices_.Tree();
  current_ = 0;
  found_ = false;
}

// Gives depth-first order, parents before children. If node 0 has children 1 and 3, and 1 has
// child 2, the walk is 0, 1, 2, 3: from 2 it climbs to 1, whose next sibling is 3. Running out of
// parents ends it.
std::optional<std::size_t> DeviceTreeCursor::Next(std::size_t node) const {
  if (!tree_.nodes[node].children.empty()) return tree_.nodes[node].children.front();
  // No child: the next sibling, else that of the nearest ancestor with one.
  while (true) {
    const auto parent = tree_.nodes[node].parent;
    if (!parent) return std::nullopt;
    const auto& siblings = tree_.nodes[*parent].children;
    const auto at = std::find(siblings.begin(), siblings.end(), node);
    if (at != siblings.end() && at + 1 != siblings.end()) return *(at + 1);
    node = *parent;
  }
}

// Restarts from the root of the same snapshot; only Reset fetches the tree anew.
bool DeviceTreeCursor::Find(std::string_view name) {
  current_ = 0;
  found_ = false;
  return FindNext(name);
}

bool DeviceTreeCursor::FindNext(std::string_view name) {
  if (tree_.nodes.empty()) return false;
  const std::string wanted = platform::AsciiLowerCase(name);
  // After a match the search resumes past it; otherwise the current node itself is still to be
  // tested. A failed search rewinds to the root, so a caller looping over matches must stop at the
  // first false.
  std::optional<std::size_t> node = found_ ? Next(current_) : std::optional<std::size_t>(current_);
  for (; node; node = Next(*node)) {
    const auto& ids = tree_.nodes[*node].hardwareIds;
    // A node without IDs is passed over, but its children are still visited.
    if (!ids || ids->empty()) continue;
    // An empty name would match every device.
    if (!wanted.empty() && platform::AsciiLowerCase(ids->front()).find(wanted) != std::string::npos) {
      current_ = *node;
      found_ = true;
      return true;
    }
  }
  current_ = 0;
  found_ = false;
  return false;
}

// Removes at most one device, the first match. A device without the property is skipped, whereas a
// failed read abandons the whole search.
bool RemoveDevice(DeviceSetup& devices, std::string_view idText) {
  if (idText.empty()) return false;
  const std::string wanted = platform::AsciiUpperCase(idText);
  for (const PresentDevice& device : devices.PresentDevices()) {
    if (device.idRead == PresentDevice::IdRead::kNoProperty) continue;
    if (device.idRead == PresentDevice::IdRead::kFailed) return false;
    if (device.hardwareIds.empty()) continue;
    if (platform::AsciiUpperCase(device.hardwareIds.front()).find(wanted) != std::string::npos)
      return devices.Remove(device.instance);
  }
  return false;
}

bool FileContains(const std::filesystem::path& file, std::string_view text) {
  std::ifstream in(file, std::ios::binary);
  if (!in || text.empty()) return false;
  // One byte less than the text is carried between blocks, so a match split across two is still
  // found: for a 7-byte text the last 6 bytes stay.
  const std::size_t keep = std::min(text.size() - 1, kFileBlockSize);
  std::string window;
  std::string block(kFileBlockSize, '\0');
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    // The last, short read puts the stream in a failed state, yet its bytes are counted here and
    // searched before the loop ends.
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got == 0) break;
    window.append(block.data(), got);
    if (window.find(text) != std::string::npos) return true;
    window.erase(0, window.size() > keep ? window.size() - keep : 0);
  }
  return false;
}

bool DeleteFileForced(const FolderHandle& folder, const std::string& name) {
  // Only a regular file goes: a link or a folder in its place stays.
  if (folder.Kind(name) != EntryKind::kFile) return false;
  folder.AddOwnerWrite(name);
  return folder.RemoveEntry(name);
}

bool DeleteFileForced(const std::filesystem::path& file) {
  return DeleteFileForced(FolderHandle::Open(file.parent_path()), file.filename().string());
}

void PurgeOemInfs(DeviceSetup& devices, const std::filesystem::path& windowsFolder, const OsVersion& version,
                  const std::vector<std::string>& idTexts) {
  const std::filesystem::path infFolder = ResolvePath((windowsFolder / "INF").string());
  const FolderHandle folder = FolderHandle::Open(infFolder);
  if (!folder.valid()) return;
  std::vector<std::string> names = folder.Names();
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    // The length test comes first because size() - 4 would wrap around for a shorter name.
    if (name.size() < 4 || !platform::EqualsIgnoringCase(std::string_view(name).substr(name.size() - 4), ".inf"))
      continue;
    if (name.find("oem") == std::string::npos) continue;  // the system names its copies in lower case
    // A link is no copy the system made; what it points to is not ours.
    if (folder.Kind(name) != EntryKind::kFile) continue;
    const std::filesystem::path file = infFolder / name;
    const bool cards = std::any_of(idTexts.begin(), idTexts.end(),
                                   [&](const std::string& id) { return !id.empty() && FileContains(file, id); });
    if (!cards) continue;
    folder.AddOwnerWrite(name);
    if (version.IsXp()) {
      devices.UninstallOemInf(name);
    } else {
      DeleteFileForced(folder, name);
    }
    // The precompiled twin, found without regard to case as the system finds names.
    const std::string twin = name.substr(0, name.size() - 3) + "pnf";
    for (const std::string& other : names) {
      if (platform::EqualsIgnoringCase(other, twin)) DeleteFileForced(folder, other);
    }
  }
}

}  // namespace tessaly::installer
