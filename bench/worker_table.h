// The table the record and dump benchmarks read: one million records shaped like the worker
// table of a contribution list (27 character and numeric fields), written once per run into the
// run's scratch folder.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/scratch_folder.h"
#include "engine/dbf_common.h"
#include "engine/dbf_dbffile.h"

namespace bench {

constexpr int32_t kRecords = 1000000;

struct TFieldShape {
  const char* Name;
  char Type;
  int Length;
};

// The standard worker schema of a contribution list.
constexpr TFieldShape kWorkerFields[] = {
    {"DSW_ID", 'C', 10},     {"DSW_YY", 'N', 2},     {"DSW_MM", 'N', 2},     {"DSW_LISTNO", 'C', 12},
    {"DSW_ID1", 'C', 8},     {"DSW_FNAME", 'C', 60}, {"DSW_LNAME", 'C', 60}, {"DSW_DNAME", 'C', 60},
    {"DSW_IDNO", 'C', 15},   {"DSW_IDPLC", 'C', 30}, {"DSW_IDATE", 'C', 8},  {"DSW_BDATE", 'C', 8},
    {"DSW_SEX", 'C', 3},     {"DSW_NAT", 'C', 10},   {"DSW_OCP", 'C', 50},   {"DSW_SDATE", 'C', 8},
    {"DSW_EDATE", 'C', 8},   {"DSW_DD", 'N', 2},     {"DSW_ROOZ", 'N', 12},  {"DSW_MAH", 'N', 12},
    {"DSW_MAZ", 'N', 12},    {"DSW_MASH", 'N', 12},  {"DSW_TOTL", 'N', 12},  {"DSW_BIME", 'N', 12},
    {"DSW_PRATE", 'N', 2},   {"DSW_JOB", 'C', 6},    {"PER_NATCOD", 'C', 10},
};
constexpr int kFieldCount = sizeof kWorkerFields / sizeof kWorkerFields[0];

// An empty level-3 table of the worker schema.
inline void WriteEmptyTable(const std::string& fileName) {
  const int headerLength = 32 + 32 * kFieldCount + 1;
  std::vector<uint8_t> header(static_cast<size_t>(headerLength), 0);
  int recordLength = 1;
  for (int i = 0; i < kFieldCount; ++i) {
    uint8_t* d = &header[32 + 32 * i];
    std::memcpy(d, kWorkerFields[i].Name, std::strlen(kWorkerFields[i].Name));
    d[11] = static_cast<uint8_t>(kWorkerFields[i].Type);
    d[16] = static_cast<uint8_t>(kWorkerFields[i].Length);
    recordLength += kWorkerFields[i].Length;
  }
  header[0] = 0x03;
  PutLE16(&header[8], static_cast<uint16_t>(headerLength));
  PutLE16(&header[10], static_cast<uint16_t>(recordLength));
  header.back() = 0x0D;
  FILE* f = std::fopen(fileName.c_str(), "wb");
  std::fwrite(header.data(), 1, header.size(), f);
  std::fputc(0x1A, f);
  std::fclose(f);
}

inline std::unique_ptr<TDbfFile> OpenTable(const std::string& fileName, TAccessMode mode) {
  auto file = std::make_unique<TDbfFile>();
  file->SetFileName(fileName);
  file->SetMode(mode);
  file->OpenTable();
  return file;
}

// Fills a record of worker `n` through the engine's encoders.
inline void FillWorker(TDbfFile& table, uint8_t* record, int32_t n) {
  table.BlankRecord(record);
  char text[64];
  for (int i = 0; i < kFieldCount; ++i) {
    if (kWorkerFields[i].Type == 'N') {
      // Values that fit the field: the engine refuses a number wider than its field.
      const int64_t limit = kWorkerFields[i].Length == 2 ? 99 : 999999999LL;
      int64_t value = (static_cast<int64_t>(n) * 7919 + i * 104729) % limit;
      table.EncodeField(i, ftLargeint, &value, record, false);
    } else {
      std::snprintf(text, sizeof text, "W%07d-%02d", n, i);
      table.EncodeField(i, ftString, text, record, false);
    }
  }
}

// Worker numbers 1..count in a fixed shuffled order, so that keys made from them reach an index
// unsorted (written in their own order, every key field of the table is already sorted).
inline std::vector<int32_t> ShuffledWorkers(int32_t count) {
  std::vector<int32_t> order(static_cast<size_t>(count));
  for (int32_t n = 0; n < count; ++n) order[static_cast<size_t>(n)] = n + 1;
  std::mt19937 random(12);
  std::shuffle(order.begin(), order.end(), random);
  return order;
}

// Writes a new table of `count` workers, numbered 1..count or in the order given.
inline int32_t AppendWorkers(const std::string& fileName, int32_t count, const std::vector<int32_t>* order = nullptr) {
  WriteEmptyTable(fileName);
  auto table = OpenTable(fileName, amExclusiveOpen);
  std::vector<uint8_t> record(static_cast<size_t>(table->RecordSize()));
  int32_t last = 0;
  for (int32_t n = 1; n <= count; ++n) {
    FillWorker(*table, record.data(), order ? (*order)[static_cast<size_t>(n - 1)] : n);
    last = table->AppendRecord(record.data());
  }
  table->CloseTable();
  return last;
}

inline const std::string& WorkerTable() {
  static const std::string fileName = [] {
    std::string name = ScratchFolder() + "/workers.dbf";
    AppendWorkers(name, kRecords);
    return name;
  }();
  return fileName;
}

}  // namespace bench
