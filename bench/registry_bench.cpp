// Registry speed: a whole profile (44 text values) written in one
// transaction, and read back.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "support/test_root.h"

namespace {

using tessaly::platform::RegRoot;
using tessaly::platform::RegValue;
using tessaly::testing::TestRoot;

// Times writing and reading 44 text values under one deep registry key, in a scratch registry that
// each benchmark opens for itself. Reading is measured three ways: the whole key in one call,
// value by value, and as a short batch like a poll tick. The key has to exist before values are
// written, so setup creates it first and the benchmarks give up if that fails.
constexpr const char* kKey = "SYSTEM\\CurrentControlSet\\Control\\Class\\{4D36E972}\\0007\\Profile\\Station\\Office";

std::vector<RegValue> FortyFourValues() {
  std::vector<RegValue> values;
  for (int i = 0; i < 44; ++i)
    values.push_back(RegValue::Text("Value" + std::to_string(i), "text of value " + std::to_string(i)));
  return values;
}

// A registry in `root` whose key kKey holds `values`; nullptr on failure.
std::unique_ptr<tessaly::platform::Registry> RegistryHoldingValues(const TestRoot& root,
                                                                   const std::vector<RegValue>& values) {
  auto reg = tessaly::platform::OpenRegistry(root / "registry.db");
  // The checks stop at the first failure, so nothing is written unless the registry opened and the
  // key was created.
  if (!reg || !reg->CreateKey(RegRoot::LocalMachine, kKey) || !reg->WriteValues(RegRoot::LocalMachine, kKey, values)) {
    return nullptr;
  }
  return reg;
}

void BM_WriteValues44(benchmark::State& state) {
  TestRoot root;
  auto reg = tessaly::platform::OpenRegistry(root / "registry.db");
  if (!reg || !reg->CreateKey(RegRoot::LocalMachine, kKey)) {
    state.SkipWithError("no registry");
    return;
  }
  const auto values = FortyFourValues();
  // Each pass writes the same names again, so the key stays at 44 values however many iterations
  // run.
  for (auto _ : state) {
    if (!reg->WriteValues(RegRoot::LocalMachine, kKey, values)) state.SkipWithError("write failed");
  }
}
BENCHMARK(BM_WriteValues44)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ReadValues44(benchmark::State& state) {
  TestRoot root;
  const auto reg = RegistryHoldingValues(root, FortyFourValues());
  if (!reg) {
    state.SkipWithError("no registry");
    return;
  }
  for (auto _ : state) {
    auto read = reg->Values(RegRoot::LocalMachine, kKey);
    benchmark::DoNotOptimize(read);
  }
}
BENCHMARK(BM_ReadValues44)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Looks the values up one at a time by name. An iteration makes 44 calls, so divide the reported
// time by 44 for a single lookup.
void BM_GetValue44(benchmark::State& state) {
  TestRoot root;
  const auto values = FortyFourValues();
  const auto reg = RegistryHoldingValues(root, values);
  if (!reg) {
    state.SkipWithError("no registry");
    return;
  }
  for (auto _ : state) {
    for (const RegValue& value : values) {
      auto read = reg->GetValue(RegRoot::LocalMachine, kKey, value.name);
      benchmark::DoNotOptimize(read);
    }
  }
}
BENCHMARK(BM_GetValue44)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The tray's poll: a few values of one deep key, read in one batch per tick
// while nothing changes. Argument 1: another connection commits before
// every tick, so each batch must ask the store again.
void BM_PollTickReads(benchmark::State& state) {
  TestRoot root;
  const auto reg = RegistryHoldingValues(root, FortyFourValues());
  // A second connection to the same file, so that its commits reach reg from outside.
  const auto other = tessaly::platform::OpenRegistry(root / "registry.db");
  if (!reg || !other) {
    state.SkipWithError("no registry");
    return;
  }
  const bool othersCommit = state.range(0) != 0;
  std::uint32_t tick = 0;
  for (auto _ : state) {
    if (othersCommit) {
      // The other connection's write is kept out of the timing; only the reads that follow it
      // count.
      state.PauseTiming();
      // Counting up makes each commit store a different number.
      other->SetDword(RegRoot::LocalMachine, kKey, "Tick", ++tick);
      state.ResumeTiming();
    }
    // Lives until the end of the iteration, so the four reads and the key check share one batch
    // and the next tick begins a new one.
    const tessaly::platform::RegistryReadBatch batch(*reg);
    // Value1 is asked for twice to include a repeated read. Tick is written only with argument 1,
    // so with argument 0 that lookup is for a value the setup never stored.
    for (const char* name : {"Value1", "Value2", "Value1", "Tick"}) {
      auto read = reg->GetValue(RegRoot::LocalMachine, kKey, name);
      benchmark::DoNotOptimize(read);
    }
    // The setup does not create this key, so the check covers a path outside the one being read.
    benchmark::DoNotOptimize(reg->KeyExists(RegRoot::LocalMachine, "SYSTEM\\CurrentControlSet\\Services\\WZCSVC"));
  }
}
BENCHMARK(BM_PollTickReads)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
