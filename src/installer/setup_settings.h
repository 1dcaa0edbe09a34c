#pragma once
// What the installer library reads from its settings file, kept for as long
// as the library stays loaded.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "installer/ini_file.h"

namespace tessaly::installer {

inline constexpr std::size_t kMaxDevices = 32;
inline constexpr std::size_t kMaxInfFiles = 8;
inline constexpr std::size_t kProductNameRoom = 510;
inline constexpr std::size_t kIndexRoom = 3;
inline constexpr std::size_t kQuitCommandRoom = 10;
inline constexpr std::uint32_t kDefaultQuitCommand = 18;
inline constexpr std::string_view kDefaultWindowTitle = "Wireless LAN Monitor Utility";
inline constexpr std::string_view kInitialUtilityFile = "Tessaly.exe";
inline constexpr std::string_view kDefaultUtilityFile = "Quillet.exe";
inline constexpr std::string_view kSettingsFileName = "Cardsetup.INI";

struct SetupDevice {
  std::string id;    // identifies the device to remove and its INF files
  std::string name;  // identifies a present device by its hardware identifier
  std::uint32_t infIndex = 0;
};

struct SetupSettings {
  std::vector<SetupDevice> devices{SetupDevice{}};  // device 0 always exists
  bool indexedMode = false;
  std::vector<std::string> infFiles{std::string()};
  std::string utilityKey;
  std::string windowTitle{kDefaultWindowTitle};
  std::string apWindowTitle;
  std::string utilityFile{kInitialUtilityFile};
  std::uint32_t quitCommand = 0;
  std::string productName;

  // Drops the entries the reader made beyond entry 0 of each list.
  void ReleaseReadEntries();
};

// Fills the settings from the settings file; what is not read keeps its value.
void ReadSetupSettings(const IniFile& ini, SetupSettings& settings);

}  // namespace tessaly::installer
