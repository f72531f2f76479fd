// Opening a table never changes it: an open and a close, through the table file in every mode
// and through the dataset, leave every byte of the table, memo and index files as they were,
// whatever the open finds to mend. The mending comes with the first write; a table cut short
// (its header counting records the file lacks) is written only as a repair.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "engine/dbf.h"
#include "engine/dbf_common.h"
#include "engine/dbf_str.h"
#include "platform/os/osservices.h"
#include "platform/rtl/sysutils.h"
#include "tests/engine/dbf_dataset_util.h"
#include "tests/engine/dbf_table_maker.h"
#include "tests/engine/test_util.h"

namespace fs = std::filesystem;

namespace {

using TFolderBytes = std::map<std::string, TBytes>;

const std::vector<TColumn> kColumns = {{"NAME", ftString, 10}, {"NOTE", ftMemo}};
const TRows kRows = {{"r1", "one"}, {"r2", "two"}, {"r3", "three"}, {"r4", ""}, {"r5", "five"}};

std::string Today() {
  const TOsLocalTime now = OsServices().LocalTime();
  return {static_cast<char>(now.Year - 1900), static_cast<char>(now.Month), static_cast<char>(now.Day)};
}

class OpenWritesNothingTest : public ::testing::Test {
 protected:
  std::string Table() const { return FDir.File("t.dbf"); }
  std::string Ndx() const { return FDir.File("name.ndx"); }

  // Every file of the folder, byte for byte.
  TFolderBytes Snapshot() const {
    TFolderBytes files;
    for (const auto& entry : fs::directory_iterator(FDir.Path()))
      files[entry.path().filename().string()] = ReadFileBytes(entry.path().string());
    return files;
  }
  void Edit(const std::function<void(TBytes&)>& change, const std::string& name = "t.dbf") {
    TBytes bytes = ReadFileBytes(FDir.File(name));
    change(bytes);
    WriteFileBytes(FDir.File(name), bytes);
  }
  // A table with a memo file, a production index tag and an NDX file, five records.
  void MakeIndexedTable() {
    MakeTable(Table(), kColumns, kRows, kLevelDbase4, {{"BYNAME", "NAME"}, {Ndx(), "NAME"}});
  }
  int32_t RecordSize() { return OpenDbf(Table(), amReadOnly)->RecordSize(); }

