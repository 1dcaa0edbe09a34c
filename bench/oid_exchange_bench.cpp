// One OID query exchange over the real card socket: connect, request frame,
// answer frame, close, against an in-process server.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "platform/socket_transport.h"
#include <cstdlib>

namespace {

using namespace tessaly::platform;

void BM_OidQueryExchange(benchmark::State& state) {
  std::string folder = (std::filesystem::temp_directory_path() / "tessaly-bench-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string path = folder + "/card.sock";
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
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_OidQueryExchange)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
