// The folder scan as an accountant's folder gives it: 1,000 lists of 50 workers (50 workshops
// of 20 months, one list pair per folder) walked, read and checked, on one reading thread and
// on two; and the walk alone, which is what a scan costs before any list is read.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/sample_list_pair.h"
#include "list/list_scan.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWorkshops = 50;
constexpr int kMonths = 20;
constexpr int kWorkers = 50;

const std::string& AccountantsFolder() {
  static const std::string folder = [] {
    const TListPairFiles list = bench::SampleListPair(kWorkers);
    const fs::path root = fs::path(bench::ScratchFolder()) / "accountant";
    for (int workshop = 0; workshop < kWorkshops; ++workshop)
      for (int month = 0; month < kMonths; ++month) {
        const fs::path folder = root / ("workshop" + std::to_string(workshop)) / ("month" + std::to_string(month));
        fs::create_directories(folder);
        fs::copy_file(list.HeaderFile, folder / "DSKKAR00.DBF");
        fs::copy_file(list.WorkerFile, folder / "DSKWOR00.DBF");
      }
    return root.string();
  }();
  return folder;
}

void BM_ScanFolder(benchmark::State& state) {
  const std::string& folder = AccountantsFolder();
  int lists = 0;
  int64_t findings = 0;
  for (auto _ : state) {
    lists = 0;
    findings = 0;
    ScanListFolder(folder, {static_cast<int>(state.range(0)), nullptr},
                   [&](std::size_t, TListSummary summary) {
                     ++lists;
                     findings += summary.Errors + summary.Warnings + !summary.Checked();
                   });
  }
  state.counters["lists"] = lists;
  state.counters["findings"] = static_cast<double>(findings);  // the same on any thread count
  state.SetItemsProcessed(state.iterations() * lists);
}
BENCHMARK(BM_ScanFolder)->ArgName("threads")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WalkFolder(benchmark::State& state) {
  const std::string& folder = AccountantsFolder();
  const std::atomic<bool> never{false};
  int lists = 0;
  for (auto _ : state) {
    lists = 0;
    WalkListFolder(folder, [&](TListPlace) { ++lists; }, never);
  }
  state.counters["lists"] = lists;
}
BENCHMARK(BM_WalkFolder)->Unit(benchmark::kMillisecond);

}  // namespace
