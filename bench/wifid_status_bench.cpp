// The Linux wireless bridge answering a connection-status query over the
// card transport (connect, request, answer, close): the answer comes from
// the bridge's last poll of the supplicant, not from a round trip to it.
// Target: at most 100 us median.
#include <benchmark/benchmark.h>

#include "driver/oid_catalog.h"
#include "platform/socket_transport.h"
#include "support/test_root.h"
#include "wifi/wifi_bridge.h"

namespace {

using namespace tessaly;

// Answers each command from fixed text, so no supplicant process takes part; STATUS describes a
// completed connection, which is what the loop below expects the bridge to report.
class ConnectedSupplicant final : public wifi::WpaControl {
 public:
  std::optional<std::string> Request(std::string_view command) override {
    if (command == "STATUS")
      return std::string("bssid=02:00:00:00:00:03\nfreq=2437\nssid=OfficeWPA2\nwpa_state=COMPLETED\n");
    if (command == "SIGNAL_POLL") return std::string("RSSI=-40\nLINKSPEED=54\nNOISE=9999\n");
    return std::string("OK\n");
  }
};

// Fixed answers in place of kernel calls, so the machine's own interfaces do not affect the
// figures.
class QuietInterface final : public wifi::SystemInterface {
 public:
  std::optional<wifi::Mac> Address() override { return wifi::Mac{2, 0, 0, 0, 1, 0}; }
  wifi::InterfaceCounters Counters() override { return {}; }
  std::optional<wifi::RadioSwitches> Radio() override { return wifi::RadioSwitches{}; }
  bool SetSoftBlocked(bool) override { return true; }
  std::uint16_t DriverVersion() override { return 0x0601; }
  bool ClearAddresses() override { return true; }
};

void BM_WifidConnectionStatus(benchmark::State& state) {
  testing::TestRoot root;
  ConnectedSupplicant wpa;
  QuietInterface system;
  wifi::WifiBridge bridge(wpa, system, root / "wifid-ca.pem");
  // The bridge is refreshed once, before timing starts; the loop below never refreshes it again.
  bridge.Refresh();
  platform::SocketServer server;
  const std::string path = (root / "wifid.sock").string();
  // The handler captures bridge by reference, so server is declared after it and is destroyed
  // first.
  if (!server.Start(path, [&](const platform::RequestFrame& r) { return bridge.Handle(r); })) {
    state.SkipWithError("cannot serve");
    return;
  }
  platform::SocketTransport transport;
  // Four bytes, the one little-endian 32-bit value that ReadU32Le takes from offset 0.
  std::vector<std::uint8_t> buffer(4);
  for (auto _ : state) {
    auto connection = transport.Open(path);
    std::uint32_t returned = 0;
    if (!connection || !connection->Request(driver::OID_GEN_MEDIA_CONNECT_STATUS, buffer, returned) ||
        ReadU32Le(buffer, 0) != driver::kMediaConnected) {
      // SkipWithError does not leave the loop by itself, hence the break. Checking the answer too
      // keeps a failed query from being timed as a fast one.
      state.SkipWithError("query failed");
      break;
    }
  }
}
BENCHMARK(BM_WifidConnectionStatus)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

}  // namespace
