// tessaly-wifid: the card transport for a Linux wireless interface. Serves
// the device socket run/wifid-IFACE.sock and the control socket
// run/wifid-IFACE.ctl under $TESSALY_ROOT for root and the netdev group,
// publishes the device entry and driver key, and answers the utility's OIDs
// by driving wpa_supplicant (its own, or a running one with --wpa-ctrl).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cardline/control_wire.h"
#include "cardside/card_program.h"
#include "cardside/control_server.h"
#include "platform/device_tree.h"
#include "platform/machine_state.h"
#include "platform/network_manager_client.h"
#include "platform/registry.h"
#include "platform/socket_transport.h"
#include "platform/system_root.h"
#include "wifi/dhcp_client.h"
#include "wifi/interface_owner.h"
#include "wifi/linux_interface.h"
#include "wifi/owned_helpers.h"
#include "wifi/peer_access.h"
#include "wifi/registration.h"
#include "wifi/supplicant_events.h"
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
// With nothing to watch for, the loop still looks at its children this often
// (no request to the supplicant).
constexpr std::chrono::seconds kQuietCheckPeriod{60};
// How long after NetworkManager let go sets wait for the bridge's own
// supplicant, and how long one set may wait: below the utility's 2 s per
// exchange, so its retries carry a set over the rest.
constexpr std::chrono::milliseconds kTakeOverWindow{5000};
constexpr std::chrono::milliseconds kSetWaitLimit{1500};

void PrintUsage(std::FILE* out) {
  std::fprintf(out,
               "Usage: tessaly-wifid --interface IFACE [--wpa-ctrl PATH] [--driver-key NNNN] [--supplicant-log FILE]\n"
               "Serves the card transport for a Linux wireless interface under $TESSALY_ROOT until\n"
               "SIGTERM or SIGINT; prints 'device PATH' once it serves. Without --wpa-ctrl it runs\n"
               "its own wpa_supplicant for IFACE (control socket under run/) and stops it on exit;\n"
               "with it, it drives the supplicant listening at PATH. Runs as root; its sockets admit\n"
               "root and the netdev group only. Default driver key: 0010. --supplicant-log has its own\n"
               "wpa_supplicant write its messages to FILE (for tests and diagnosis).\n"
               "Exit status: 0 ok, 1 failed, 2 bad usage.\n");
}

struct Options {
  std::string interface;
  std::string wpaControl;
  std::string driverKey = "0010";
  std::string supplicantLog;
};

