// Decoding a full scan buffer: the walk, every row and its security class, as
// the site survey does at each refresh.
#include <benchmark/benchmark.h>

#include "scanlist/bss_list.h"
#include "scanlist/bss_list_builder.h"
#include "scanlist/survey_rows.h"

namespace {

using namespace tessaly::testing;

// Fills a buffer of up to 64 KiB with copies of one entry that carries both WPA and RSN elements,
// then times walking it and decoding, describing and classifying each entry. The buffer is built
// once, outside the timed loop.
std::vector<std::uint8_t> FullList() {
  TestBssEntry entry;
  entry.ssid = "Benchmark-Network";
  entry.privacy = 1;
  entry.elements = Concat({SsidElement("Benchmark-Network"), RawElement(1, {0x82, 0x84, 0x8b, 0x96, 0x0c, 0x12}),
                           RawElement(3, {6}), WpaElement(2, {2, 4}, {2}), RsnElement(4, {4, 2}, {2}),
                           RawElement(221, {0x00, 0x10, 0x18, 0x02, 0x00, 0x00})});
  const std::size_t size = EncodeBssEntry(entry).size();
  // Four bytes are held back and the division rounds down, so only whole entries go in: at 300
  // bytes each, 65532 / 300 would give 218.
  return BuildBssList(std::vector<TestBssEntry>((65536 - 4) / size, entry));
}

void BM_DecodeFullBssList(benchmark::State& state) {
  const std::vector<std::uint8_t> buffer = FullList();
  std::size_t rows = 0;
  for (auto _ : state) {
    for (tessaly::Bytes bytes : tessaly::scanlist::WalkBssList(buffer)) {
      const auto entry = tessaly::scanlist::DecodeEntry(bytes);
      benchmark::DoNotOptimize(tessaly::scanlist::DescribeEntry(entry, tessaly::resources::Language::English));
      benchmark::DoNotOptimize(tessaly::scanlist::SecurityClassOf(entry.security));
      ++rows;
    }
  }
  // rows adds up over all iterations, so the division gives the entries of one pass.
  state.counters["entries"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DecodeFullBssList)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
