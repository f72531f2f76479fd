// Pack speed: a dBase IV table with a memo per record, every tenth record deleted, packed
// into a fresh copy with its memo file compacted.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench/scratch_folder.h"
#include "engine/dbf_dbffile.h"
#include "engine/dbf_memo.h"

namespace fs = std::filesystem;

namespace {

// Builds the table once per size under `folder`; returns its file name.
std::string BuildTemplate(const fs::path& folder, int records) {
  const std::string name = (folder / ("template_" + std::to_string(records) + ".dbf")).string();
  // A template of this size already in the scratch folder is reused as it is.
  if (fs::exists(name)) return name;
  TDbfFieldDefs defs(4);
  for (auto [field, type, size] : {std::tuple{"NAME", 'C', 30}, {"AMOUNT", 'N', 12}, {"NOTE", 'M', 10}}) {
    TDbfFieldDef& def = defs.Add();
    def.SetFieldName(field);
    def.SetSize(size);
    def.SetNativeFieldType(static_cast<uint8_t>(type));
  }
  TDbfFile table;
  table.SetFileName(name);
  table.SetMode(amExclusiveCreate);
  table.SetTableLevel(4);
  table.OpenTable();
  table.WriteNewHeader(defs, 512);
  std::vector<uint8_t> record(static_cast<size_t>(table.RecordSize()));
  // Each record gets its own 200-byte memo, so the memo file has something to compact.
  const std::string note(200, 'n');
  for (int i = 1; i <= records; ++i) {
    // Blanking every record first also clears the deletion mark left by the previous tenth record.
    table.BlankRecord(record.data());
    std::string text = "worker " + std::to_string(i);
    table.EncodeField(0, ftString, text.c_str(), record.data(), false);
    double amount = i * 1.5;
    table.EncodeField(1, ftFloat, &amount, record.data(), false);
    TMemoryStream stream;
    stream.WriteBuffer(note.data(), static_cast<int64_t>(note.size()));
    int32_t block = 0;
    // StoreMemo fills in the memo's block number, which the record keeps in its memo field.
    table.MemoFile()->StoreMemo(block, stream);
    table.EncodeField(2, ftInteger, &block, record.data(), false);
    // Records 10, 20, 30 and so on are marked deleted in their first byte: 100 of 1000.
    if (i % 10 == 0) record[0] = '*';
    table.WriteRecordAt(i, record.data());
  }
  // The header's record count is set once, after all records are written.
  table.SetHeaderRecordCount(records);
  table.StampHeader();
  return name;
}

void BM_PackTenPercentDeleted(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  const fs::path folder = bench::ScratchFolder();
  const std::string source = BuildTemplate(folder, records);
  const std::string name = (folder / "work.dbf").string();
  for (auto _ : state) {
    // Copying the table and memo file is left out of the timing. Each pass packs a fresh copy,
    // since a pack changes the file.
    state.PauseTiming();
    fs::copy_file(source, name, fs::copy_options::overwrite_existing);
    fs::copy_file(fs::path(source).replace_extension(".dbt"), fs::path(name).replace_extension(".dbt"),
                  fs::copy_options::overwrite_existing);
    TDbfFile table;
    table.SetFileName(name);
    table.SetMode(amExclusiveOpen);
    table.SetMemoFileFactory(OpenMemoOfTable);
    table.OpenTable();
    state.ResumeTiming();
    table.PackFile();
    // Using the count after the pack keeps the pack's work from being optimized away.
    benchmark::DoNotOptimize(table.CountRecords());
  }
  state.SetItemsProcessed(state.iterations() * records);
}

}  // namespace

BENCHMARK(BM_PackTenPercentDeleted)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
