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
  // How often the folder is read for a listing: for every listing (a
  // program that follows cards coming and going), or once for the life of
  // this object (one command of tessalyctl; its own Publish and Remove still
  // show).
  enum class Listing { kEveryTime, kOnce };

  // `folderMode`: the mode the folder is made with when missing.
  explicit DeviceTree(std::filesystem::path folder, mode_t folderMode = 0700, Listing listing = Listing::kEveryTime);
  static DeviceTree ForSystemRoot(Listing listing = Listing::kEveryTime);

  // Present network devices in a stable order (by id). Malformed files are
  // skipped.
  std::vector<DeviceEntry> ListNetDevices() const;
  std::optional<DeviceEntry> Find(const std::string& id) const;
  bool Publish(const DeviceEntry& entry) const;  // atomic replace
  bool Remove(const std::string& id) const;

 private:
  std::vector<DeviceEntry> ReadNetDevices() const;

  std::filesystem::path folder_;
  mode_t folderMode_;
  Listing listing_;
  // With Listing::kOnce: the first listing, until this object changes the folder.
  mutable std::optional<std::vector<DeviceEntry>> listed_;
};

}  // namespace tessaly::platform
