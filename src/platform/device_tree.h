#pragma once
// The device tree stand-in: network-class devices, one small file each under
// devices/ of the system root, holding the properties discovery reads.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tessaly::platform {

struct DeviceEntry {
  std::string id;                        // file name, unique per device
  std::vector<std::string> hardwareIds;  // first one is the device's own
  std::string friendlyName;
  std::string deviceDescription;
  std::string location;
  std::string manufacturer;
  std::string driverKeyName;     // below the network class key, e.g. "{4D36E972-...}\0007"
  std::string netCfgInstanceId;  // "{GUID}"
  std::string devicePath;        // where the driver transport opens the card
  bool present = true;
};

class DeviceTree {
 public:
  // `folderMode`: the mode the folder is made with when missing.
  explicit DeviceTree(std::filesystem::path folder, mode_t folderMode = 0700);
  static DeviceTree ForSystemRoot();

  // Present network devices in a stable order (by id). Malformed files are
  // skipped.
  std::vector<DeviceEntry> ListNetDevices() const;
  std::optional<DeviceEntry> Find(const std::string& id) const;
  bool Publish(const DeviceEntry& entry) const;  // atomic replace
  bool Remove(const std::string& id) const;

 private:
  std::filesystem::path folder_;
  mode_t folderMode_;
};

}  // namespace tessaly::platform
