// Writes to an indexed table stopped dead at each of their operating-system calls in turn (a
// child process that exits at the Nth call, as a kill would stop it): afterwards a reader finds
// the indexes agreeing with the records even before anyone repairs them, the next open for
// writing repairs them, and every record is as it was or as the write made it. Prints the
// number of calls each write was stopped at.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "engine/dbf_idxcheck.h"
#include "engine/dbf_idxfile.h"
#include "engine/dbf_lang.h"
#include "tests/engine/dbf_dataset_util.h"
#include "tests/engine/dying_os.h"
#include "tests/engine/fault_loop.h"
#include "tests/engine/indexed_table.h"
#include "tests/engine/test_util.h"

namespace {

constexpr char kTable[] = "CRASH.DBF";
constexpr char kNdx[] = "NUMBERS.NDX";

// The shared indexed table with an NDX file over the number beside its MDX.
void MakeCrashTable(const TScratchDir& dir) {
  const std::string fileName = dir.File(kTable);
  MakeIndexedTable(fileName);
  std::unique_ptr<TDbf> dbf = NewDbf(fileName);
  dbf->SetExclusive(true);
  dbf->Open();
  dbf->DbfFile()->AddIndex(dir.File(kNdx), "N", 0, true);
  dbf->Close();
}

// The table with its NDX file, as every user of it opens it.
std::unique_ptr<TDbf> OpenIndexed(const TScratchDir& dir, bool readOnly, bool exclusive = false) {
  std::unique_ptr<TDbf> dbf = NewDbf(dir.File(kTable));
  dbf->IndexDefs().Add().SetIndexFile(dir.File(kNdx));
  dbf->SetReadOnly(readOnly);
  dbf->SetExclusive(exclusive);
  dbf->Open();
  return dbf;
}

// Takes back the deletion of a record, as a recall does: the flag written through the table
// file under the record's lock.
void Recall(TDbf& dbf, int32_t recNo) {
  TDbfFile& file = *dbf.DbfFile();
  std::vector<uint8_t> record(static_cast<size_t>(file.RecordSize()));
  file.LockForEdit(recNo, record.data());
  record[0] = ' ';
  file.CommitEdit(recNo, record.data());
}

const TOperation kWrites[] = {
    {"Append", false, AppendBetweenNames},
    {"EditMovingKeys", false, EditMovingKeys},
    {"Delete", false, DeleteSecond},
    {"Recall", false, [](TDbf& dbf) { Recall(dbf, 3); }},
    {"MemoStore", false,
     [](TDbf& dbf) {
       dbf.SetRecNo(5);
       dbf.Edit();
       dbf.FieldByName("NOTE")->SetAsString(std::string(300, 'm'));
       dbf.Post();
     }},
    {"TagCreation", true, [](TDbf& dbf) { dbf.DbfFile()->AddIndex("NUMNAME", "STR(N,10)+NAME", 0, true); }},
};

class WriteCrashTest : public ::testing::TestWithParam<TOperation> {
 protected:
  void SetUp() override {
    FOtherNotice = TDbfGlobals::Instance().OnNotice();
    TDbfGlobals::Instance().SetOnNotice([this](const std::string& text) { FNotices.push_back(text); });
  }
  void TearDown() override {
    TDbfGlobals::Instance().SetOnNotice(FOtherNotice);
  }
  // The problem the index check finds in every index file of the table opened so; "" for none.
  std::string IndexProblem(bool readOnly) {
    std::unique_ptr<TDbf> dbf = OpenIndexed(FDir, readOnly);
    return CheckOpenIndexes(*dbf->DbfFile());
  }

  TScratchDir FDir;
  std::vector<std::string> FNotices;
  TDbfGlobals::TNoticeEvent FOtherNotice;  // the handler before the test
};

TEST_P(WriteCrashTest, EveryStopLeavesRecordsOldOrNewAndIndexesThatAgree) {
  const TOperation& op = GetParam();
  const std::string fileName = FDir.File(kTable);
  TTableState before, after;
  int repairs = 0;
  const int steps = StopAtEveryStep(
      [&] {
        if (before.Rows.empty()) {
          MakeCrashTable(FDir);
          before = ReadState(fileName);
          op.Run(*OpenIndexed(FDir, false, op.Exclusive));
          after = ReadState(fileName);
          ASSERT_NE(after, before) << Describe(after);
        }
        for (const auto& entry : std::filesystem::directory_iterator(FDir.Path())) std::filesystem::remove(entry.path());
        MakeCrashTable(FDir);
      },
      [&](DyingOs& os) {
        os.Pause(true);
        TOsServicesOverride use(os);
        std::unique_ptr<TDbf> dbf = OpenIndexed(FDir, false, op.Exclusive);
        os.Pause(false);
        op.Run(*dbf);
      },
      [&](bool completed) {
        FNotices.clear();
        // A reader meets what the stopped write left before any writer repairs it: it searches
        // the records, and the files stay as they are.
        EXPECT_EQ(IndexProblem(true), "") << "read-only";
        const size_t marked = FNotices.size();
        FNotices.clear();
        // The first open for writing repairs each marked file and says so.
        EXPECT_EQ(IndexProblem(false), "") << "after the repair";
        EXPECT_EQ(FNotices.size(), marked);
        repairs += marked > 0 ? 1 : 0;
        FNotices.clear();
        EXPECT_EQ(IndexProblem(true), "") << "read-only after the repair";
        EXPECT_TRUE(FNotices.empty()) << "the repair cleared the marks";
        const TTableState state = ReadState(fileName);
        EXPECT_TRUE(state == before || state == after) << Describe(state);
        if (completed) EXPECT_EQ(state, after);
      });
  std::printf("%s: stopped at each of %d calls, %d of them inside a change of the indexes\n", op.Name, steps,
              repairs);
  EXPECT_GT(repairs, 0) << "some stops fell between the first and the last change of the indexes";
}

INSTANTIATE_TEST_SUITE_P(Writes, WriteCrashTest, ::testing::ValuesIn(kWrites),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
