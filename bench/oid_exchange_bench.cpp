// One OID query exchange over the real card socket: connect, request frame,
// answer frame, close, against an in-process server.
#include <benchmark/benchmark.h>

#include <sched.h>

#include <optional>

#include "platform/socket_transport.h"
#include "support/test_root.h"

namespace {

using namespace tessaly::platform;

// On a virtual machine, waking the server thread on an idle second virtual
// CPU costs more than the exchange itself; the one-core variant keeps both
// ends on one CPU, as a busy machine does, and shows the transport's own cost.
// Pins the calling thread to the CPU it runs on while it lives, then gives
// back the affinity it had.
class OneCpuPin {
 public:
  OneCpuPin() {
    saved_ = ::sched_getaffinity(0, sizeof previous_, &previous_) == 0;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(::sched_getcpu() < 0 ? 0 : ::sched_getcpu(), &set);
    ::sched_setaffinity(0, sizeof set, &set);
  }
  ~OneCpuPin() {
    if (saved_) ::sched_setaffinity(0, sizeof previous_, &previous_);
  }
  OneCpuPin(const OneCpuPin&) = delete;
  OneCpuPin& operator=(const OneCpuPin&) = delete;

 private:
  cpu_set_t previous_{};
  bool saved_ = false;
};

void BM_OidQueryExchange(benchmark::State& state) {
  // The server thread inherits the affinity of the thread that starts it.
  std::optional<OneCpuPin> pin;
  if (state.range(0) == 1) pin.emplace();
  const tessaly::testing::TestRoot folder;
  if (folder.path().empty()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string path = (folder / "card.sock").string();
  SocketServer server;
  const bool started = server.Start(path, [](const RequestFrame& request) {
    AnswerFrame answer{true, 4, {}};
    answer.payload.assign(request.payload.size(), 0x5A);
    return answer;
  });
  if (!started) {
    state.SkipWithError("server did not start");
    return;
  }
  SocketTransport transport;
  std::vector<std::uint8_t> buffer(4, 0);
  for (auto _ : state) {
    auto connection = transport.Open(path);
    std::uint32_t bytesReturned = 0;
    const bool ok = connection && connection->Request(0x0D010206, buffer, bytesReturned);
    if (!ok) {
      state.SkipWithError("exchange failed");
      break;
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  server.Stop();
}
// Argument: 0 = wherever the scheduler puts the two ends, 1 = one CPU.
BENCHMARK(BM_OidQueryExchange)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
