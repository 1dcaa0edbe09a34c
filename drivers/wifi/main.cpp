// tessaly-wifid: the card transport for a Linux wireless interface. Serves
// the device socket run/wifid-IFACE.sock and the control socket
// run/wifid-IFACE.ctl under $TESSALY_ROOT for root and the netdev group,
// publishes the device entry and driver key, and answers the utility's OIDs
// by driving wpa_supplicant (its own, or a running one with --wpa-ctrl).
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cardline/control_wire.h"
#include "cardside/card_program.h"
#include "cardside/control_server.h"
#include "platform/device_tree.h"
#include "platform/registry.h"
#include "platform/socket_transport.h"
#include "platform/system_root.h"
#include "wifi/linux_interface.h"
#include "wifi/peer_access.h"
#include "wifi/registration.h"
#include "wifi/supplicant_process.h"
#include "wifi/supplicant_watch.h"
#include "wifi/wifi_bridge.h"
#include "wifi/wpa_control.h"

namespace {

using namespace tessaly;

constexpr const char* kProgram = "tessaly-wifid";
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr std::chrono::milliseconds kPollPeriod{500};

void PrintUsage(std::FILE* out) {
  std::fprintf(out,
               "Usage: tessaly-wifid --interface IFACE [--wpa-ctrl PATH] [--driver-key NNNN]\n"
               "Serves the card transport for a Linux wireless interface under $TESSALY_ROOT until\n"
               "SIGTERM or SIGINT; prints 'device PATH' once it serves. Without --wpa-ctrl it runs\n"
               "its own wpa_supplicant for IFACE (control socket under run/) and stops it on exit;\n"
               "with it, it drives the supplicant listening at PATH. Runs as root; its sockets admit\n"
               "root and the netdev group only. Default driver key: 0010.\n"
               "Exit status: 0 ok, 1 failed, 2 bad usage.\n");
}

struct Options {
  std::string interface;
  std::string wpaControl;
  std::string driverKey = "0010";
};

bool ParseOptions(const std::vector<std::string>& args, Options& options, int& exitCode) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      PrintUsage(stdout);
      exitCode = kExitOk;
      return false;
    }
    const bool takesValue = arg == "--interface" || arg == "--wpa-ctrl" || arg == "--driver-key";
    if (!takesValue || i + 1 >= args.size()) {
      std::fprintf(stderr, "tessaly-wifid: unexpected argument '%s'\n", arg.c_str());
      PrintUsage(stderr);
      exitCode = kExitUsage;
      return false;
    }
    const std::string& value = args[++i];
    if (arg == "--interface") options.interface = value;
    if (arg == "--wpa-ctrl") options.wpaControl = value;
    if (arg == "--driver-key") options.driverKey = value;
  }
  const bool keyOk =
      options.driverKey.size() == 4 && options.driverKey.find_first_not_of("0123456789") == std::string::npos;
  if (!wifi::IsValidInterfaceName(options.interface) || !keyOk) {
    std::fprintf(stderr, "tessaly-wifid: %s\n",
                 keyOk ? "--interface needs an interface name (1-15 letters, digits, '-', '_', '.')"
                       : "--driver-key needs four digits");
    exitCode = kExitUsage;
    return false;
  }
  return true;
}

int Run(const Options& options) {
  if (::geteuid() != 0) {
    std::fprintf(stderr, "tessaly-wifid: must run as root (it reconfigures the machine's Wi-Fi)\n");
    return kExitFailed;
  }
  wifi::LinuxInterface system(options.interface);
  const auto mac = system.Address();
  if (!mac) {
    std::fprintf(stderr, "tessaly-wifid: no network interface '%s'\n", options.interface.c_str());
    return kExitFailed;
  }
  const std::filesystem::path run = platform::RunFolder();
  if (!cardside::MakeRunFolder(kProgram)) return kExitFailed;
  cardside::StopSignals stopSignals;  // before any thread starts

  std::unique_ptr<wifi::SupplicantProcess> supplicant;
  std::string controlPath = options.wpaControl;
  if (controlPath.empty()) {
    supplicant =
        std::make_unique<wifi::SupplicantProcess>(options.interface, (run / ("wpa-" + options.interface)).string());
    if (!supplicant->Start()) {
      std::fprintf(stderr, "tessaly-wifid: cannot start wpa_supplicant\n");
      return kExitFailed;
    }
    controlPath = supplicant->ControlSocket();
  }
  wifi::WpaControlSocket wpa(controlPath, run.string());
  // The files the supplicant reads (trusted roots, a client certificate and key) go to a folder only root may enter.
  wifi::WifiBridge bridge(wpa, system, run / ("wifid-" + options.interface));

  const std::string id = wifi::DeviceId(options.interface);
  const std::string devicePath = (run / (id + ".sock")).string();
  const std::string instanceId = wifi::InstanceIdOf(*mac);
  cardside::InstallDriverKeyOrWarn(kProgram, [&](platform::Registry& registry, std::string& error) {
    return wifi::InstallDriverKey(registry, options.driverKey, instanceId, error);
  });

  platform::SocketServer server;
  cardside::ControlServer control;
  std::string error;
  const std::string controlSocket = (run / (id + ".ctl")).string();
  const bool served =
      server.Start(
          devicePath, [&](const platform::RequestFrame& r) { return bridge.Handle(r); }, wifi::AdmitConnection) &&
      wifi::RestrictSocketFile(devicePath) &&
      control.Start(
          controlSocket,
          [&](const std::string& line, const cardside::ReplyWriter& write) {
            write(cardline::EncodeControlReply(bridge.HandleControlLine(line)));
          },
          error, wifi::AdmitConnection) &&
      wifi::RestrictSocketFile(controlSocket) &&
      platform::DeviceTree::ForSystemRoot().Publish(
          wifi::MakeDeviceEntry(options.interface, devicePath, options.driverKey, instanceId));
  if (!served) {
    std::fprintf(stderr, "tessaly-wifid: cannot serve %s or publish the device entry\n", devicePath.c_str());
    return kExitFailed;
  }

  // The poller keeps the answers fresh and the supplicant running.
  std::mutex stopMutex;
  std::condition_variable stopSignal;
  bool stopping = false;
  wifi::SupplicantWatch watch(controlPath, kPollPeriod);
  std::thread poller([&] {
    std::unique_lock<std::mutex> lock(stopMutex);
    while (!stopping) {
      lock.unlock();
      if (supplicant) supplicant->KeepRunning();
      bridge.Refresh();
      const wifi::LinkView view = bridge.View();
      if (const auto line = watch.Note(view.reachable, view.unreachableReason, std::chrono::steady_clock::now())) {
        std::fprintf(stderr, "tessaly-wifid: %s\n", line->c_str());
      }
      lock.lock();
      stopSignal.wait_for(lock, kPollPeriod, [&] { return stopping; });
    }
  });
  cardside::AnnounceDevice(devicePath);
  stopSignals.Wait();
  {
    std::lock_guard<std::mutex> lock(stopMutex);
    stopping = true;
  }
  stopSignal.notify_all();
  poller.join();
  server.Stop();
  control.Stop();
  platform::DeviceTree::ForSystemRoot().Remove(id);
  if (supplicant) supplicant->Stop();
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  int exitCode = kExitOk;
  if (!ParseOptions(std::vector<std::string>(argv + 1, argv + argc), options, exitCode)) return exitCode;
  return Run(options);
}
