#pragma once
// The Linux stand-ins behind the installer library's service interfaces,
// all kept under the system root.
#include <sys/types.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "installer/device_setup.h"
#include "installer/system_services.h"
#include "platform/device_tree.h"
#include "platform/registry.h"

namespace tessaly::installer {

// The version named by TESSALY_OS_VERSION (98, me, 2000, xp, 2003), else XP:
// the most capable of the versions the steps branch on.
OsVersion OsVersionNamed(std::string_view name);

class RootSystemProbe final : public SystemProbe {
 public:
  OsVersion Version() override;
  bool IsWindowsNt() override { return Version().IsNt(); }
  std::optional<std::filesystem::path> LocalAppDataFolder() override;  // appdata/local/, created on demand
  std::filesystem::path WindowsFolder() override;                      // windows/
  SetupLanguage UserLanguage() override;                               // by the user's locale
};

class SleepingClock final : public Clock {
 public:
  void Wait(std::chrono::milliseconds duration) override;
};

// posix_spawn with an argument vector; snapshots read /proc and first reap
// the programs started here that have ended.
class SpawnedProcesses final : public Processes {
 public:
  StartOutcome Start(const std::filesystem::path& program, const std::vector<std::string>& arguments) override;
  std::optional<std::vector<ProcessEntry>> Snapshot() override;

 private:
  std::set<pid_t> children_;
};

// Windows are the mailboxes in run/.
class MailboxWindows final : public Windows {
 public:
  explicit MailboxWindows(std::filesystem::path runFolder) : runFolder_(std::move(runFolder)) {}
  std::optional<std::string> FindByTitle(const std::string& title) override;
  std::optional<std::string> FirstOfProcess(pid_t pid) override;
  bool PostCommand(const std::string& window, std::uint32_t command) override;

 private:
  std::filesystem::path runFolder_;
};

// Connection sharing kept in the registry: one key per connection below
// kSharingKey\Private and kSharingKey\Public, with the DWORD "SharingEnabled".
inline constexpr std::string_view kSharingKey = "Software\\Tessaly\\ConnectionSharing";
class RegistrySharing final : public ConnectionSharing {
 public:
  explicit RegistrySharing(platform::Registry* registry) : registry_(registry) {}
  std::optional<std::vector<SharedConnection>> Connections(SharingKind kind) override;
  bool DisableSharing(SharingKind kind, const std::string& name) override;

 private:
  platform::Registry* registry_;
};

// The device tree stand-in: its devices hang below the root in id order.
// Removal marks a device absent; re-enumeration brings back the devices
// removed here, as Plug and Play detects them again.
class TreeDeviceSetup final : public DeviceSetup {
 public:
  TreeDeviceSetup(platform::DeviceTree tree, std::filesystem::path windowsFolder)
      : tree_(std::move(tree)), windowsFolder_(std::move(windowsFolder)) {}
  DeviceTreeSnapshot Tree() override;
  std::vector<PresentDevice> PresentDevices() override;
  bool Remove(const std::string& instance) override;
  bool Reenumerate() override;
  std::optional<bool> PendingInstalls() override { return false; }
  std::optional<std::string> CopyOemInf(const std::string& source) override;
  std::optional<bool> UninstallOemInf(const std::string& fileName) override;

 private:
  std::filesystem::path InfFolder() const;

  platform::DeviceTree tree_;
  std::filesystem::path windowsFolder_;
  std::vector<std::string> removed_;
};

}  // namespace tessaly::installer
