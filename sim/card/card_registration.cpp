/*
 * Turns a scenario into the names and values under which the card is registered: a device id, a
 * driver key path, a device entry and the key's registry values. The device entry and the registry
 * key refer to each other, since both are built from the scenario's key index and instance id. The
 * registry contents come from the profiles helpers, fed with the scenario's region and the first
 * channel that region allows.
 */
#include "card/card_registration.h"

#include "driver/channel_plan.h"
#include "driver/oid_catalog.h"
#include "driver/supported_cards.h"
#include "profiles/driver_key.h"
#include "profiles/profile_fields.h"

namespace tessaly::sim {
namespace {

using platform::RegValue;

constexpr const char* kDriverDescription = "Tessaly Simulated Wireless LAN Card";

// First channel of the region's plan in B/G mode, the mode a fresh install has.
std::uint32_t FirstChannelOfRegion(int region) {
  return driver::AllowedChannels(static_cast<std::uint32_t>(region), driver::kModeBgMixed).front();
}

}  // namespace

// The name becomes part of the device id and of the socket file names, so path characters such as
// '/' and '.' must stay out. The ranges are spelled out in ASCII, so the locale has no say.
bool IsValidCardName(const std::string& name) {
  if (name.empty() || name.size() > 32) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::string DeviceId(const std::string& name) {
  return "simcard-" + name;
}

std::string DriverKeyName(const Scenario& scenario) {
  return std::string(kNetClassGuid) + "\\" + scenario.card.driverKeyIndex;
}

std::string DriverKeyPath(const Scenario& scenario) {
  return "System\\CurrentControlSet\\Control\\Class\\" + DriverKeyName(scenario);
}

platform::DeviceEntry MakeDeviceEntry(const Scenario& scenario, const std::string& name, const std::string& devicePath,
                                      bool present) {
  platform::DeviceEntry entry;
  entry.id = DeviceId(name);
  // A single id, the first of the USB or PCI list, depending on the bus the scenario chooses.
  entry.hardwareIds = {std::string(scenario.card.usb ? driver::kSupportedUsbIds[0] : driver::kSupportedPciIds[0])};
  entry.friendlyName = std::string(kDriverDescription) + " (" + name + ")";
  entry.deviceDescription = kDriverDescription;
  entry.location = scenario.card.usb ? "Port_#0001.Hub_#0001" : "PCI bus 2, device 4, function 0";
  entry.manufacturer = "Tessaly Simulation Works";
  entry.driverKeyName = DriverKeyName(scenario);
  entry.netCfgInstanceId = scenario.card.instanceId;
  entry.devicePath = devicePath;
  // Presence changes only this flag; id and key name stay the same, so a pulled card is still the
  // same device.
  entry.present = present;
  return entry;
}

std::vector<RegValue> FreshProfileValues(const Scenario& scenario) {
  return profiles::FreshProfileValues(FirstChannelOfRegion(scenario.card.region));
}

std::vector<RegValue> FreshDriverKeyValues(const Scenario& scenario) {
  return profiles::FreshDriverKeyValues(scenario.card.instanceId, kDriverDescription, scenario.card.region,
                                        FirstChannelOfRegion(scenario.card.region));
}

bool InstallDriverKey(platform::Registry& registry, const Scenario& scenario, std::string& error) {
  return profiles::InstallDriverKey(registry, DriverKeyPath(scenario), FreshDriverKeyValues(scenario),
                                    FreshProfileValues(scenario), error);
}

}  // namespace tessaly::sim
