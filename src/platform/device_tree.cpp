/*
 * Keeps network devices as small text files in one folder, the file name being the device's id.
 * Publish checks an entry, turns it into text with Format and writes it; Find goes the other way
 * through ReadSmallFile and Parse. ListNetDevices runs Find over the names in the folder and keeps
 * the devices marked present. Under Listing::kOnce the result stays in listed_, which Publish and
 * Remove clear so that the object's own changes show up.
 */
#include "platform/device_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/machine_state.h"
#include "platform/nofollow_folder.h"
#include "platform/system_root.h"
#include "platform/unique_fd.h"

namespace tessaly::platform {

// File format: one "key=value" line per property, hardware_id repeated once
// per identifier in order. Unknown keys are ignored so newer writers stay
// readable; a line without '=' or a bad "present" makes the file malformed.

namespace {

// 64 * 1024 = 65536 bytes; a larger file is treated as unreadable, so a listing does not load it.
constexpr std::uintmax_t kMaxFileSize = std::uintmax_t{64} * 1024;
// Read by the group too when the folder is shared; never by others.
constexpr mode_t kEntryFileMode = 0640;

// The id is joined to the folder path as a file name. Without the slash and leading dot checks, an
// id such as "../x" would reach outside the folder, and hidden files would count as devices. 255
// bytes is the usual Linux limit for one name.
bool ValidId(const std::string& id) {
  return !id.empty() && id.size() <= 255 && id.front() != '.' && id.find('/') == std::string::npos &&
         id.find('\0') == std::string::npos;
}

// A line break inside a value would start a property of its own: a location of "x\npresent=0"
// would read back as an absent device. A NUL would make Parse refuse the whole file. The length 3
// is spelled out because the set itself ends in a NUL, at which a plain C string would stop.
bool ValidText(const std::string& text) {
  return text.find_first_of(std::string_view("\n\r\0", 3)) == std::string::npos;
}

// Fields whose key does not appear keep their defaults, so a file without "present" describes a
// present device. When a key other than hardware_id is repeated, the last line wins.
std::optional<DeviceEntry> Parse(const std::string& id, const std::string& content) {
  if (content.empty() || content.find('\0') != std::string::npos) return std::nullopt;
  DeviceEntry entry;
  entry.id = id;
  std::istringstream lines(content);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    // The split is at the first '=', so a value may hold more of them: "device_path=a=b" gives the
    // value "a=b". An empty value is accepted, an empty key is not.
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos || eq == 0) return std::nullopt;
    const std::string key = line.substr(0, eq);
    std::string value = line.substr(eq + 1);
    if (key == "hardware_id") {
      entry.hardwareIds.push_back(std::move(value));
    } else if (key == "friendly_name") {
      entry.friendlyName = std::move(value);
    } else if (key == "device_description") {
      entry.deviceDescription = std::move(value);
    } else if (key == "location") {
      entry.location = std::move(value);
    } else if (key == "manufacturer") {
      entry.manufacturer = std::move(value);
    } else if (key == "driver_key") {
      entry.driverKeyName = std::move(value);
    } else if (key == "netcfg_instance_id") {
      entry.netCfgInstanceId = std::move(value);
    } else if (key == "device_path") {
      entry.devicePath = std::move(value);
    } else if (key == "present") {
      if (value != "0" && value != "1") return std::nullopt;
      entry.present = value == "1";
    }
  }
  return entry;
}

// Writes the keys Parse knows, so a new property has to be added in both. Hardware ids keep their
// order, since the first one is the device's own.
std::string Format(const DeviceEntry& entry) {
  std::string out;
  for (const std::string& hardwareId : entry.hardwareIds) out += "hardware_id=" + hardwareId + "\n";
  out += "friendly_name=" + entry.friendlyName + "\n";
  out += "device_description=" + entry.deviceDescription + "\n";
  out += "location=" + entry.location + "\n";
  out += "manufacturer=" + entry.manufacturer + "\n";
  out += "driver_key=" + entry.driverKeyName + "\n";
  out += "netcfg_instance_id=" + entry.netCfgInstanceId + "\n";
  out += "device_path=" + entry.devicePath + "\n";
  out += std::string("present=") + (entry.present ? "1" : "0") + "\n";
  return out;
}

