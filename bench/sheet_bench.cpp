// Spreadsheets in and out over lists of 30,000 and 100,000 workers (bench/sample_list_pair.h):
// the export to a workbook and to CSV, and the import of the exported workbook as the editor's
// button runs it (read, convert, write, total, check). A list holds at most 99,999 workers
// (DSK_NUM is five digits) and 33,333 of a full month (DSK_TDD is six): the import of 100,000
// ends when the header's totals do not fit, after all the work on the rows.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/peak_memory.h"
#include "bench/sample_list_pair.h"
#include "list/sheet_export.h"
#include "list/sheet_import.h"

namespace {

namespace fs = std::filesystem;

std::string OutputFile(const std::string& name) {
  return (fs::path(bench::ScratchFolder()) / name).string();
}

void BM_ExportXlsx(benchmark::State& state) {
  const TListPair pair = ReadListPair(bench::SampleListPair(static_cast<int>(state.range(0))));
  const std::string book = OutputFile("export.xlsx");
  for (auto _ : state) ExportListXlsx(pair, book);
  state.counters["bytes"] = static_cast<double>(fs::file_size(book));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ExportXlsx)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ExportCsv(benchmark::State& state) {
  const TListPair pair = ReadListPair(bench::SampleListPair(static_cast<int>(state.range(0))));
  const std::string csv = OutputFile("export.csv");
  for (auto _ : state) ExportListCsv(pair, csv, {});
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ExportCsv)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The workbook the imports read: the list of that many workers, exported once.
std::string ExportedBook(int workers) {
  const std::string book = OutputFile("import" + std::to_string(workers) + ".xlsx");
  if (!fs::exists(book)) ExportListXlsx(ReadListPair(bench::SampleListPair(workers)), book);
  return book;
}

TImportOptions ForcedImport() {
  TImportOptions options;
  options.Force = options.Replace = true;
  return options;
}

void BM_ImportXlsx(benchmark::State& state) {
  const int workers = static_cast<int>(state.range(0));
  const std::string book = ExportedBook(workers);
  const TImportOptions options = ForcedImport();
  const std::string folder = OutputFile("imported");
  std::size_t findings = 0;
  bool written = false;
  for (auto _ : state) {
    const TImportResult result = ImportList(book, folder, options);
    findings = result.Findings.size();
    written = result.Outcome == TImportOutcome::Written;
  }
  state.counters["findings"] = static_cast<double>(findings);
  state.counters["written"] = written;
  state.SetItemsProcessed(state.iterations() * workers);
}
BENCHMARK(BM_ImportXlsx)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Peak resident memory of one import of the exported workbook, as above.
void BM_ImportXlsxPeakMemory(benchmark::State& state) {
  const std::string book = ExportedBook(static_cast<int>(state.range(0)));
  const TImportOptions options = ForcedImport();
  const std::string folder = OutputFile("imported");
  for (auto _ : state) {
    bench::MeasurePeakMemory(state, [&] { benchmark::DoNotOptimize(ImportList(book, folder, options)); });
  }
}
BENCHMARK(BM_ImportXlsxPeakMemory)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
