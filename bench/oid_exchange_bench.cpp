// One OID query exchange over the real card socket (connect, request frame,
// answer frame, close) against an in-process server, measured next to its
// floor: the same exchange over bare Unix sockets with a server that does
// nothing but accept, read, write and close. The transport is meant to stay
// within 1.5 times the floor.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/socket_transport.h"
#include "support/test_root.h"

namespace {

using namespace tessaly::platform;
using Clock = std::chrono::steady_clock;

// A query of a 4-byte value: 8-byte header + 4 bytes out, 12-byte header + 4
// bytes back.
constexpr std::size_t kQueryBytes = 4;
constexpr std::size_t kBareRequestSize = kRequestHeaderSize + kQueryBytes;
constexpr std::size_t kBareAnswerSize = kAnswerHeaderSize + kQueryBytes;

// On a virtual machine, waking the server thread on an idle second virtual
// CPU costs more than the exchange itself; the one-core variant keeps both
// ends on one CPU, as a busy machine does, and shows the transport's own cost.
// Pins the calling thread to the CPU it runs on while it lives, then gives
// back the affinity it had. Threads started meanwhile inherit the pin.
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

  // Gives every thread of the process the affinity the pinned thread had.
  void ReleaseAllThreads() const {
    if (!saved_) return;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
      const pid_t tid = static_cast<pid_t>(std::strtol(task.path().filename().c_str(), nullptr, 10));
      if (tid > 0) ::sched_setaffinity(tid, sizeof previous_, &previous_);
    }
  }
  OneCpuPin(const OneCpuPin&) = delete;
  OneCpuPin& operator=(const OneCpuPin&) = delete;

 private:
  cpu_set_t previous_{};
  bool saved_ = false;
};

int ConnectBare(const sockaddr_un& address) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

// The floor's server: blocking accept, one read, one write, close.
class BareServer {
 public:
  BareServer() = default;
  ~BareServer() { Stop(); }
  BareServer(const BareServer&) = delete;
  BareServer& operator=(const BareServer&) = delete;

  bool Start(const std::string& path) {
    if (!FillUnixAddress(path, address_)) return false;
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<const sockaddr*>(&address_), sizeof address_) != 0 ||
        ::listen(listener_, 16) != 0) {
      return false;
    }
    thread_ = std::thread([this] { Serve(); });
    return true;
  }

  void Stop() {
    if (thread_.joinable()) {
      stopping_ = true;
      const int wake = ConnectBare(address_);
      if (wake >= 0) ::close(wake);
      thread_.join();
    }
    if (listener_ >= 0) {
      ::close(listener_);
      ::unlink(address_.sun_path);
      listener_ = -1;
    }
  }

  const sockaddr_un& address() const { return address_; }

 private:
  void Serve() {
    for (;;) {
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (stopping_) {
        if (client >= 0) ::close(client);
        return;
      }
      if (client < 0) continue;
      std::uint8_t request[kBareRequestSize];
      if (::recv(client, request, sizeof request, MSG_WAITALL) == static_cast<ssize_t>(sizeof request)) {
        std::uint8_t answer[kBareAnswerSize] = {0, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 0x5A, 0x5A, 0x5A, 0x5A};
        ::send(client, answer, sizeof answer, MSG_NOSIGNAL);
      }
      ::close(client);
    }
  }

  sockaddr_un address_{};
  int listener_ = -1;
  std::atomic<bool> stopping_ = false;
  std::thread thread_;
};

bool BareExchange(const sockaddr_un& address) {
  const int fd = ConnectBare(address);
  if (fd < 0) return false;
  std::uint8_t request[kBareRequestSize] = {0x06, 0x02, 0x01, 0x0D, 4, 0, 0, 0, 0, 0, 0, 0};
  std::uint8_t answer[kBareAnswerSize];
  const bool ok = ::send(fd, request, sizeof request, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof request) &&
                  ::recv(fd, answer, sizeof answer, MSG_WAITALL) == static_cast<ssize_t>(sizeof answer);
  ::close(fd);
  return ok;
}

bool TransportExchange(SocketTransport& transport, const std::string& path, std::vector<std::uint8_t>& buffer) {
  auto connection = transport.Open(path);
  std::uint32_t bytesReturned = 0;
  return connection && connection->Request(0x0D010206, buffer, bytesReturned);
}

double MedianMicroseconds(std::vector<Clock::duration>& samples) {
  if (samples.empty()) return 0;
  const auto middle = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
  std::nth_element(samples.begin(), middle, samples.end());
  return std::chrono::duration<double, std::micro>(*middle).count();
}

