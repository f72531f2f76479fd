/*
 * Builds the shared indexed table and the three writes made to it. MakeIndexedTable fills 40 rows,
 * opens the table exclusively to add three tags, closes it and only then marks record 3 deleted.
 * The other helpers each take a table that is already open and post one change to it.
 */
#include "tests/engine/indexed_table.h"

#include <memory>

#include "engine/dbf_idxfile.h"
#include "tests/engine/dbf_dataset_util.h"
#include "tests/engine/fault_loop.h"
#include "tests/engine/test_util.h"

namespace {

constexpr int kNameWidth = 60;
constexpr int kRecords = 40;

// 7 and 40 share no factor, so i from 1 to 40 gives each suffix 1000..1039 once, in scrambled
// order: i=1 gives name1007 and i=40 gives name1000.
std::string NameOf(int i) { return "name" + std::to_string(1000 + i * 7 % kRecords); }

}  // namespace

void MakeIndexedTable(const std::string& fileName) {
  TRows rows;
  for (int i = 1; i <= kRecords; ++i)
    rows.push_back({NameOf(i), std::to_string(i * 37 % 101), i % 4 == 1 ? std::string(100 * i, 'a' + i % 26) : ""});
  MakeTable(fileName, {{"NAME", ftString, kNameWidth}, {"N", ftInteger}, {"NOTE", ftMemo}}, rows);
  std::unique_ptr<TDbf> dbf = NewDbf(fileName);
  dbf->SetExclusive(true);
  dbf->Open();
  dbf->DbfFile()->AddIndex("NAME", "NAME", 0, true);
  dbf->DbfFile()->AddIndex("N", "N", ixDescending, true);
  dbf->DbfFile()->AddIndex("UNAME", "UPPER(NAME)", ixPrimary, true);
  dbf->Close();
  DeleteRecords(fileName, {3});
}

void AppendBetweenNames(TDbf& dbf) {
  dbf.Append();
  SetFields(dbf, "name1020a", "55", std::string(900, 'n'));
  dbf.Post();
}

void EditMovingKeys(TDbf& dbf) {
  dbf.SetRecNo(1);
  dbf.Edit();
  SetFields(dbf, "edited", "99", std::string(60, 'e'));
  dbf.Post();
}

void DeleteSecond(TDbf& dbf) {
  dbf.SetRecNo(2);
  dbf.Delete();
}
