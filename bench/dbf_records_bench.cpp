// Record throughput of the table file on the worker-list-shaped table of bench/worker_table.h:
// appending, reading with a full decode of every field, and the same full decode through
// shapelib's C library as the peer to beat. Each decode benchmark folds the values into a
// checksum and reports it, so runs that disagree show.
#include <benchmark/benchmark.h>
#include <shapefil.h>

#include <string>
#include <vector>

#include "bench/worker_table.h"

namespace {

using namespace bench;

void BM_AppendRecords(benchmark::State& state) {
  const std::string fileName = ScratchFolder() + "/append.dbf";
  for (auto _ : state) benchmark::DoNotOptimize(AppendWorkers(fileName, kRecords));
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_AppendRecords)->Unit(benchmark::kMillisecond)->Iterations(1);

// Decodes every field of a record as its dataset type; returns a checksum of the values.
uint64_t DecodeRecord(const TDbfFile& table, const uint8_t* record, char* text) {
  uint64_t sum = 0;
  for (int i = 0; i < kFieldCount; ++i) {
    const TDbfFieldDef& def = table.FieldDefs().Items(i);
    if (def.FieldType() == ftString) {
      if (table.DecodeField(i, ftString, record, text, false)) sum += static_cast<uint8_t>(text[1]);
    } else {
      int64_t value = 0;
      table.DecodeField(i, ftLargeint, record, &value, false);
      sum += static_cast<uint64_t>(value);
    }
  }
  return sum;
}

// Record by record, as a cursor walks a table: shared (one read per record, so that other
// processes' changes are seen), shared with the scan read-ahead a reader of the whole table asks
// for, and exclusive (read-ahead always).
void BM_ReadAndDecodeAll(benchmark::State& state) {
  auto table = OpenTable(WorkerTable(), static_cast<TAccessMode>(state.range(0)));
  table->SetScanReadAhead(state.range(1) != 0);
  std::vector<uint8_t> record(static_cast<size_t>(table->RecordSize()));
  char text[256];
  uint64_t sum = 0;
  for (auto _ : state) {
    sum = 0;
    const int32_t count = table->CountRecords();
    for (int32_t n = 1; n <= count; ++n) {
      table->ReadRecordAt(n, record.data());
      sum += DecodeRecord(*table, record.data(), text);
    }
  }
  state.counters["checksum"] = static_cast<double>(sum % 1000000007);
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ReadAndDecodeAll)
    ->Unit(benchmark::kMillisecond)
    ->ArgNames({"mode", "scan"})
    ->Args({amReadOnly, 0})
    ->Args({amReadOnly, 1})
    ->Args({amExclusiveOpen, 0});

// shapelib's reading of the same table: integers for the numeric fields, strings for the rest.
void BM_ShapelibDecodeAll(benchmark::State& state) {
  DBFHandle handle = DBFOpen(WorkerTable().c_str(), "rb");
  if (!handle) {
    state.SkipWithError("shapelib cannot open the table");
    return;
  }
  uint64_t sum = 0;
  for (auto _ : state) {
    sum = 0;
    const int count = DBFGetRecordCount(handle);
    for (int n = 0; n < count; ++n) {
      for (int i = 0; i < kFieldCount; ++i) {
        if (kWorkerFields[i].Type == 'N') {
          sum += static_cast<uint64_t>(DBFReadIntegerAttribute(handle, n, i));
        } else {
          const char* text = DBFReadStringAttribute(handle, n, i);
          if (text && text[0]) sum += static_cast<uint8_t>(text[1]);
        }
      }
    }
  }
  DBFClose(handle);
  state.counters["checksum"] = static_cast<double>(sum % 1000000007);
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ShapelibDecodeAll)->Unit(benchmark::kMillisecond);

}  // namespace
