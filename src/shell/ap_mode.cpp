#include "shell/ap_mode.h"

#include <array>
#include <cstdio>
#include <fstream>

#include "driver/oid_catalog.h"
#include "profiles/profile_fields.h"
#include "shell/zero_config.h"

namespace tessaly::shell {

using platform::RegRoot;
using platform::RegType;
using platform::RegValue;

namespace {

constexpr std::size_t kMacAddressSize = 6;

bool Readable(const std::filesystem::path& file) {
  std::ifstream stream(file, std::ios::binary);
  return stream.is_open();
}

// An empty REG_MULTI_SZ list as the access-point program expects it: one
// zero byte.
RegValue EmptyList(const char* name) {
  return RegValue{name, RegType::MultiSz, {0}};
}

}  // namespace

bool HasApMode(const std::filesystem::path& programDirectory, bool cardPresent) {
  return cardPresent && Readable(programDirectory / kApProgramName) &&
         Readable(programDirectory / kModeSwapProgramName);
}

std::string ApDefaultSsid(std::uint8_t lastMacByte) {
  char text[16];
  std::snprintf(text, sizeof text, "SoftAP-%02X", static_cast<unsigned>(lastMacByte));
  return text;
}

std::vector<RegValue> ApDefaultProfileValues(const std::string& ssid) {
  using profiles::ProfileValue;
  // Names shared with a station profile or the adapter key come from their
  // one description; the rest are the access-point program's own.
  auto text = [](std::string_view name, std::string_view value) { return RegValue::Text(std::string(name), value); };
  auto profile = [&text](ProfileValue which, std::string_view value) {
    return text(profiles::ValueName(which), value);
  };
  return {
      profile(ProfileValue::Ssid, ssid),
      text(profiles::kWirelessModeValue, "0"),
      text(profiles::kTxBurstValue, "0"),
      text(profiles::kTransRateValue, "0"),
      text(profiles::kTurboRateValue, "0"),
      text(profiles::kBgProtectionValue, "0"),
      text(profiles::kShortSlotValue, "0"),
      profile(ProfileValue::Channel, "0"),
      profile(ProfileValue::PreambleType, "0"),
      profile(ProfileValue::TxPower, "0"),
      profile(ProfileValue::RtsThresh, "2347"),
      profile(ProfileValue::FragThresh, "0"),
      profile(ProfileValue::AuthenType, "0"),
      profile(ProfileValue::Encryption, "1"),
      profile(ProfileValue::WpaPsk, ""),
      profile(ProfileValue::WepKey1Type, "0"),
      profile(ProfileValue::WepKey2Type, "0"),
      profile(ProfileValue::WepKey3Type, "0"),
      profile(ProfileValue::WepKey4Type, "0"),
      profile(ProfileValue::WepKeyUse, "1"),
      profile(ProfileValue::WepKey1, ""),
      profile(ProfileValue::WepKey2, ""),
      profile(ProfileValue::WepKey3, ""),
      profile(ProfileValue::WepKey4, ""),
      text("RekeyInterval", "60"),
      text("RekeyMethod", "0"),
      profile(ProfileValue::TxPower, "0"),
      text("RadiusIP", ""),
      text("RadiusPort", ""),
      text("RadiusKey", ""),
      text("AccessControlPolicy", "0"),
      EmptyList("AccessControlList"),
      text("WdsEnable", "1"),
      EmptyList("WdsList"),
      text("AutoChannelSelect", "0"),
      text("NoForwarding", "0"),
      text("HideSSID", "0"),
      text("BeaconPeriod", "100"),
  };
}

std::vector<std::string> ModeSwapArguments(bool isUsbCard) {
  std::vector<std::string> arguments{kModeSwapProgramName, "ON", "Tessaly", "ApTessaly", "Zevrant Wireless"};
  if (isUsbCard) {
    arguments.insert(arguments.end(), {"USB", "USB"});
  } else {
    arguments.push_back("PCI");
  }
  return arguments;
}

ApModeSwitch::ApModeSwitch(platform::Registry& registry, driver::OidChannel& channel, driver::CardState& card,
                           ProcessStarter& starter, std::filesystem::path programDirectory)
    : registry_(registry),
      channel_(channel),
      card_(card),
      starter_(starter),
      programDirectory_(std::move(programDirectory)) {}

bool ApModeSwitch::HasApMode(bool cardPresent) const {
  return shell::HasApMode(programDirectory_, cardPresent);
}

bool ApModeSwitch::EnsureApDefaultProfile() {
  // Without an adapter key the profile would land at the root of HKLM.
  if (card_.adapterKeyPath.empty()) return false;
  const std::string key = card_.adapterKeyPath + "\\" + kApDefaultKeyName;
  if (registry_.KeyExists(RegRoot::LocalMachine, key)) return false;
  if (!registry_.CreateKey(RegRoot::LocalMachine, key)) return false;

  // A failed query leaves the cleared buffer: "SoftAP-00".
  std::array<std::uint8_t, kMacAddressSize> mac{};
  channel_.Query(driver::OID_802_3_CURRENT_ADDRESS, mac);

  // One value at a time: a value that cannot be written is skipped.
  for (const RegValue& value : ApDefaultProfileValues(ApDefaultSsid(mac[kMacAddressSize - 1]))) {
    registry_.SetValue(RegRoot::LocalMachine, key, value);
  }
  return true;
}

bool ApModeSwitch::SwitchToApMode(ZeroConfigSwitch& zeroConfig, const std::function<void()>& exitProcessing) {
  zeroConfig.StopZeroConfigService();
  if (exitProcessing) exitProcessing();
  // Found next to this program, as the capability check looked there. A
  // "minimised window" has no meaning for a Linux process and is dropped.
  return starter_.Start(programDirectory_ / kModeSwapProgramName, ModeSwapArguments(card_.isUsbCard)).has_value();
}

}  // namespace tessaly::shell
