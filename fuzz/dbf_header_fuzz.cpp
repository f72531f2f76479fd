// Fuzz target: arbitrary bytes opened as a table in memory, every record read and every field
// decoded as its own type and as text, into value buffers no bigger than the dataset and dbftool
// dump give them. Acceptable outcomes: EDbfError, a refused open, or a table; never a crash, a
// hang or an access outside a buffer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/dbf_common.h"
#include "engine/dbf_dbffile.h"
#include "platform/rtl/classes.h"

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
  return 0;
}
