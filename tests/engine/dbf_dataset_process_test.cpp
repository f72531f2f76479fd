// TDbf between two processes: a record another process edits is locked, and exclusive access
// (so purging) is refused while another process has the table open for writing.
//
// The child opens its own dataset after the fork: open files are never shared across it.
#include <gtest/gtest.h>

#include "engine/dbf.h"
#include "engine/dbf_str.h"
#include "tests/engine/dbf_dataset_util.h"
#include "tests/engine/test_util.h"

namespace {

class DbfProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeTable(FFile, {{"NAME", ftString, 10}}, {{"r1"}, {"r2"}, {"r3"}});
  }

  // A child that opens the table, puts record `editRecNo` into edit (0: only opens it),
  // tells the parent and holds on until the parent says it is done.
  int StartHolder(int editRecNo) {
    return StartChild([this, editRecNo] {
      auto dbf = NewDbf(FFile);
      dbf->Open();
      if (editRecNo > 0) {
        dbf->SetRecNo(editRecNo);
        dbf->Edit();
        dbf->FieldByName("NAME")->SetAsString("child");
      }
      FReady.Raise();
      FDone.Wait();
      if (editRecNo > 0) dbf->Cancel();
      dbf->Close();
      return 0;
    });
  }

  // The deletion flags of the records in the file.
  std::string Flags() {
    TBytes bytes = ReadFileBytes(FFile);
    const int header = GetLE16(&bytes[8]), size = GetLE16(&bytes[10]);
    std::string flags;
    for (int i = 0; i < HeaderRecordCount(FFile); ++i)
      flags += static_cast<char>(bytes[header + i * size]);
    return flags;
  }

  TScratchDir FDir;
  std::string FFile = FDir.File("SHARED.DBF");
  TSignal FReady, FDone;
};

TEST_F(DbfProcessTest, RecordEditedByAnotherProcessIsLocked) {
  const int child = StartHolder(2);
  FReady.Wait();
  auto dbf = NewDbf(FFile);
  dbf->Open();
  dbf->SetRecNo(2);
  try {
    dbf->Edit();
    ADD_FAILURE() << "edited a record the other process holds";
  } catch (const EDbfError& e) {
    EXPECT_EQ(e.Message(), STRING_RECORD_LOCKED);
  }
  EXPECT_EQ(dbf->State(), dsBrowse);
  EXPECT_THROW(dbf->Delete(), EDbfError);
  EXPECT_EQ(Flags(), "   ");
  // Other records are free.
  dbf->SetRecNo(3);
  dbf->Edit();
  dbf->FieldByName("NAME")->SetAsString("parent");
  dbf->Post();
  FDone.Raise();
  EXPECT_EQ(WaitChild(child), 0);
  EXPECT_EQ(Column(*dbf, "NAME"), (std::vector<std::string>{"r1", "r2", "parent"}));
}

TEST_F(DbfProcessTest, ExclusiveAccessIsRefusedQuietlyWhileAnotherProcessWrites) {
  const int child = StartHolder(0);
  FReady.Wait();
  auto dbf = NewDbf(FFile);
  dbf->Open();
  std::string purgeError;
  dbf->AfterDelete = [&](TDataSet*) {
    dbf->RequestExclusive();
    EXPECT_FALSE(dbf->Exclusive());
    try {
      dbf->PurgeDeleted();
    } catch (const EDbfError& e) {
      purgeError = e.Message();
    }
    dbf->ReleaseExclusive();
  };
  dbf->SetRecNo(2);
  dbf->Delete();
  EXPECT_EQ(purgeError, STRING_NEED_EXCLUSIVE_ACCESS);
  EXPECT_FALSE(dbf->Exclusive());
  EXPECT_EQ(Flags(), " * ");
  EXPECT_EQ(dbf->RecordCount(), 3);
  FDone.Raise();
  EXPECT_EQ(WaitChild(child), 0);

  // Alone now: the same steps remove the record.
  dbf->RequestExclusive();
  EXPECT_TRUE(dbf->Exclusive());
  dbf->PurgeDeleted();
  dbf->ReleaseExclusive();
  EXPECT_FALSE(dbf->Exclusive());
  EXPECT_EQ(Flags(), "  ");
  EXPECT_EQ(Column(*dbf, "NAME"), (std::vector<std::string>{"r1", "r3"}));
}

}  // namespace
