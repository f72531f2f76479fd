// The list checker as the editor's button runs it (read both tables, check every rule) over
// lists of 10,000 and 100,000 workers: the bundled sample's 36 workers repeated, with header
// totals that match the rows where the header's widths allow, so every rule does its full work.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/sample_list_pair.h"
#include "list/checker.h"

namespace {

void BM_CheckList(benchmark::State& state) {
  const TListPairFiles files = bench::SampleListPair(static_cast<int>(state.range(0)));
  std::size_t findings = 0;
  for (auto _ : state) {
    const std::vector<TFinding> found = CheckList(ReadListPair(files));
    findings = found.size();
    benchmark::DoNotOptimize(found.data());
  }
  state.counters["findings"] = static_cast<double>(findings);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CheckList)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
