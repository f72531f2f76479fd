// Helpers of the TDbf dataset tests.
#include "tests/engine/dbf_dataset_util.h"

#include "engine/dbf_common.h"
#include "tests/engine/test_util.h"

// Returns the dataset closed, so callers can set the level or the definitions before
// CreateTableFile, or call Open themselves.
std::unique_ptr<TDbf> NewDbf(const std::string& fileName) {
  auto dbf = std::make_unique<TDbf>("Dbf");
  dbf->SetTableName(fileName);
  return dbf;
}

// The order of steps matters: field and index definitions must be on the dataset before
// CreateTableFile writes the file, and the table must be open before Append.
void MakeTable(const std::string& fileName, const std::vector<TColumn>& columns,
               const TRows& rows, int level, const std::vector<TIndexOn>& indexes) {
  std::unique_ptr<TDbf> dbf = NewDbf(fileName);
  dbf->SetTableLevel(level);
  for (const TColumn& column : columns)
    dbf->FieldDefs().Add(column.Name, column.Type, column.Size)->Precision = column.Precision;
  for (const TIndexOn& index : indexes) {
    TDbfIndexDef& def = dbf->IndexDefs().Add();
    def.SetIndexFile(index.File);
    def.SetSortField(index.Field);
  }
  dbf->CreateTableFile();
  dbf->Open();
  for (const std::vector<std::string>& row : rows) {
    dbf->Append();
    for (size_t i = 0; i < row.size(); ++i)
      if (!row[i].empty()) dbf->Fields()[static_cast<int>(i)]->SetAsString(row[i]);
    dbf->Post();
  }
  // The dataset is closed after the rows, so each test opens the file again itself.
  dbf->Close();
}

void MakeFiveRecords(const std::string& fileName) {
  MakeTable(fileName, {{"NAME", ftString, 10}, {"N", ftInteger}},
            {{"r1", "1"}, {"r2", "2"}, {"r3", "3"}, {"r4", "4"}, {"r5", "5"}});
}

void DeleteRecords(const std::string& fileName, const std::vector<int>& recNos) {
  std::unique_ptr<TDbf> dbf = NewDbf(fileName);
  dbf->Open();
  for (int recNo : recNos) {
    // These are physical record numbers: each one is positioned by SetRecNo and then deleted.
    dbf->SetRecNo(recNo);
    dbf->Delete();
  }
  dbf->Close();
}

std::vector<int> WalkForward(TDbf& dbf) {
  std::vector<int> seen;
  // Both walks move the dataset's cursor and leave it past the last record (Eof) or before the
  // first (Bof).
  for (dbf.First(); !dbf.Eof(); dbf.Next()) seen.push_back(dbf.RecNo());
  return seen;
}

std::vector<int> WalkBackward(TDbf& dbf) {
  std::vector<int> seen;
  for (dbf.Last(); !dbf.Bof(); dbf.Prior()) seen.push_back(dbf.RecNo());
  return seen;
}

std::vector<std::string> Column(TDbf& dbf, const std::string& fieldName) {
  std::vector<std::string> values;
  for (dbf.First(); !dbf.Eof(); dbf.Next()) values.push_back(dbf.FieldByName(fieldName)->AsString());
  return values;
}

int HeaderRecordCount(const std::string& fileName) {
  TBytes bytes = ReadFileBytes(fileName);
  // A file shorter than 8 bytes gives -1 instead of reading past the buffer. Otherwise the result
  // is the little-endian 32-bit count at offset 4: bytes 05 00 00 00 there give 5.
  return bytes.size() < 8 ? -1 : static_cast<int>(GetLE32(&bytes[4]));
}
