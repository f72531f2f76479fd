// Speed of filter evaluation: the dataset evaluates its filter once per record it looks at, so
// records per second over a million records is the figure that matters. Also the cost of a
// purely numeric condition, which must not allocate.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/dbf_dbffile.h"
#include "engine/dbf_parser.h"

namespace {

constexpr int kRecords = 1000000;
constexpr int kNameSize = 20;
constexpr int kSalarySize = 12;
constexpr int kRecordSize = 1 + kNameSize + kSalarySize;

// A dBase III table of NAME C(20) and SALARY N(12,0) with no records: the parser needs only its
// field definitions.
std::string WriteEmptyTable() {
  uint8_t header[32 + 2 * 32 + 1] = {};
  header[0] = 0x03;
  header[8] = sizeof header;
  header[10] = kRecordSize;
  auto descriptor = [&](int i, const char* name, char type, int size) {
    uint8_t* d = header + 32 + 32 * i;
    std::memcpy(d, name, std::strlen(name));
    d[11] = static_cast<uint8_t>(type);
    d[16] = static_cast<uint8_t>(size);
  };
  descriptor(0, "NAME", 'C', kNameSize);
  descriptor(1, "SALARY", 'N', kSalarySize);
  header[sizeof header - 1] = 0x0D;
  std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                     "/expr_bench_" + std::to_string(::getpid()) + ".dbf";
  FILE* file = std::fopen(path.c_str(), "wb");
  std::fwrite(header, 1, sizeof header, file);
  std::fputc(0x1A, file);
  std::fclose(file);
  return path;
}

// A million records: names from a small cycle of first letters and case, salaries 0..2999.
std::vector<uint8_t> MakeRecords() {
  const char* names[] = {"ali", "AHMAD", "Zahra", "reza", "Amir", "maryam", "ARASH", "sara"};
  std::vector<uint8_t> records(static_cast<size_t>(kRecords) * kRecordSize, ' ');
  for (int i = 0; i < kRecords; ++i) {
    uint8_t* r = records.data() + static_cast<size_t>(i) * kRecordSize;
    const char* name = names[i % 8];
    std::memcpy(r + 1, name, std::strlen(name));
    std::string salary = std::to_string((int64_t{i} * 7919) % 3000);
    std::memcpy(r + 1 + kNameSize + kSalarySize - salary.size(), salary.data(), salary.size());
  }
  return records;
}

void RunFilter(benchmark::State& state, const char* filter) {
  std::string path = WriteEmptyTable();
  TDbfFile table;
  table.SetFileName(path);
  table.SetMode(amReadOnly);
  table.OpenTable();
  // As the dataset sets up its filter: trimmed texts, star patterns, case ignored.
  TDbfParser parser(&table);
  parser.SetRawStrings(false);
  parser.SetPartialMatch(true);
  parser.UseExpression(filter);
  std::vector<uint8_t> records = MakeRecords();
  int64_t accepted = 0;
  for (auto _ : state) {
    accepted = 0;
    for (int i = 0; i < kRecords; ++i)
      accepted += parser.EvaluateRecord(records.data() + static_cast<size_t>(i) * kRecordSize)[0] != 0;
    benchmark::DoNotOptimize(accepted);
  }
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kRecords, benchmark::Counter::kIsRate);
  state.counters["accepted"] = static_cast<double>(accepted);
  table.CloseTable();
  std::remove(path.c_str());
}

void BM_SalaryAndUpperName(benchmark::State& state) {
  RunFilter(state, "SALARY > 1000 AND UPPER(NAME) = 'A*'");
}
BENCHMARK(BM_SalaryAndUpperName)->Unit(benchmark::kMillisecond);

void BM_SalaryOnly(benchmark::State& state) { RunFilter(state, "SALARY > 1000 AND SALARY < 2500"); }
BENCHMARK(BM_SalaryOnly)->Unit(benchmark::kMillisecond);

}  // namespace