// A card that answers every request with success and as many bytes as it
// was sent.
bool StartAnsweringCard(SocketServer& server, const std::string& path) {
  return server.Start(path, [](const RequestFrame& request) {
    AnswerFrame answer{true, static_cast<std::uint32_t>(request.payload.size()), {}};
    answer.payload.assign(request.payload.size(), 0x5A);
    return answer;
  });
}

// Each iteration makes one bare exchange and one transport exchange, so load
// from elsewhere on the machine falls on both alike; the counters are the
// medians of each and their ratio.
void BM_OidQueryExchange(benchmark::State& state) {
  // Both servers start on the client's CPU (threads inherit the affinity of
  // the thread that starts them), so neither starts nearer the client than
  // the other; unpinned, all threads are then let go.
  OneCpuPin pin;
  const tessaly::testing::TestRoot folder;
  if (folder.path().empty()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string path = (folder / "card.sock").string();
  SocketServer server;
  const bool started = StartAnsweringCard(server, path);
  BareServer bare;
  if (!started || !bare.Start((folder / "bare.sock").string())) {
    state.SkipWithError("server did not start");
    return;
  }
  if (state.range(0) == 0) pin.ReleaseAllThreads();
  SocketTransport transport;
  std::vector<std::uint8_t> buffer(kQueryBytes, 0);
  std::vector<Clock::duration> floor;
  std::vector<Clock::duration> exchange;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const bool bareOk = BareExchange(bare.address());
    const auto t1 = Clock::now();
    const bool ok = TransportExchange(transport, path, buffer);
    const auto t2 = Clock::now();
    if (!bareOk || !ok) {
      state.SkipWithError("exchange failed");
      break;
    }
    floor.push_back(t1 - t0);
    exchange.push_back(t2 - t1);
    benchmark::DoNotOptimize(buffer.data());
  }
  const double floorUs = MedianMicroseconds(floor);
  const double transportUs = MedianMicroseconds(exchange);
  state.counters["floor_us"] = floorUs;
  state.counters["transport_us"] = transportUs;
  state.counters["ratio"] = floorUs > 0 ? transportUs / floorUs : 0;
  server.Stop();
  bare.Stop();
}
// Argument: 0 = wherever the scheduler puts the two ends, 1 = one CPU.
BENCHMARK(BM_OidQueryExchange)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The tray's poll asks three questions every 2 s on one kept connection:
// one exchange after another, or sent as one batch (one wake-up of the card,
// one wait for the answers). Each iteration does both; the counters are the
// medians of each.
void BM_PollTickQuestions(benchmark::State& state) {
  OneCpuPin pin;
  const tessaly::testing::TestRoot folder;
  if (folder.path().empty()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string path = (folder / "card.sock").string();
  SocketServer server;
  const bool started = StartAnsweringCard(server, path);
  if (!started) {
    state.SkipWithError("server did not start");
    return;
  }
  if (state.range(0) == 0) pin.ReleaseAllThreads();
  SocketTransport transport;
  auto connection = transport.Open(path);
  std::vector<std::uint8_t> link(4), signal(4), ssid(36);
  std::array<std::uint32_t, 3> oids = {0x00010114, 0x0D010206, 0x0D010102};
  std::vector<Clock::duration> separate;
  std::vector<Clock::duration> together;
  for (auto _ : state) {
    std::array<BatchRequest, 3> batch = {BatchRequest{oids[0], link}, BatchRequest{oids[1], signal},
                                         BatchRequest{oids[2], ssid}};
    const auto t0 = Clock::now();
    bool ok = connection != nullptr;
    for (BatchRequest& question : batch) {
      ok = ok && connection->Request(question.oid, question.payload, question.bytesReturned);
    }
    const auto t1 = Clock::now();
    if (ok) connection->RequestBatch(batch);
    const auto t2 = Clock::now();
    ok = ok && std::all_of(batch.begin(), batch.end(),
                           [](const BatchRequest& question) { return question.outcome == BatchOutcome::kDone; });
    if (!ok) {
      state.SkipWithError("exchange failed");
      break;
    }
    separate.push_back(t1 - t0);
    together.push_back(t2 - t1);
  }
  state.counters["separate_us"] = MedianMicroseconds(separate);
  state.counters["batch_us"] = MedianMicroseconds(together);
  connection.reset();
  server.Stop();
}
// Argument: 0 = wherever the scheduler puts the two ends, 1 = one CPU.
BENCHMARK(BM_PollTickQuestions)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
