// The monthly cycle on a large list: next month's pair written from a list of 99,999 workers
// (the most a header's five-digit DSK_NUM counts), and one worker added to it without the header
// totals, and with them to a list of 32,000 (six digits of DSK_TDD hold no more full months).
// Goals: next month within 2 s, an added worker within 50 ms.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench/sample_list_pair.h"
#include "bench/scratch_folder.h"
#include "list/next_month.h"
#include "list/worker_edit.h"

namespace {

constexpr int kWorkers = 99999;

void BM_NextMonth(benchmark::State& state) {
  const TListPairFiles files = bench::SampleListPair(static_cast<int>(state.range(0)));
  TNextMonthOptions options;
  options.Folder = (std::filesystem::path(bench::ScratchFolder()) / "next").string();
  options.Replace = true;
  for (auto _ : state) {
    const TNextMonthResult result = WriteNextMonth(files, options);
    benchmark::DoNotOptimize(result.Written);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_NextMonth)->Arg(10000)->Arg(kWorkers)->Unit(benchmark::kMillisecond);

// Each iteration appends one more worker to a copy of the list; with totals the header's
// worker count is kept within its five digits by removing the one added before.
void BM_AddWorker(benchmark::State& state) {
  namespace fs = std::filesystem;
  const TListPairFiles sample = bench::SampleListPair(static_cast<int>(state.range(1)) - 1);
  const fs::path folder = fs::path(bench::ScratchFolder()) / "add";
  fs::create_directories(folder);
  const TListPairFiles files{(folder / "DSKKAR0593.DBF").string(), (folder / "DSKWOR0593.DBF").string()};
  fs::copy_file(sample.HeaderFile, files.HeaderFile, fs::copy_options::overwrite_existing);
  fs::copy_file(sample.WorkerFile, files.WorkerFile, fs::copy_options::overwrite_existing);
  const bool totals = state.range(0) != 0;
  const TWorkerValues values = {
      {"DSW_ID1", "12345678"},   {"DSW_FNAME", "مریم"},     {"DSW_LNAME", "کریمی"},
      {"DSW_SEX", "زن"},         {"DSW_NAT", "ايراني"},     {"DSW_DD", "31"},
      {"DSW_ROOZ", "100000"},    {"DSW_JOB", "123456"},     {"PER_NATCOD", "0012345679"}};
  int added = 0;
  for (auto _ : state) {
    const TAddedWorker worker = AddWorker(files, values, totals);
    added = worker.RecNo;
    if (totals) {
      state.PauseTiming();
      benchmark::DoNotOptimize(RemoveWorker(files, added, false));
      state.ResumeTiming();
    }
  }
  state.counters["recno"] = added;
}
BENCHMARK(BM_AddWorker)->ArgNames({"totals", "workers"})->Args({0, kWorkers})->Args({1, 32000})->Unit(benchmark::kMillisecond);

}  // namespace
