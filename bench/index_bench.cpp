// The index subsystem over the worker table of bench/worker_table.h (1,000,000 records): building
// one character tag of key length 10 (DSW_ID) in the production MDX through AddIndex, beside
// std::sort of the same keys in memory and beside entering them one by one; appending 100,000
// records with two tags and without; Locate of random keys through the tag and by a scan; and the
// peak memory of the build. The table is written in two orders: as numbered (every key field
// already sorted) and shuffled (keys reach the index unsorted), the build's argument choosing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/peak_memory.h"
#include "bench/worker_table.h"
#include "engine/dbf.h"
#include "engine/dbf_idxfile.h"

namespace {

using namespace bench;
namespace fs = std::filesystem;

constexpr char kTag[] = "BYID";
constexpr char kKeyField[] = "DSW_ID";  // C 10
constexpr size_t kKeyLength = 10;
using TKey = std::array<char, kKeyLength>;

const std::string& ShuffledWorkerTable() {
  static const std::string fileName = [] {
    std::string name = ScratchFolder() + "/shuffled.dbf";
    const std::vector<int32_t> order = ShuffledWorkers(kRecords);
    AppendWorkers(name, kRecords, &order);
    return name;
  }();
  return fileName;
}

const std::string& TableOf(int64_t shuffled) { return shuffled ? ShuffledWorkerTable() : WorkerTable(); }

std::string MdxOf(const std::string& table) { return fs::path(table).replace_extension(".mdx").string(); }

// Takes the table's production index away, file and header byte, as if it never had one.
void DropIndex(const std::string& table) {
  fs::remove(MdxOf(table));
  std::fstream file(table, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(kDbfHeaderMdxFlag);
  file.put('\0');
}

void BuildTag(const std::string& table) {
  auto file = OpenTable(table, amExclusiveOpen);
  file->AddIndex(kTag, kKeyField, 0, true);
  file->CloseTable();
}

// The table with its tag, built when it has none.
const std::string& IndexedTable(int64_t shuffled) {
  const std::string& table = TableOf(shuffled);
  if (!fs::exists(MdxOf(table))) BuildTag(table);
  return table;
}

// The key field of every record, in record order.
std::vector<TKey> ReadKeys(const std::string& table) {
  auto file = OpenTable(table, amExclusiveOpen);
  std::vector<uint8_t> record(static_cast<size_t>(file->RecordSize()));
  const int offset = file->FieldDefs().Items(0).Offset();
  std::vector<TKey> keys(static_cast<size_t>(file->CountRecords()));
  for (int32_t n = 1; n <= file->CountRecords(); ++n) {
    file->ReadRecordAt(n, record.data());
    std::memcpy(keys[static_cast<size_t>(n - 1)].data(), record.data() + offset, kKeyLength);
  }
  return keys;
}

// Argument: 0 the table as numbered, 1 shuffled.
void BM_BuildTag(benchmark::State& state) {
  const std::string& table = TableOf(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    DropIndex(table);
    state.ResumeTiming();
    BuildTag(table);
  }
  state.counters["mdx_MB"] = static_cast<double>(fs::file_size(MdxOf(table))) / 1e6;
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_BuildTag)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same keys as the build sorts, already in memory: the floor a build is measured against.
void BM_SortKeysInMemory(benchmark::State& state) {
  const std::vector<TKey> keys = ReadKeys(TableOf(state.range(0)));
  std::vector<TKey> sorted;
  for (auto _ : state) {
    state.PauseTiming();
    sorted = keys;
    state.ResumeTiming();
    std::sort(sorted.begin(), sorted.end());
    benchmark::DoNotOptimize(sorted.data());
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_SortKeysInMemory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// The tag made empty and every record's key entered on its own, as appends and edits enter them.
void BM_InsertKeysOneByOne(benchmark::State& state) {
  const std::string& table = TableOf(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    DropIndex(table);
    auto file = OpenTable(table, amExclusiveOpen);
    std::vector<uint8_t> record(static_cast<size_t>(file->RecordSize()));
    TIndexFile index(*file, MdxOf(table));
    index.SetMode(amExclusiveCreate);
    index.OpenIndex();
    index.CreateTag(kKeyField, kTag, 0);
    state.ResumeTiming();
    for (int32_t n = 1; n <= kRecords; ++n) {
      file->ReadRecordAt(n, record.data());
      if (!index.Insert(n, record.data())) state.SkipWithError("key refused");
    }
    index.CloseIndex();
    state.PauseTiming();
    file->CloseTable();
    DropIndex(table);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_InsertKeysOneByOne)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// Peak resident memory of one build of the tag over the shuffled table.
void BM_BuildTagPeakMemory(benchmark::State& state) {
  const std::string& table = ShuffledWorkerTable();
  for (auto _ : state) {
    DropIndex(table);
    MeasurePeakMemory(state, [&] { BuildTag(table); });
  }
}
BENCHMARK(BM_BuildTagPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// Argument: tags on the table (0 or 2: DSW_ID, C 10, and DSW_LNAME, C 60). Workers in shuffled
// order, so that both tags take their keys all over the tree.
void BM_Append100000(benchmark::State& state) {
  constexpr int32_t kAppends = 100000;
  const std::string table = ScratchFolder() + "/appends.dbf";
  const std::vector<int32_t> order = ShuffledWorkers(kAppends);
  for (auto _ : state) {
    state.PauseTiming();
    DropIndex(table);
    WriteEmptyTable(table);
    auto file = OpenTable(table, amExclusiveOpen);
    if (state.range(0) == 2) {
      file->AddIndex(kTag, kKeyField, 0, true);
      file->AddIndex("BYNAME", "DSW_LNAME", 0, true);
    }
    std::vector<uint8_t> record(static_cast<size_t>(file->RecordSize()));
    state.ResumeTiming();
    for (int32_t n = 0; n < kAppends; ++n) {
      FillWorker(*file, record.data(), order[static_cast<size_t>(n)]);
      file->AppendRecord(record.data());
    }
    file->CloseTable();
  }
  state.SetItemsProcessed(state.iterations() * kAppends);
}
BENCHMARK(BM_Append100000)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

// Random workers' keys of a field: "W0001234-0" for DSW_ID (field 0), "W0001234-2" for
// PER_NATCOD (field 26), the first ten characters of what FillWorker writes.
std::vector<std::string> RandomKeys(int count, int field) {
  std::mt19937 random(34);
  std::uniform_int_distribution<int32_t> worker(1, kRecords);
  std::vector<std::string> keys;
  char text[32];
  for (int i = 0; i < count; ++i) {
    std::snprintf(text, sizeof text, "W%07d-%02d", worker(random), field);
    keys.emplace_back(text, kKeyLength);
  }
  return keys;
}

// Locates `count` random workers by `field` (its position in the worker schema) in the shuffled
// table with its tag, opened shared as the editor opens it (argument 0) or exclusive (1); every
// key is found. per_search is the CPU time of one search (Time / searches is the wall time).
void LocateWorkers(benchmark::State& state, const char* field, int position, int count) {
  TDbf dbf;
  dbf.SetTableName(IndexedTable(1));
  dbf.SetExclusive(state.range(0) != 0);
  dbf.Open();
  const std::vector<std::string> keys = RandomKeys(count, position);
  int found = 0;
  for (auto _ : state) {
    found = 0;
    for (const std::string& key : keys) found += dbf.Locate(field, TVariant(key), 0);
  }
  if (found != count) state.SkipWithError("a key was not found");
  state.counters["per_search"] = benchmark::Counter(static_cast<double>(state.iterations()) * count,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Through the tag.
void BM_LocateThroughIndex(benchmark::State& state) { LocateWorkers(state, kKeyField, 0, 10000); }
BENCHMARK(BM_LocateThroughIndex)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// By a field no tag covers (PER_NATCOD): a scan from the first record.
void BM_LocateByScan(benchmark::State& state) { LocateWorkers(state, "PER_NATCOD", 26, 10); }
BENCHMARK(BM_LocateByScan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
