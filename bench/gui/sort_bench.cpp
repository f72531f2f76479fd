// Sorting 100,000 workers by surname from the worker grid's title, as a clerk does: every
// surname decoded from its stored bytes, keyed by the Persian collation and the records ordered
// in memory, the grid back on its worker. Goal: at most 0.5 s. Offscreen (QT_QPA_PLATFORM).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>

#include <cstdlib>
#include <memory>

#include "app/UnitMain.h"
#include "app/sort_order.h"
#include "bench/sample_list_pair.h"
#include "platform/os/codepage.h"
#include "platform/ui/application.h"
#include "platform/ui/dbgrid.h"

namespace {

constexpr int kWorkers = 100000;

int ColumnOf(const TDBGrid& grid, const std::string& fieldName) {
  for (int i = 0; i < grid.Columns().Count(); ++i)
    if (grid.Columns()[i]->FieldName() == fieldName) return i;
  return -1;
}

void BM_SortBySurname(benchmark::State& state) {
  TfrmCollectiveSecurityInsuranceFloppyEditor window;
  window.show();
  window.eFile->setText(QString::fromStdString(bench::SampleListPair(kWorkers).WorkerFile));
  const int surname = ColumnOf(*window.sdbgW, "DSW_LNAME");
  for (auto _ : state) {
    window.Sort->SortByColumn(surname);  // ascending
    QApplication::processEvents(QEventLoop::AllEvents);
    state.PauseTiming();
    window.Sort->SortByColumn(surname);  // descending
    window.Sort->SortByColumn(surname);  // file order
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SortBySurname)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  TApplication application(argc, argv);
  SetAnsiCodePage(1256);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
