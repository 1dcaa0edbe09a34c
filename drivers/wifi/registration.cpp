/*
 * Describes a Linux wireless interface the way an installed Windows network card is described: a
 * device-tree entry and a driver key in the registry. The two are tied together by the driver key
 * index and the instance identifier, so a caller must pass the same pair to MakeDeviceEntry and
 * InstallDriverKey.
 */
#include "wifi/registration.h"

#include <cstdio>

#include "driver/channel_plan.h"
#include "driver/oid_catalog.h"
#include "driver/supported_cards.h"
#include "profiles/driver_key.h"
#include "profiles/profile_fields.h"

namespace tessaly::wifi {
namespace {

// The Windows device setup class for network adapters.
constexpr const char* kNetClassGuid = "{4D36E972-E325-11CE-BFC1-08002BE10318}";
// Linux allows 16 bytes for an interface name, including the terminating zero.
constexpr std::size_t kMaxInterfaceName = 15;

}  // namespace

bool IsValidInterfaceName(const std::string& name) {
  // Both dot names would pass the character test below, yet in a path they mean a directory.
  if (name.empty() || name.size() > kMaxInterfaceName || name == "." || name == "..") return false;
  for (char c : name) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

std::string DeviceId(const std::string& interface) {
  return "wifid-" + interface;
}

// The six MAC bytes fill the GUID's last group of twelve hex digits: 02:00:00:00:01:00 ends it in
// 020000000100. The same MAC gives the same identifier on every call.
std::string InstanceIdOf(const Mac& mac) {
  char text[64];
  std::snprintf(text, sizeof(text), "{7E55B41D-0000-4000-8000-%02X%02X%02X%02X%02X%02X}", mac[0], mac[1], mac[2],
                mac[3], mac[4], mac[5]);
  return text;
}

std::string DriverKeyName(const std::string& index) {
  return std::string(kNetClassGuid) + "\\" + index;
}

platform::DeviceEntry MakeDeviceEntry(const std::string& interface, const std::string& devicePath,
                                      const std::string& driverKeyIndex, const std::string& instanceId) {
  platform::DeviceEntry entry;
  entry.id = DeviceId(interface);
  entry.hardwareIds = {std::string(driver::kLinuxWirelessBridgeId)};
  entry.friendlyName = std::string(kDriverDescription) + " (" + interface + ")";
  entry.deviceDescription = kDriverDescription;
  entry.location = std::string(driver::kLinuxInterfaceLocation) + interface;
  entry.manufacturer = "Tessaly";
  entry.driverKeyName = DriverKeyName(driverKeyIndex);
  entry.netCfgInstanceId = instanceId;
  entry.devicePath = devicePath;
  entry.present = true;
  return entry;
}

bool InstallDriverKey(platform::Registry& registry, const std::string& driverKeyIndex, const std::string& instanceId,
                      std::string& error) {
  // One channel goes into both the driver key's values and the profile's, so they start out
  // agreeing. front() needs a non-empty channel list.
  const std::uint32_t firstChannel = driver::AllowedChannels(0, driver::kModeBgMixed).front();
  return profiles::InstallDriverKey(registry,
                                    "System\\CurrentControlSet\\Control\\Class\\" + DriverKeyName(driverKeyIndex),
                                    profiles::FreshDriverKeyValues(instanceId, kDriverDescription, 0, firstChannel),
                                    profiles::FreshProfileValues(firstChannel), error);
}

}  // namespace tessaly::wifi