  TScratchDir FDir;
};

// Whatever the open finds, each way of opening and closing leaves every file as it was.
TEST_F(OpenWritesNothingTest, EveryOpenAndCloseLeavesTableMemoAndIndexFilesAsTheyWere) {
  struct {
    const char* Name;
    std::function<void()> Damage;
  } cases[] = {
      {"intact", [] {}},
      {"cut short to two records",
       [this] {
         const int32_t recordSize = RecordSize();
         Edit([&](TBytes& b) { b.resize(GetLE16(&b[8]) + 2 * static_cast<size_t>(recordSize)); });
       }},
      {"count not yet raised, no end-of-file byte, memo bit clear, an old date",
       [this] {
         Edit([](TBytes& b) {
           PutLE32(&b[4], 3);
           b.pop_back();
           b[0] &= 0x7F;
           b[1] = 99;
         });
       }},
      {"memo block size 0", [this] { Edit([](TBytes& b) { PutLE16(&b[20], 0); }, "t.dbt"); }},
      {"production index missing", [this] { fs::remove(FDir.File("t.mdx")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const auto& entry : fs::directory_iterator(FDir.Path())) fs::remove(entry.path());
    MakeIndexedTable();
    c.Damage();
    const TFolderBytes before = Snapshot();

    for (TAccessMode mode : {amSharedOpen, amExclusiveOpen, amReadOnly}) {
      SCOPED_TRACE(static_cast<int>(mode));
      auto file = OpenWithMemo(Table(), mode);
      file->AddIndex(Ndx(), {}, 0, false);
      TBytes record(static_cast<size_t>(file->RecordSize()));
      for (int32_t n = 1; n <= file->CountRecords(); ++n) ASSERT_EQ(file->ReadRecordAt(n, record.data()), file->RecordSize());
      file->CloseTable();
      EXPECT_EQ(Snapshot(), before);
    }

    std::unique_ptr<TDbf> dbf = NewDbf(Table());
    dbf->IndexDefs().Add().SetIndexFile(Ndx());
    dbf->Open();
    (void)Column(*dbf, "NOTE");
    dbf->SetIndexName(Ndx());
    (void)WalkForward(*dbf);
    dbf->Close();
    EXPECT_EQ(Snapshot(), before) << "through the dataset";
  }
}

// What the open left, the first write mends, and only once: in-place edits date the header too.
TEST_F(OpenWritesNothingTest, TheFirstWriteMendsCountEndOfFileMemoBitAndDate) {
  for (TAccessMode mode : {amSharedOpen, amExclusiveOpen}) {
    SCOPED_TRACE(static_cast<int>(mode));
    for (const auto& entry : fs::directory_iterator(FDir.Path())) fs::remove(entry.path());
    MakeTable(Table(), kColumns, kRows);
    Edit([](TBytes& b) {
      PutLE32(&b[4], 3);
      b.pop_back();
      b[0] &= 0x7F;
      b[1] = 99;
    });
    const TBytes before = ReadFileBytes(Table());
    auto file = OpenWithMemo(Table(), mode);
    TBytes record(static_cast<size_t>(file->RecordSize()));
    file->LockForEdit(2, record.data());
    record[1] = 'X';
    file->CommitEdit(2, record.data());
    file->CloseTable();

    const TBytes after = ReadFileBytes(Table());
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(after[0], before[0] | kDbfMemoBit);
    EXPECT_EQ(std::string(after.begin() + 1, after.begin() + 4), Today());
    EXPECT_EQ(GetLE32(&after[4]), 5u) << "the records the file holds are counted";
    EXPECT_EQ(after.back(), kDbfEndOfFile);
  }
}

// A copy cut short keeps the only sign of its missing records, its header's count, until a
// repair is asked for; every record it holds still reads.
TEST_F(OpenWritesNothingTest, ATableCutShortRefusesWritesUntilARepairIsAskedFor) {
  MakeTable(Table(), kColumns, kRows);
  const int32_t recordSize = RecordSize();
  Edit([&](TBytes& b) { b.resize(GetLE16(&b[8]) + 2 * static_cast<size_t>(recordSize)); });
  const TBytes cut = ReadFileBytes(Table());
  const std::string refusal = Format(STRING_TABLE_CUT_SHORT, Table(), 2, 5);

  for (TAccessMode mode : {amSharedOpen, amExclusiveOpen}) {
    SCOPED_TRACE(static_cast<int>(mode));
    auto file = OpenWithMemo(Table(), mode);
    EXPECT_TRUE(file->CutShort());
    EXPECT_EQ(file->HeaderRecordCount(), 5);
    EXPECT_EQ(file->CountRecords(), 2);
    TBytes record(static_cast<size_t>(file->RecordSize()));
    try {
      file->LockForEdit(1, record.data());
      ADD_FAILURE() << "an edit began";
    } catch (const EDbfError& e) {
      EXPECT_EQ(e.Message(), refusal);
    }
    file->BlankRecord(record.data());
    try {
      file->AppendRecord(record.data());
      ADD_FAILURE() << "a record was appended";
    } catch (const EDbfError& e) {
      EXPECT_EQ(e.Message(), refusal);
    }
    if (mode == amExclusiveOpen) {
      try {
        file->PackFile();
        ADD_FAILURE() << "the table was packed";
      } catch (const EDbfError& e) {
        EXPECT_EQ(e.Message(), refusal);
      }
    }
    file->CloseTable();
    EXPECT_EQ(ReadFileBytes(Table()), cut);
  }

  std::unique_ptr<TDbf> dbf = NewDbf(Table());
  dbf->Open();
  EXPECT_EQ(Column(*dbf, "NAME"), (std::vector<std::string>{"r1", "r2"}));
  dbf->SetRepairCutShort(true);
  dbf->Append();
  dbf->FieldByName("NAME")->SetAsString("r3");
  dbf->Post();
  EXPECT_FALSE(dbf->DbfFile()->CutShort());
  dbf->Close();
  EXPECT_EQ(HeaderRecordCount(Table()), 3) << "the repair stores the count the file holds";
}

}  // namespace
