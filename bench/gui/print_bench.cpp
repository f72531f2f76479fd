// The list's PDF as «چاپ ليست» and dbftool list pdf write it: the real 652-worker list (when
// the shared fixtures are there) and the bundled sample's workers repeated to 652 and to
// 100,000, each with its page count and the peak memory of the work (`work_MB`: what the PDF
// adds to what the run holds), and the PDF's size. Offscreen.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdlib>
#include <filesystem>

#include "bench/peak_memory.h"
#include "bench/sample_list_pair.h"
#include "list/list_paper.h"
#include "print/list_pdf.h"

namespace {

namespace fs = std::filesystem;

void WritePdf(benchmark::State& state, const TListPairFiles& files) {
  const std::string pdf = bench::ScratchFolder() + "/list.pdf";
  int pages = 0;
  for (auto _ : state) {
    bench::MeasurePeakMemory(state, [&] {
      (void)WriteListPdf(files, pdf, {1404, 7, 20}, [&](int, int count) {
        pages = count;
        return true;
      });
    });
  }
  state.counters["pages"] = pages;
  state.counters["pdf_MB"] = static_cast<double>(fs::file_size(pdf)) / (1 << 20);
}

void BM_PdfOfReal652(benchmark::State& state) {
  const fs::path list = fs::path(LB_SHARED_DIR) / "fixtures/lists/sap-export-652";
  if (!fs::exists(list)) {
    state.SkipWithError("no shared fixtures folder");
    return;
  }
  WritePdf(state, LocateListPair(list.string()));
}
BENCHMARK(BM_PdfOfReal652)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PdfOfSampleWorkers(benchmark::State& state) {
  WritePdf(state, bench::SampleListPair(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_PdfOfSampleWorkers)->Arg(652)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PdfOfSampleWorkers)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
