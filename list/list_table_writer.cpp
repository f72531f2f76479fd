// The engine's table file, created with the list tables' level and language driver.
#include "list/list_table_writer.h"

#include <charconv>
#include <stdexcept>

#include "engine/dbf_dbffile.h"

namespace {

// The lists carry their language driver in a dBase III header (version byte 0x03); the engine
// writes the driver byte from level 4 on, with the same version byte.
constexpr int kListTableLevel = kLevelDbase4;

[[noreturn]] void RaiseTooWide(const TListColumn& column) {
  throw std::runtime_error("value too wide for field " + column.Name);
}

}  // namespace

TListTableWriter::TListTableWriter(const std::string& fileName, std::vector<TListColumn> columns,
                                   uint8_t languageDriver)
    : FFileName(fileName), FColumns(std::move(columns)), FTable(std::make_unique<TDbfFile>()) {
  FTable->SetFileName(fileName);
  FTable->SetMode(amExclusiveCreate);
  FTable->SetTableLevel(kListTableLevel);
  FTable->SetLanguageId(languageDriver);
  FTable->OpenTable();
  TDbfFieldDefs defs(kListTableLevel);
  for (const TListColumn& column : FColumns) {
    TDbfFieldDef& def = defs.Add();
    def.SetFieldName(column.Name);
    def.SetNativeFieldType(static_cast<uint8_t>(column.Type));
    def.SetSize(column.Width);
    def.SetPrecision(column.Decimals);
  }
  FTable->WriteNewHeader(defs, 0);
  FRecord.resize(static_cast<size_t>(FTable->RecordSize()));
}

// The table file closes itself when a failure leaves it open.
TListTableWriter::~TListTableWriter() = default;

void TListTableWriter::Append(const std::vector<std::string>& values) {
  FTable->BlankRecord(FRecord.data());
  for (int i = 0; i < static_cast<int>(FColumns.size()); ++i) {
    const TListColumn& column = FColumns[i];
    const std::string& value = values[i];
    if (value.empty()) continue;
    if (static_cast<int>(value.size()) > column.Width) RaiseTooWide(column);
    if (column.Type == 'N') {
      int64_t number = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
      if (error != std::errc() || end != value.data() + value.size())
        throw std::runtime_error("not a number for field " + column.Name);
      FTable->EncodeField(i, ftLargeint, &number, FRecord.data(), false);
    } else {
      FTable->EncodeField(i, ftString, value.c_str(), FRecord.data(), false);
    }
  }
  FTable->AppendRecord(FRecord.data());
}

void TListTableWriter::Close() {
  FTable->CloseTable();
  // An append leaves the table ending with its last record; opening it again for writing puts
  // back the end-of-file byte other dBase programs look for.
  FTable->SetMode(amExclusiveOpen);
  FTable->OpenTable();
  FTable->CloseTable();
  if (FTable->WriteError()) throw std::runtime_error("cannot write " + FFileName);
}
