// The list checker as the editor's button runs it (read both tables, check every rule) over
// lists of 10,000 and 100,000 workers: the bundled sample's 36 workers repeated, with header
// totals that match the rows where the header's widths allow, so every rule does its full work.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/scratch_folder.h"
#include "engine/dbf_dbffile.h"
#include "list/checker.h"
#include "list/totals.h"

namespace {

namespace fs = std::filesystem;

// Writes (once per size) a pair whose worker table holds `workers` records.
TListPairFiles ListOf(int workers) {
  static std::map<int, TListPairFiles> made;
  if (auto found = made.find(workers); found != made.end()) return found->second;
  const fs::path samples = fs::path(LB_SOURCE_DIR) / "samples/newer";
  const fs::path folder = fs::path(bench::ScratchFolder()) / ("list" + std::to_string(workers));
  fs::create_directories(folder);
  const TListPairFiles files{(folder / "DSKKAR0593.DBF").string(), (folder / "DSKWOR0593.DBF").string()};
  fs::copy_file(samples / "DSKKAR0593.DBF", files.HeaderFile);

  TDbfFile source;
  source.SetFileName((samples / "DSKWOR0593.DBF").string());
  source.SetMode(amReadOnly);
  source.OpenTable();
  TDbfFile copy;
  copy.SetFileName(files.WorkerFile);
  copy.SetMode(amExclusiveCreate);
  copy.SetTableLevel(source.TableLevel());
  copy.SetLanguageId(source.LanguageId());
  copy.OpenTable();
  copy.WriteNewHeader(source.FieldDefs(), 0);
  std::vector<std::vector<uint8_t>> records;
  for (int32_t recNo = 1; source.RecordExists(recNo); ++recNo) {
    records.emplace_back(static_cast<size_t>(source.RecordSize()));
    source.ReadRecordAt(recNo, records.back().data());
  }
  for (int i = 0; i < workers; ++i) copy.AppendRecord(records[i % records.size()].data());
  copy.CloseTable();
  source.CloseTable();
  try {
    WriteTotals(files);
  } catch (const std::exception&) {
    // 100,000 workers do not fit DSK_NUM's five digits: that header keeps the sample's totals,
    // and the checker reports the sums (which it computes in full either way).
  }
  made.emplace(workers, files);
  return files;
}

void BM_CheckList(benchmark::State& state) {
  const TListPairFiles files = ListOf(static_cast<int>(state.range(0)));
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
