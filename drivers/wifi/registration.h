#pragma once
// What installing the bridge leaves on the system, as a card driver's
// installation would: a device-tree entry for the interface (with the
// bridge's own hardware identifier from the supported-card list) and a
// driver key with the values of a fresh install and a Default subkey.
#include <string>
#include <vector>

#include "platform/device_tree.h"
#include "platform/registry.h"
#include "wifi/scan_list.h"

namespace tessaly::wifi {

inline constexpr const char* kDriverDescription = "Tessaly Linux Wireless Bridge";

// "wifid-IFACE"; interface names are 1-15 characters without '/' or spaces.
bool IsValidInterfaceName(const std::string& name);
std::string DeviceId(const std::string& interface);
// A stable instance identifier for the interface: a GUID ending in its MAC.
std::string InstanceIdOf(const Mac& mac);
// "{4D36E972-...}\NNNN" for the driver key index.
std::string DriverKeyName(const std::string& index);

platform::DeviceEntry MakeDeviceEntry(const std::string& interface, const std::string& devicePath,
                                      const std::string& driverKeyIndex, const std::string& instanceId);

// Creates the driver key and its Default subkey; identity values always,
// configuration values only where missing. False with a message otherwise.
bool InstallDriverKey(platform::Registry& registry, const std::string& driverKeyIndex, const std::string& instanceId,
                      std::string& error);

}  // namespace tessaly::wifi
