#include "card/card_registration.h"

#include "driver/oid_catalog.h"
#include "driver/supported_cards.h"
#include "survey/channel_plan.h"

namespace tessaly::sim {
namespace {

using platform::RegRoot;
using platform::RegValue;

constexpr const char* kDriverDescription = "Tessaly Simulated Wireless LAN Card";

// First channel of the region's plan in B/G mode, the mode a fresh install has.
std::uint32_t FirstChannelOfRegion(int region) {
  return survey::AllowedChannels(static_cast<std::uint32_t>(region), driver::kModeBgMixed).front();
}

}  // namespace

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
  entry.hardwareIds = {std::string(scenario.card.usb ? driver::kSupportedUsbIds[0] : driver::kSupportedPciIds[0])};
  entry.friendlyName = std::string(kDriverDescription) + " (" + name + ")";
  entry.deviceDescription = kDriverDescription;
  entry.location = scenario.card.usb ? "Port_#0001.Hub_#0001" : "PCI bus 2, device 4, function 0";
  entry.manufacturer = "Tessaly Simulation Works";
  entry.driverKeyName = DriverKeyName(scenario);
  entry.netCfgInstanceId = scenario.card.instanceId;
  entry.devicePath = devicePath;
  entry.present = present;
  return entry;
}

std::vector<RegValue> FreshProfileValues(const Scenario& scenario) {
  const std::string channel = std::to_string(FirstChannelOfRegion(scenario.card.region));
  const std::pair<const char*, std::string> kValues[] = {
      {"SSID", ""},
      {"Channel", channel},
      {"NetworkType", "1"},
      {"PreambleType", "2"},
      {"ACPowerCam", "0"},
      {"PSMode", "0"},
      {"TXPower", "0"},
      {"UseRts", "0"},
      {"RtsThresh", "2347"},
      {"UseFrag", "0"},
      {"FragThresh", "0"},
      {"AuthenType", "0"},
      {"Encryption", "1"},
      {"LeapEnabled", "0"},
      {"LeapUserName", ""},
      {"LeapPassword", ""},
      {"WPAPSK", ""},
      {"WEPKeyUse", "1"},
      {"WEPKey1Type", "0"},
      {"WEPKey2Type", "0"},
      {"WEPKey3Type", "0"},
      {"WEPKey4Type", "0"},
      {"WEPKey1", ""},
      {"WEPKey2", ""},
      {"WEPKey3", ""},
      {"WEPKey4", ""},
      {"Use8021X", "0"},
      {"AuthenProtocol", "0"},
      {"TunnelProtocol", "3"},
      {"ID", ""},
      {"Password", ""},
      {"TunnelID", ""},
      {"TunnelPassword", ""},
      {"SessionResumption", "0"},
      {"PasswordMode", "1"},
      {"UseClientCert", "0"},
      {"UseServerCert", "0"},
      {"ClientCertLen", "0"},
      {"ClientCertData", ""},
      {"ServerCertLen", "0"},
      {"ServerCertData", ""},
      {"ServerName", ""},
      {"NameRule", "0"},
      {"IntermediateCert", "0"},
  };
  std::vector<RegValue> values;
  for (const auto& [name, text] : kValues) values.push_back(RegValue::Text(name, text));
  return values;
}

std::vector<RegValue> FreshDriverKeyValues(const Scenario& scenario) {
  std::vector<RegValue> values = {RegValue::Text("NetCfgInstanceId", scenario.card.instanceId),
                                  RegValue::Text("DriverDesc", kDriverDescription)};
  for (RegValue& v : FreshProfileValues(scenario)) values.push_back(std::move(v));
  values.push_back(RegValue::Text("WirelessMode", "0"));
  values.push_back(RegValue::Text("CountryRegion", std::to_string(scenario.card.region)));
  for (const char* name : {"TXBurst", "TurboRate", "BGProtection", "ShortSlot", "AdhocOfdm", "TransRate"}) {
    values.push_back(RegValue::Text(name, "0"));
  }
  values.push_back(RegValue::Dword("CCX2Control", 0));
  return values;
}

bool InstallDriverKey(platform::Registry& registry, const Scenario& scenario, std::string& error) {
  const std::string key = DriverKeyPath(scenario);
  const std::string defaults = key + "\\Default";
  if (!registry.CreateKey(RegRoot::LocalMachine, key) || !registry.CreateKey(RegRoot::LocalMachine, defaults)) {
    error = "cannot create the driver key " + key;
    return false;
  }
  auto writeMissing = [&](const std::string& path, const std::vector<RegValue>& values) {
    for (const RegValue& value : values) {
      const bool identity = value.name == "NetCfgInstanceId" || value.name == "DriverDesc";
      if (!identity && registry.GetValue(RegRoot::LocalMachine, path, value.name)) continue;
      if (!registry.SetValue(RegRoot::LocalMachine, path, value)) {
        error = "cannot write " + value.name + " under " + path;
        return false;
      }
    }
    return true;
  };
  return writeMissing(key, FreshDriverKeyValues(scenario)) && writeMissing(defaults, FreshProfileValues(scenario));
}

}  // namespace tessaly::sim