bool ParseOptions(const std::vector<std::string>& args, Options& options, int& exitCode) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      PrintUsage(stdout);
      exitCode = kExitOk;
      return false;
    }
    const bool takesValue =
        arg == "--interface" || arg == "--wpa-ctrl" || arg == "--driver-key" || arg == "--supplicant-log";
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
    if (arg == "--supplicant-log") options.supplicantLog = value;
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
  // Nothing it makes (sockets, state files) is for other users.
  ::umask(S_IRWXO);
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
  const std::filesystem::path run = platform::CardSocketFolder();
  if (!cardside::MakeRunFolder(kProgram)) return kExitFailed;
  cardside::StopSignals stopSignals;  // before any thread starts

  std::unique_ptr<wifi::SupplicantProcess> supplicant;
  std::unique_ptr<wifi::DhcpClient> dhcp;
  std::string controlPath = options.wpaControl;
  // With a supplicant of its own the bridge shares the interface with NetworkManager, one at a time.
  wifi::InterfaceOwner owner(options.interface,
                             controlPath.empty() ? platform::NetworkManagerClient::ConnectSystemBus() : nullptr);
  owner.Poll();
  if (controlPath.empty()) {
    supplicant = std::make_unique<wifi::SupplicantProcess>(
        options.interface, (run / ("wpa-" + options.interface)).string(), "wpa_supplicant", options.supplicantLog);
    dhcp = std::make_unique<wifi::DhcpClient>(options.interface);
    if (!owner.OthersManage() && !supplicant->Start()) {
      std::fprintf(stderr, "tessaly-wifid: cannot start wpa_supplicant\n");
      return kExitFailed;
    }
    controlPath = supplicant->ControlSocket();
  }
  wifi::WpaControlSocket wpa(controlPath, run.string());
  wifi::WpaControlSocket systemWpa(wifi::SystemSupplicantSocket(options.interface), run.string());
  wifi::OwnedWpaControl supplicantOfOwner(wpa, systemWpa, owner);
  // The files the supplicant reads (trusted roots, a client certificate and key) go to a folder only root may enter.
  wifi::WifiBridge bridge(supplicantOfOwner, system, run / ("wifid-" + options.interface));

  const std::string id = wifi::DeviceId(options.interface);
  const std::string devicePath = (run / (id + ".sock")).string();
  const std::string instanceId = wifi::InstanceIdOf(*mac);
  cardside::InstallDriverKeyOrWarn(kProgram, [&](platform::Registry& registry, std::string& error) {
    return wifi::InstallDriverKey(registry, options.driverKey, instanceId, error);
  });

  // The bridge's thread: follows the supplicant's events and keeps the
  // supplicant and DHCP client running.
  wifi::SupplicantEvents events(bridge, run.string());
  std::atomic<bool> stopping{false};
  // Until then the bridge's own supplicant may still be coming up after a hand-over.
  std::atomic<std::chrono::steady_clock::rep> takingOverUntil{0};
  const auto markTakeOver = [&] {
    takingOverUntil = (std::chrono::steady_clock::now() + kTakeOverWindow).time_since_epoch().count();
  };
  const auto wake = [&] {
    markTakeOver();
    events.Wake();
  };
  // A set while NetworkManager manages: refused, unless it has just let go;
  // then it waits until the bridge's own supplicant has the interface.
  const auto handle = [&](const platform::RequestFrame& r) {
    const auto waitUntil = std::chrono::steady_clock::now() + kSetWaitLimit;
    if (!owner.Admits(r)) {
      // Counted once NetworkManager has let go: a later refresh asks the bridge's own supplicant.
      std::uint64_t before = 0;
      const auto takeOver = [&] {
        before = bridge.RefreshesBegun();
        wake();
      };
      const auto ownSupplicantServes = [&](std::chrono::steady_clock::time_point deadline) {
        return bridge.WaitUntilReachable(before, deadline);
      };
      if (!supplicant || !owner.AwaitTakeOver(ownSupplicantServes, takeOver, kSetWaitLimit)) {
        // Signals that came while this thread asked NetworkManager wait in
        // the bus's queue, not on its socket: the bridge's thread takes them now.
        events.Wake();
        return platform::AnswerFrame{};
      }
    }
    const auto takingOver = std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(takingOverUntil));
    if (std::chrono::steady_clock::now() < takingOver) {
      bridge.WaitUntilReachable(0, std::min(takingOver, waitUntil));
    }
    return bridge.Handle(r);
  };

  platform::SocketServer server;
  cardside::ControlServer control;
  std::string error;
  const std::string controlSocket = (run / (id + ".ctl")).string();
  const bool served = server.Start(devicePath, handle, wifi::AdmitConnection) && wifi::RestrictSocketFile(devicePath) &&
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

  wifi::SupplicantWatch watch(wifi::kAttachRetryMax);
  std::thread follower([&] {
    std::optional<wifi::OwnedHelpers> helpers;
    if (supplicant) helpers.emplace(owner, system, *supplicant, *dhcp, std::chrono::steady_clock::now());
    while (!stopping) {
      std::chrono::milliseconds limit = kQuietCheckPeriod;
      bool childExitWatched = false;
      std::vector<int> exits;
      if (helpers) {
        wifi::HelperTurn turn = helpers->Turn(std::chrono::steady_clock::now(), limit);
        if (turn.tookOver) markTakeOver();
        if (turn.lost) events.Lost(*turn.lost);
        limit = turn.lookAgainWithin;
        exits = std::move(turn.watch);
        childExitWatched = turn.childExitWatched;
      }
      events.Step(supplicantOfOwner.Address(), std::max(limit, std::chrono::milliseconds(0)), exits, !childExitWatched);
      const wifi::LinkView view = bridge.View();
      if (const auto line = watch.Note(view.reachable, view.unreachableReason, view.supplicantSocket,
                                       std::chrono::steady_clock::now())) {
        std::fprintf(stderr, "tessaly-wifid: %s\n", line->c_str());
      }
    }
  });
  cardside::AnnounceDevice(devicePath);
  stopSignals.Wait();
  stopping = true;
  events.Wake();
  follower.join();
  server.Stop();
  control.Stop();
  platform::DeviceTree::ForSystemRoot().Remove(id);
  if (dhcp) dhcp->Stop();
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
