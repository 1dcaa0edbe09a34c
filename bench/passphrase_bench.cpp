// The passphrase-to-key mapping (4096 PBKDF2 iterations) of one activation.
#include <benchmark/benchmark.h>

#include "security/key_rules.h"

namespace {

void BM_DerivePassphraseKey(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(tessaly::security::DerivePassphraseKey("ThisIsAPassword", "ThisIsASSID"));
  }
}
BENCHMARK(BM_DerivePassphraseKey)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
