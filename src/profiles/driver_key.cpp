/*
 * Assembles the registry values a newly installed card starts with and writes such lists under its
 * driver key. Building a list touches no registry; installing takes finished lists, one for the
 * key itself and one for its Default subkey, and keeps whatever settings are already stored there.
 */
#include "profiles/driver_key.h"

#include "driver/ccx2_control.h"
#include "profiles/profile_fields.h"

namespace tessaly::profiles {

using platform::RegRoot;
using platform::RegValue;

std::vector<RegValue> FreshDriverKeyValues(const std::string& instanceId, const std::string& description, int region,
                                           std::uint32_t firstChannel) {
  std::vector<RegValue> values = {RegValue::Text("NetCfgInstanceId", instanceId),
                                  RegValue::Text("DriverDesc", description)};
  for (RegValue& v : FreshProfileValues(firstChannel)) values.push_back(std::move(v));
  values.push_back(RegValue::Text(std::string(kWirelessModeValue), "0"));
  values.push_back(RegValue::Text(std::string(kCountryRegionValue), std::to_string(region)));
  for (std::string_view name :
       {kTxBurstValue, kTurboRateValue, kBgProtectionValue, kShortSlotValue, kAdhocOfdmValue, kTransRateValue}) {
    values.push_back(RegValue::Text(std::string(name), "0"));
  }
  // Stored as a DWORD, unlike the decimal text above; the activation reader's Dword() falls back
  // to Number(), which takes either type.
  values.push_back(RegValue::Dword(std::string(driver::kCcx2ControlValue), 0));
  return values;
}

bool InstallDriverKey(platform::Registry& registry, const std::string& keyPath, const std::vector<RegValue>& keyValues,
                      const std::vector<RegValue>& defaultValues, std::string& error) {
  const std::string defaults = keyPath + "\\Default";
  if (!registry.CreateKey(RegRoot::LocalMachine, keyPath) || !registry.CreateKey(RegRoot::LocalMachine, defaults)) {
    error = "cannot create the driver key " + keyPath;
    return false;
  }
  auto writeMissing = [&](const std::string& path, const std::vector<RegValue>& values) {
    for (const RegValue& value : values) {
      const bool identity = value.name == "NetCfgInstanceId" || value.name == "DriverDesc";
      // Only presence counts, not type or content: a stored TransRate of "3" survives although the
      // list carries "0".
      if (!identity && registry.GetValue(RegRoot::LocalMachine, path, value.name)) continue;
      if (!registry.SetValue(RegRoot::LocalMachine, path, value)) {
        error = "cannot write " + value.name + " under " + path;
        return false;
      }
    }
    return true;
  };
  // A failure in the first list skips the second. Values already written stay, and a later run
  // fills in those still missing.
  return writeMissing(keyPath, keyValues) && writeMissing(defaults, defaultValues);
}

}  // namespace tessaly::profiles
