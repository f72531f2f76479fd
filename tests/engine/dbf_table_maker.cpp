// Test helpers of table creation and pack: tables made and filled through the engine.
#include "tests/engine/dbf_table_maker.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "engine/dbf_memo.h"
#include "platform/rtl/dateutils.h"

// The level is given both to the field definitions and to the table. The memo factory must be set
// before OpenTable, and the header is written after the file is open.
std::unique_ptr<TDbfFile> CreateDbf(const std::string& fileName, int level,
                                    const std::vector<TNewField>& fields, int32_t memoBlockSize) {
  TDbfFieldDefs defs(level);
  for (const TNewField& f : fields) {
    TDbfFieldDef& def = defs.Add();
    def.SetFieldName(f.Name);
    def.SetSize(f.Size);
    def.SetPrecision(f.Decimals);
    def.SetNativeFieldType(static_cast<uint8_t>(f.Type));
  }
  auto table = std::make_unique<TDbfFile>();
  table->SetFileName(fileName);
  table->SetMode(amExclusiveCreate);
  table->SetTableLevel(level);
  table->SetMemoFileFactory(OpenMemoOfTable);
  table->OpenTable();
  table->WriteNewHeader(defs, memoBlockSize);
  return table;
}

// Gives existing tables the same memo factory that CreateDbf uses.
std::unique_ptr<TDbfFile> OpenWithMemo(const std::string& fileName, TAccessMode mode) {
  auto table = std::make_unique<TDbfFile>();
  table->SetFileName(fileName);
  table->SetMode(mode);
  table->SetMemoFileFactory(OpenMemoOfTable);
  table->OpenTable();
  return table;
}

namespace {

// Fields that sscanf does not find stay 0, so "2024-01-02" gives midnight of that day.
TDateTime ParseDateTime(const std::string& text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
  return EncodeDate(y, mo, d) + EncodeTime(h, mi, s, 0);
}

// Empty text is passed as a null value. Blob text goes to the memo file first, and the record gets
// the returned block number as an integer. A logical field is true only for "T", so "F" or any
// other text gives false. 'D' is encoded as a date, while 'T' and '@' are date-times. std::stoi
// and std::stod throw on text that is not a number.
void EncodeText(TDbfFile& table, int field, const std::string& value, uint8_t* record) {
  const TDbfFieldDef& def = table.FieldDefs().Items(field);
  if (value.empty()) {
    table.EncodeField(field, def.FieldType(), nullptr, record, false);
    return;
  }
  if (def.IsBlob()) {
    TMemoryStream stream;
    stream.WriteBuffer(value.data(), static_cast<int64_t>(value.size()));
    int32_t block = 0;
    table.MemoFile()->StoreMemo(block, stream);
    table.EncodeField(field, ftInteger, &block, record, false);
    return;
  }
  switch (def.NativeFieldType()) {
    case 'C': table.EncodeField(field, ftString, value.c_str(), record, false); return;
    case 'L': {
      int16_t b = value == "T" ? 1 : 0;
      table.EncodeField(field, ftBoolean, &b, record, false);
      return;
    }
    case 'D': case 'T': case '@': {
      TDateTime dt = ParseDateTime(value);
      table.EncodeField(field, def.NativeFieldType() == 'D' ? ftDate : ftDateTime, &dt, record, false);
      return;
    }
    case 'I': case '+': {
      int32_t n = std::stoi(value);
      table.EncodeField(field, ftInteger, &n, record, false);
      return;
    }
    case 'Y': {
      double v = std::stod(value);
      table.EncodeField(field, ftCurrency, &v, record, false);
      return;
    }
    default: {
      double v = std::stod(value);
      table.EncodeField(field, ftFloat, &v, record, false);
    }
  }
}

}  // namespace

// The record is blanked first, so fields past the given values stay empty. Marking it deleted sets
// the first byte to '*'. The result is whatever AppendRecord returns.
int32_t AppendValues(TDbfFile& table, const std::vector<std::string>& values, bool deleted) {
  std::vector<uint8_t> record(static_cast<size_t>(table.RecordSize()));
  table.BlankRecord(record.data());
  for (size_t i = 0; i < values.size(); ++i) EncodeText(table, static_cast<int>(i), values[i], record.data());
  if (deleted) record[0] = '*';
  return table.AppendRecord(record.data());
}

// A field that does not decode, such as one with no block, gives an empty text.
std::string MemoText(TDbfFile& table, int32_t recNo, int field) {
  std::vector<uint8_t> record(static_cast<size_t>(table.RecordSize()));
  table.ReadRecordAt(recNo, record.data());
  int32_t block = 0;
  if (!table.DecodeField(field, ftInteger, record.data(), &block, false)) return {};
  TMemoryStream stream;
  table.MemoFile()->LoadMemo(block, stream);
  return std::string(reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

// One byte more than the field size leaves room for the NUL. When the field is all blanks,
// find_last_not_of returns npos, and npos + 1 wraps to 0, so the result is empty.
std::string StringValue(TDbfFile& table, int32_t recNo, int field) {
  std::vector<uint8_t> record(static_cast<size_t>(table.RecordSize()));
  table.ReadRecordAt(recNo, record.data());
  std::vector<char> text(static_cast<size_t>(table.FieldDefs().Items(field).Size()) + 1);
  table.DecodeField(field, ftString, record.data(), text.data(), false);
  std::string value = text.data();
  return value.substr(0, value.find_last_not_of(' ') + 1);
}
