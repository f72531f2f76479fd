// Fuzz target: arbitrary bytes opened as a table in memory, every record read and every field
// decoded as its own type and as text, into value buffers no bigger than the dataset and dbftool
// dump give them; then the same bytes as a table file that dbftool dump reads, its records made
// into cells (text fields once as Iran System text) and written as JSON and as CSV. Acceptable
// outcomes: the engine's and the tool's errors, a refused open, or a table; never a crash, a
// hang or an access outside a buffer.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/dbf_common.h"
#include "engine/dbf_dbffile.h"
#include "platform/rtl/classes.h"
#include "tools/dbftool/dump.h"

namespace {

// Enough records to reach every code path without turning large claims into slow runs.
constexpr int32_t kMaxRecords = 64;

// The value buffer a reader gives a field asked as `type`: text and its zero byte, the bytes of
// a bytes field, at most 8 bytes for every other type. Each decode gets a heap block of exactly
// that size, so that writing past it is caught.
std::vector<uint8_t> ValueBuffer(const TDbfFieldDef& def, TFieldType type) {
  const size_t size = static_cast<size_t>(std::max(def.Size(), 0));
  if (type == ftString) return std::vector<uint8_t>(size + 1);
  if (type == ftBytes) return std::vector<uint8_t>(std::max<size_t>(size, 1));
  return std::vector<uint8_t>(8);
}

void DecodeAll(TDbfFile& table) {
  std::vector<uint8_t> record(static_cast<size_t>(table.RecordSize()) + 1);
  const int32_t count = std::min(table.CountRecords(), kMaxRecords);
  for (int32_t n = 0; n <= count; ++n) {
    if (n == 0)
      table.BlankRecord(record.data());
    else if (table.ReadRecordAt(n, record.data()) != table.RecordSize())
      break;
    for (int i = 0; i < table.FieldDefs().Count(); ++i) {
      const TDbfFieldDef& def = table.FieldDefs().Items(i);
      std::vector<uint8_t> value = ValueBuffer(def, def.FieldType());
      (void)table.DecodeField(i, def.FieldType(), record.data(), value.data(), false);
      (void)table.DecodeField(i, def.FieldType(), record.data(), value.data(), true);
      std::vector<uint8_t> text = ValueBuffer(def, ftString);
      (void)table.DecodeField(i, ftString, record.data(), text.data(), false);
      (void)table.DecodeField(i, def.FieldType(), record.data(), nullptr, false);
      table.EncodeField(i, def.FieldType(), nullptr, record.data(), false);
    }
  }
}

// The table file dump reads: one per process, removed at exit.
class TScratchTable {
 public:
  TScratchTable()
      : FPath(std::filesystem::temp_directory_path() /
              ("dbf_header_fuzz_" + std::to_string(getpid()) + ".dbf")) {}
  ~TScratchTable() { std::filesystem::remove(FPath); }
  const std::filesystem::path& Write(const uint8_t* data, size_t size) {
    std::ofstream(FPath, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return FPath;
  }

 private:
  std::filesystem::path FPath;
};

// As dbftool dump walks a table, deleted records included.
void DumpAll(const std::filesystem::path& path) {
  TTableOptions options;
  options.FileName = path.string();
  TOpenTable table(options, false);
  std::vector<std::string> textFields;
  for (int i = 0; i < table.Dataset().FieldCount(); ++i) {
    const TField* field = table.Dataset().Fields()[i];
    if (ValueKind(field->DataType()) == TValueKind::Text) textFields.push_back(field->FieldName());
  }
  TRecordCells cells(table, {});
  TRecordCells iranSystem(table, textFields);
  static std::FILE* const nowhere = std::fopen("/dev/null", "w");
  const auto json = MakeDumpWriter("json", true, nowhere);
  const auto csv = MakeDumpWriter("csv", true, nowhere);
  json->Begin(cells.Names());
  csv->Begin(iranSystem.Names());
  TDbfFile& file = table.File();
  std::vector<uint8_t> record(static_cast<size_t>(file.RecordSize()));
  for (int32_t recNo = 1; recNo <= kMaxRecords && file.RecordExists(recNo); ++recNo) {
    if (file.ReadRecordAt(recNo, record.data()) != file.RecordSize()) break;
    const bool deleted = record[0] == kDbfDeletedFlag;
    json->Record(recNo, deleted, cells.Decode(record.data()));
    csv->Record(recNo, deleted, iranSystem.Decode(record.data()));
  }
  json->End();
  csv->End();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto stream = std::make_shared<TMemoryStream>();
  stream->Write(data, static_cast<int64_t>(size));
  TDbfFile table;
  table.SetStream(stream);
  table.SetMode(amMemoryOpen);
  try {
    table.OpenTable();
    if (!table.ForceClose()) DecodeAll(table);
  } catch (const EDbfError&) {
  }
  static TScratchTable scratch;
  try {
    DumpAll(scratch.Write(data, size));
  } catch (const Exception&) {  // the engine's and the dataset's errors
  } catch (const EToolError&) {
  }
  return 0;
}
