#pragma once
// The six entry points of the installer library over the services they use.
// One LibraryState lives as long as the library is loaded; each entry point
// call builds a Cardsetup over it.
#include <cstdint>
#include <string>
#include <string_view>

#include "installer/device_setup.h"
#include "installer/ini_file.h"
#include "installer/installer_host.h"
#include "installer/setup_settings.h"
#include "installer/system_services.h"
#include "platform/registry.h"

namespace tessaly::installer {

inline constexpr std::uint32_t kProgressTotal = 1000;
inline constexpr std::uint32_t kProgressStepsBeforeReset = 20;
inline constexpr std::uint32_t kUtilityCloseCommand = 2022;
inline constexpr std::uint32_t kApWindowCloseCommand = 3025;
inline constexpr std::size_t kMaxNtDriverFiles = 10;
inline constexpr std::size_t kMax9xDriverFiles = 20;
inline constexpr int kApWindowPolls = 15;  // 2000 ms apart: the wait ends after 30 s
inline constexpr int kUninstallerPolls = 400;

struct LibraryState {
  SetupSettings settings;
  std::uint32_t progressTotal = 0;
  std::uint32_t stepCounter = 0;
};

struct SetupServices {
  InstallerHost& host;
  platform::Registry* registry;  // nullptr: every registry step is skipped
  SystemProbe& system;
  DeviceSetup& devices;
  Processes& processes;
  Windows& windows;
  ConnectionSharing& sharing;
  Clock& clock;
};

// The text of a start failure, empty for codes the table does not hold.
std::string_view StartErrorText(int code);
// The additional program's path: the setup folder up to its last separator,
// then the run value as written.
std::string AdditionalProgramPath(std::string_view setupFolder, std::string_view runValue);

class Cardsetup {
 public:
  Cardsetup(LibraryState& state, const SetupServices& services) : state_(state), s_(services) {}

  void Install();
  void ReInstall();
  void InitUninstall();
  void Uninstall();
  void UnInstallPrevious();
  void Additional();

  // Steps shared by the entry points.
  IniFile ReadSettings();
  void ReportActionStart(std::string_view text);
  void HideCancelButton();
  void ResetProgress();
  void StepProgress();
  std::string CardFolder();
  std::string UtilityFolder();
  void RunSupplicantInstaller(const OsVersion& version);
  void RunSupplicantUninstaller(const OsVersion& version);
  void ShowStartError(int code);
  bool WaitForPendingDeviceInstalls();  // false: the wait was given up
  void CloseUtility(const std::string& fileName);
  void DisableConnectionSharing();

 private:
  std::string InstallDirOfKey(const std::string& key);
  void RunSupplicantProgram(const OsVersion& version, bool install);
  void PreInstallInf(const std::string& cardFolder, std::uint32_t index);
  void RemoveListedDevices(bool firstOnly);
  void RemoveUserDataFolder();
  void DeleteDriverFiles(const IniFile& ini, const OsVersion& version);
  void DeletePlainKey(platform::RegRoot root, std::string_view parent, std::string_view name);
  bool IsSafeName(std::string_view name);

  LibraryState& state_;
  SetupServices s_;
};

}  // namespace tessaly::installer