std::optional<std::string> ReadSmallFile(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec || size > kMaxFileSize) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Checked again after reading because the file may have grown since its size was taken.
  if (in.bad() || content.size() > kMaxFileSize) return std::nullopt;
  return content;
}

}  // namespace

DeviceTree::DeviceTree(std::filesystem::path folder, mode_t folderMode, Listing listing)
    : folder_(std::move(folder)), folderMode_(folderMode), listing_(listing) {}

DeviceTree DeviceTree::ForSystemRoot(Listing listing) {
  return DeviceTree(DevicesFolder(), MachineFolderMode(CurrentLayout()), listing);
}

std::vector<DeviceEntry> DeviceTree::ListNetDevices() const {
  if (listing_ == Listing::kEveryTime) return ReadNetDevices();
  // An optional tells "not read yet" from "read and found empty", so an empty folder is not read
  // again either.
  if (!listed_) listed_ = ReadNetDevices();
  return *listed_;
}

// A folder that cannot be opened gives an empty list, and an error midway ends the listing with
// the entries found so far.
std::vector<DeviceEntry> DeviceTree::ReadNetDevices() const {
  std::vector<DeviceEntry> devices;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder_, ec);
  if (ec) return devices;
  for (const auto end = std::filesystem::directory_iterator(); it != end; it.increment(ec)) {
    if (ec) break;
    const std::string id = it->path().filename().string();
    if (!ValidId(id)) continue;  // temporary files of a Publish in progress, and the like
    if (auto entry = Find(id); entry && entry->present) devices.push_back(std::move(*entry));
  }
  // Directory order is unspecified. Ids compare as text, so "card10" comes before "card2".
  std::sort(devices.begin(), devices.end(), [](const DeviceEntry& a, const DeviceEntry& b) { return a.id < b.id; });
  return devices;
}

// Also returns devices marked absent, which the listing leaves out. A bad id, a missing or
// oversized file and malformed content all give nullopt.
std::optional<DeviceEntry> DeviceTree::Find(const std::string& id) const {
  if (!ValidId(id)) return std::nullopt;
  auto content = ReadSmallFile(folder_ / id);
  if (!content) return std::nullopt;
  return Parse(id, *content);
}

// All fields are checked before the disk is touched, so a refused entry leaves the folder and the
// kept listing as they were.
bool DeviceTree::Publish(const DeviceEntry& entry) const {
  if (!ValidId(entry.id)) return false;
  const std::string* texts[] = {&entry.friendlyName,  &entry.deviceDescription, &entry.location,  &entry.manufacturer,
                                &entry.driverKeyName, &entry.netCfgInstanceId,  &entry.devicePath};
  for (const std::string* text : texts) {
    if (!ValidText(*text)) return false;
  }
  for (const std::string& hardwareId : entry.hardwareIds) {
    if (!ValidText(hardwareId)) return false;
  }

  // The folder may be shared with a group (machine state): nothing planted
  // in it or in its place is followed.
  std::error_code ec;
  // Makes just the parents; the folder itself is left to NoFollowFolder::Open, which is given its
  // mode.
  if (folder_.has_parent_path()) std::filesystem::create_directories(folder_.parent_path(), ec);
  std::string error;
  const auto folder = NoFollowFolder::Open(folder_, folderMode_, error);
  // Dropped before the outcome of the write is known: after a failure the next listing simply
  // reads the folder again.
  listed_.reset();
  return folder && folder->WriteFile(entry.id, Format(entry), kEntryFileMode, error);
}

bool DeviceTree::Remove(const std::string& id) const {
  if (!ValidId(id)) return false;
  std::string error;
  const auto folder = NoFollowFolder::Open(folder_, folderMode_, error);
  listed_.reset();
  return folder && folder->RemoveFile(id);
}

}  // namespace tessaly::platform
