// The exported entry points: each builds the stand-in services over the
// system root and runs one step of Cardsetup on the library-wide state.
// Nothing escapes: every entry point returns 0.
#include "installer/c_api_host.h"
#include "installer/cardsetup.h"
#include "installer/cardsetup_api.h"
#include "installer/stand_ins.h"
#include "platform/system_root.h"

namespace {

using tessaly::installer::Cardsetup;

tessaly::installer::LibraryState& State() {
  static tessaly::installer::LibraryState state;
  return state;
}

unsigned int Run(CardsetupHandle handle, void (Cardsetup::*step)()) {
  using namespace tessaly::installer;
  if (handle == 0) return 0;
  const auto& table = *reinterpret_cast<const CardsetupHost*>(handle);
  if (!CApiHost::Usable(table)) return 0;
  try {
    CApiHost host(table);
    auto registry = tessaly::platform::OpenSystemRegistry();
    RootSystemProbe system;
    TreeDeviceSetup devices(tessaly::platform::DeviceTree::ForSystemRoot(), system.WindowsFolder());
    SpawnedProcesses processes;
    MailboxWindows windows(tessaly::platform::RunFolder());
    RegistrySharing sharing(registry.get());
    SleepingClock clock;
    Cardsetup setup(State(), {host, registry.get(), system, devices, processes, windows, sharing, clock});
    (setup.*step)();
  } catch (...) {
    // Nothing a step does may fail the installation.
  }
  return 0;
}

}  // namespace

extern "C" {
unsigned int WLAN_Install(CardsetupHandle handle) {
  return Run(handle, &Cardsetup::Install);
}
unsigned int WLAN_ReInstall(CardsetupHandle handle) {
  return Run(handle, &Cardsetup::ReInstall);
}
unsigned int WLAN_InitUninstall(CardsetupHandle handle) {
  return Run(handle, &Cardsetup::InitUninstall);
}
unsigned int WLAN_Uninstall(CardsetupHandle handle) {
  return Run(handle, &Cardsetup::Uninstall);
}
unsigned int WLAN_UnInstallPrevious(CardsetupHandle handle) {
  return Run(handle, &Cardsetup::UnInstallPrevious);
}
unsigned int WLAN_Additional(CardsetupHandle handle) {
  return Run(handle, &Cardsetup::Additional);
}
}
