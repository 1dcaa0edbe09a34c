#pragma once
// What a card driver's installation leaves in its driver key: its identity
// ("NetCfgInstanceId", "DriverDesc"), the profile-named values of a new
// profile, the adapter-wide values, and a Default subkey with the profile
// values. Shared by every card that installs itself (the simulated card and
// the bridge to a Linux wireless interface).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace tessaly::profiles {

// Everything the driver key holds after a fresh install, identity first.
std::vector<platform::RegValue> FreshDriverKeyValues(const std::string& instanceId, const std::string& description,
                                                     int region, std::uint32_t firstChannel);

// Creates `keyPath` and its Default subkey under HKEY_LOCAL_MACHINE. The
// identity values are always written; every other value only where it is
// missing, so a restart keeps the user's settings. False with a message when
// the registry refuses.
bool InstallDriverKey(platform::Registry& registry, const std::string& keyPath,
                      const std::vector<platform::RegValue>& keyValues,
                      const std::vector<platform::RegValue>& defaultValues, std::string& error);

}  // namespace tessaly::profiles
