// One full activation (every set of a WEP shared-key profile with the
// adapter-wide settings) against the simulated card served over its device
// socket. Target: median at most 5 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "card/scenario.h"
#include "card/sim_card.h"
#include "card/time_source.h"
#include "driver/card_state.h"
#include "driver/oid_channel.h"
#include "platform/event_loop.h"
#include "platform/registry.h"
#include "platform/socket_transport.h"
#include "profiles/connect_request.h"
#include "security/key_rules.h"
#include "shell/command_queue.h"
#include "shell/wep_error_check.h"
#include "support/fake_authentication.h"
#include "support/test_root.h"

namespace {

using namespace tessaly;

// Sends a shared-key WEP connect request through the command queue and the OID channel, over a
// socket, to a simulated card, and times the whole trip. The registry key and the card's server
// are set up before the channel gets the socket path, and the queue comes last because it is built
// from the channel, card state, authentication, WEP check, loop and registry. A first, untimed
// activation counts the sets. Each run builds a fresh request, since ownership passes to the
// queued command.
std::unique_ptr<profiles::ConnectRequest> SharedKeyRequest() {
  auto request = std::make_unique<profiles::ConnectRequest>();
  request->ssid = driver::SsidFromText("Office");
  request->networkType = profiles::NetworkType::Infrastructure;
  request->authenType = profiles::AuthenticationMode::Shared;
  request->encryption = profiles::EncryptionStatus::WepEnabled;
  request->rtsThresh = 2347;
  request->txPower = 2;
  request->applyAdapterSettings = 1;
  request->rates = {108, 96, 72, 48, 22, 11, 4, 2};
  // These ten hex digits spell the bytes 1, 2, 3, 4, 5, the same as the simulated network's wepKey
  // below, so change both together. The second key has 26 digits, 13 bytes, and goes to index 2;
  // indexes 1 and 3 keep their defaults.
  request->wepKeys[0] = security::BuildWepKeyRecord(0, "0102030405", true);
  request->wepKeys[2] = security::BuildWepKeyRecord(2, "0102030405060708090a0b0c0d", false);
  return request;
}

void BM_FullActivation(benchmark::State& state) {
  // A private folder for the registry file and the card's socket.
  const testing::TestRoot root;
  auto registry = root.path().empty() ? nullptr : platform::OpenRegistry(root / "registry.db");
  if (!registry) {
    state.SkipWithError("cannot open a scratch registry");
    return;
  }
  const std::string adapterKey = "System\\CurrentControlSet\\Control\\Class\\{4D36E972}\\0007";
  registry->CreateKey(platform::RegRoot::LocalMachine, adapterKey);
  registry->SetText(platform::RegRoot::LocalMachine, adapterKey, "Channel", "1");

  sim::Scenario scenario;
  sim::ScenarioNetwork office;
  office.ssid = "Office";
  office.bssid = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
  office.security = sim::NetworkSecurity::Wep;
  office.wepKey = {1, 2, 3, 4, 5};
  scenario.networks.push_back(office);
  sim::SteadyTimeSource time;
  sim::SimCard card(scenario, time);
  platform::SocketServer server;
  const std::string socketPath = (root / "card.sock").string();
  // The handler holds a reference to card, so card has to outlive the server. It is declared
  // earlier and so destroyed later, also on the early return.
  if (!server.Start(socketPath, [&card](const platform::RequestFrame& r) { return card.Handle(r); })) {
    state.SkipWithError("cannot serve the simulated card");
    return;
  }

  platform::SocketTransport transport;
  platform::EventLoop loop;
  driver::OidChannel channel(transport, loop);
  channel.SetDevicePath(socketPath);
  driver::CardState cardState;
  cardState.adapterKeyPath = adapterKey;
  cardState.driverVersion = 0x0501;
  cardState.regionSettable = true;
  testing::FakeAuthentication auth;
  shell::WepErrorCheck wepCheck(channel, cardState, loop);
  shell::CommandQueue queue(channel, cardState, auth, wepCheck, loop, *registry);

  // One activation up front shows how many sets each iteration makes.
  card.ClearTrace();
  if (queue.EnqueueCommand(shell::QueuedCommand::Activate(SharedKeyRequest()))) queue.RunCommandQueue();
  // Read before the timed loop, because later activations could add their own lines to the trace.
  state.counters["sets"] = static_cast<double>(card.TraceLines().size());

  for (auto _ : state) {
    if (queue.EnqueueCommand(shell::QueuedCommand::Activate(SharedKeyRequest()))) queue.RunCommandQueue();
  }
  // Checked after the loop, so it adds nothing to the measured time.
  if (!channel.PendingRetries().empty()) state.SkipWithError("the card refused a set");
  server.Stop();
}
BENCHMARK(BM_FullActivation)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
