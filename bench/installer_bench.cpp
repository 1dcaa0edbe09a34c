// Installer speed: WLAN_Install against a machine with 500 devices in its
// device tree and 1000 files in its INF folder. The fixed waits go through a
// clock that does not sleep, so only the library's own work is measured.
#include <benchmark/benchmark.h>

#include <string>

#include "installer/cardsetup.h"
#include "installer/fakes.h"
#include "installer/prepared_root.h"
#include "installer/stand_ins.h"
#include "platform/device_tree.h"

namespace {

using namespace tessaly::installer;

constexpr int kDevices = 500;
constexpr int kInfFiles = 1000;

// An INF file of another card: a few kilobytes that never name this one.
std::string OtherInf(int n) {
  std::string text = "[Version]\nSignature=\"$Windows NT$\"\nClass=Net\n[Manufacturer]\n";
  for (int line = 0; line < 60; ++line) {
    text += "%Device" + std::to_string(line) + "% = Install, PCI\\VEN_" + std::to_string(1000 + n % 9000) + "&DEV_" +
            std::to_string(line) + "\n";
  }
  return text;
}

void BM_InstallOver500DevicesAnd1000Infs(benchmark::State& state) {
  testing::PreparedRoot root;
  root.Settings(testing::kCardSettings);
  testing::WriteText(root.card / "card.inf", "[Version]\nPCI\\VEN_1814&DEV_0301\n");
  testing::WriteText(root.card / "usb.inf", "[Version]\nUSB\\VID_148F&PID_2573\n");
  for (int n = 0; n < kInfFiles; ++n) {
    testing::WriteText(root.windows / "INF" / ("oem" + std::to_string(n + 10) + ".inf"), OtherInf(n));
  }
  tessaly::platform::DeviceTree tree(root.root / "devices");
  for (int n = 0; n < kDevices; ++n) {
    tessaly::platform::DeviceEntry device;
    device.id = std::to_string(10000 + n);
    device.hardwareIds = {"PCI\\VEN_8086&DEV_" + std::to_string(n) + "&SUBSYS_0"};
    if (n == kDevices / 2) device.hardwareIds = {"PCI\\VEN_1814&DEV_0301&SUBSYS_1"};
    if (n == kDevices - 1) device.hardwareIds = {"USB\\VID_148F&PID_2573&REV_0001"};
    tree.Publish(device);
  }
  testing::Fakes fakes;  // host, processes, windows and a clock that does not sleep
  fakes.properties["WLANCARDINSTALLDIR"] = "Software\\Card";
  fakes.windowsFolder = root.windows;
  TreeDeviceSetup devices(tree, root.windows);
  LibraryState library;

  for (auto _ : state) {
    Cardsetup(library, fakes.Services(root.registry.get(), &devices)).Install();
    fakes.log.clear();
  }
  if (!tree.Find(std::to_string(10000 + kDevices / 2))->present) state.SkipWithError("the card did not come back");
}
BENCHMARK(BM_InstallOver500DevicesAnd1000Infs)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace
