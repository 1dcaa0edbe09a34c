#pragma once
// What the simulated card's "driver installation" leaves on the system: its
// device-tree entry and its driver key in the registry with the values a
// fresh install has.
#include <string>
#include <vector>

#include "card/scenario.h"
#include "platform/device_tree.h"
#include "platform/registry.h"

namespace tessaly::sim {

inline constexpr const char* kNetClassGuid = "{4D36E972-E325-11CE-BFC1-08002BE10318}";

// "simcard-NAME"; names are 1-32 letters, digits, '-' or '_'.
bool IsValidCardName(const std::string& name);
std::string DeviceId(const std::string& name);

// "{4D36E972-...}\0007"
std::string DriverKeyName(const Scenario& scenario);
// "System\CurrentControlSet\Control\Class\{4D36E972-...}\0007"
std::string DriverKeyPath(const Scenario& scenario);

platform::DeviceEntry MakeDeviceEntry(const Scenario& scenario, const std::string& name, const std::string& devicePath,
                                      bool present);

// The profile-named values of a new profile, in profile order.
std::vector<platform::RegValue> FreshProfileValues(const Scenario& scenario);
// Everything the driver key holds after a fresh install (identity, profile
// values and adapter-wide values).
std::vector<platform::RegValue> FreshDriverKeyValues(const Scenario& scenario);

// Creates the driver key and its Default subkey. The identity values
// ("NetCfgInstanceId", "DriverDesc") are the driver's and always written;
// configuration values are created only where missing, so a restart keeps
// the user's settings. False with a message when the registry refuses.
bool InstallDriverKey(platform::Registry& registry, const Scenario& scenario, std::string& error);

}  // namespace tessaly::sim
