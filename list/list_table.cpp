// Reading a list table through the engine's table file: descriptors from its field
// definitions, records read one after another with the scan read-ahead.
#include "list/list_table.h"

#include <charconv>
#include <limits>

#include "engine/dbf_common.h"
#include "engine/dbf_dbffile.h"
#include "engine/dbf_str.h"

// The whole table as one batch from record 1. The reader, and with it the open file, goes when
// this returns, so the data outlives the file.
TListTableData TListTableData::Read(const std::string& fileName) {
  TListTableReader reader(fileName);
  return reader.Read(1, std::numeric_limits<int>::max());
}

TListTableReader::TListTableReader(const std::string& fileName) : FFile(std::make_unique<TDbfFile>()) {
  FFile->SetFileName(fileName);
  FFile->SetMode(amReadOnly);
  FFile->OpenTable();
  FLayout.FFileName = fileName;
  for (int i = 0; i < FFile->FieldDefs().Count(); ++i) {
    // Offset below 1 would overlap the deletion flag at byte 0. Offset plus size beyond the record
    // size runs past the record: with a record size of 50, offset 45 and size 10 gives 55 and
    // raises.
    const TDbfFieldDef& def = FFile->FieldDefs().Items(i);
    // The checker reads columns straight from the record bytes: a column the record cannot
    // hold is a damaged file, not a short value.
    if (def.Offset() < 1 || def.Size() < 0 || def.Offset() + def.Size() > FFile->RecordSize())
      RaiseDbfError(STRING_INVALID_DBF_FILE);
    FLayout.FColumns.push_back({def.FieldName(), static_cast<char>(def.NativeFieldType()),
                                def.Size(), def.Precision(), def.Offset()});
  }
  FLayout.FRecordSize = FFile->RecordSize();
  // Left at 0 unless the engine reports the file cut short.
  if (FFile->CutShort()) FLayout.FCutShortCount = FFile->HeaderRecordCount();
  // Read-ahead is turned on only after the layout is built, for the sequential reads that Read
  // makes.
  FFile->SetScanReadAhead(true);
}

TListTableReader::~TListTableReader() = default;

// The batch copies the columns and renumbers its records from 1. Example: firstRecNo 26 and count
// 25 hold file records 26..50 as batch records 1..25. A count of 0 or less yields an empty batch.
TListTableData TListTableReader::Read(int firstRecNo, int count) {
  TListTableData batch = FLayout;
  std::string record(static_cast<size_t>(batch.FRecordSize), '\0');
  for (int32_t recNo = firstRecNo; batch.FRecordCount < count && FFile->RecordExists(recNo); ++recNo) {
    // A short read ends the batch, so FRecords stays a whole multiple of the record size, which
    // Record's arithmetic relies on.
    if (FFile->ReadRecordAt(recNo, record.data()) != batch.FRecordSize) break;
    batch.FRecords += record;
    ++batch.FRecordCount;
  }
  return batch;
}

TListTableData TListTableData::WithRecords(std::string records) const {
  TListTableData table = *this;
  // A trailing partial record is not counted: 130 bytes at size 50 gives 2 records. A size of 0
  // gives none instead of dividing by zero.
  table.FRecordCount = FRecordSize == 0 ? 0 : static_cast<int>(records.size() / FRecordSize);
  table.FRecords = std::move(records);
  return table;
}

int TListTableData::ColumnOf(std::string_view name) const {
  for (std::size_t i = 0; i < FColumns.size(); ++i)
    if (FColumns[i].Name == name) return static_cast<int>(i);
  return -1;
}

std::string_view TListTableData::Record(int recNo) const {
  return std::string_view(FRecords).substr(static_cast<size_t>(recNo - 1) * FRecordSize,
                                           FRecordSize);
}

std::string_view TListTableData::Raw(int recNo, int column) const {
  const TColumn& c = FColumns[column];
  return Record(recNo).substr(c.Offset, c.Width);
}

std::string_view TListTableData::Text(int recNo, int column) const {
  return TrimPadding(Raw(recNo, column));
}

// from_chars accepts '-' but not '+', so one '+' is dropped first. Examples: " -1234" gives -1234;
// "+" is empty after the cut and gives nothing; "12a" stops early and gives nothing; a value past
// int64 gives an error and nothing.
std::optional<int64_t> TListTableData::Number(int recNo, int column) const {
  if (column < 0) return std::nullopt;
  std::string_view text = Text(recNo, column);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string_view TrimPadding(std::string_view text) {
  // The explicit length 2 keeps the NUL in the set; a bare literal would end at it. Text that is
  // all padding gives an empty view; "\0 12 \0" gives "12".
  constexpr std::string_view kPadding(" \0", 2);
  const std::size_t first = text.find_first_not_of(kPadding);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kPadding) - first + 1);
}
