// Walking a 100,000-record table through TDbf, forward and back, unfiltered, with a record
// filter event and with a filter expression: the cost of the dataset's record path (cursor,
// record read, deletion check, filter) per record.
#include <benchmark/benchmark.h>
#include <memory>
#include <string>

#include "bench/scratch_folder.h"
#include "engine/dbf.h"

namespace {

constexpr int kRecords = 100000;

// The table, made once per run in the run's scratch folder.
const std::string& TableName() {
  static const std::string name = [] {
    const std::string fileName = bench::ScratchFolder() + "/BENCH.DBF";
    TDbf dbf;
    dbf.SetTableName(fileName);
    dbf.FieldDefs().Add("NAME", ftString, 30);
    dbf.FieldDefs().Add("N", ftInteger);
    dbf.FieldDefs().Add("BORN", ftDate);
    dbf.CreateTableFile();
    dbf.SetExclusive(true);
    dbf.Open();
    TField* name = dbf.FieldByName("NAME");
    TField* n = dbf.FieldByName("N");
    TField* born = dbf.FieldByName("BORN");
    for (int i = 1; i <= kRecords; ++i) {
      dbf.Append();
      name->SetAsString("Worker " + std::to_string(i));
      n->SetAsInteger(i);
      born->SetAsDateTime(30000 + i % 10000);
      dbf.Post();
    }
    dbf.Close();
    return fileName;
  }();
  return name;
}

enum TFilterKind { kNone, kEvent, kText };

std::unique_ptr<TDbf> OpenTable(TFilterKind filter) {
  auto dbf = std::make_unique<TDbf>();
  dbf->SetTableName(TableName());
  dbf->Open();
  if (filter == kEvent) {
    TField* n = dbf->FieldByName("N");
    dbf->OnFilterRecord = [n](TDataSet*, bool& accept) { accept = n->AsInteger() % 2 == 1; };
    dbf->SetFiltered(true);
  } else if (filter == kText) {
    dbf->SetFilterText("N > 50000");
    dbf->SetFiltered(true);
  }
  return dbf;
}

void BM_WalkForward(benchmark::State& state) {
  auto dbf = OpenTable(static_cast<TFilterKind>(state.range(0)));
  int64_t shown = 0;
  for (auto _ : state) {
    for (dbf->First(); !dbf->Eof(); dbf->Next()) ++shown;
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
  state.counters["shown"] = static_cast<double>(shown) / static_cast<double>(state.iterations());
}

void BM_WalkBackward(benchmark::State& state) {
  auto dbf = OpenTable(static_cast<TFilterKind>(state.range(0)));
  int64_t shown = 0;
  for (auto _ : state) {
    for (dbf->Last(); !dbf->Bof(); dbf->Prior()) ++shown;
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
  state.counters["shown"] = static_cast<double>(shown) / static_cast<double>(state.iterations());
}

// Argument: 0 unfiltered, 1 filter event (odd N), 2 filter expression (N > 50000).
BENCHMARK(BM_WalkForward)->Arg(kNone)->Arg(kEvent)->Arg(kText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkBackward)->Arg(kNone)->Arg(kEvent)->Arg(kText)->Unit(benchmark::kMillisecond);

}  // namespace
