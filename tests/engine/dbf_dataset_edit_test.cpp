// TDbf changes within one process: edit and post, record locks between two opens, cancel,
// delete, insert, read-only datasets, text translation, exclusive access and purging.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "engine/dbf.h"
#include "engine/dbf_str.h"
#include "tests/engine/dbf_dataset_util.h"
#include "tests/engine/test_util.h"

namespace {

using Names = std::vector<std::string>;

// Every test starts from FIVE.DBF with NAME values r1 to r5. FDbf is built on it but left closed.
class DbfEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeFiveRecords(FFile);
    FDbf = NewDbf(FFile);
  }

  // Moves to recNo and posts one name change there, leaving the dataset in browse state.
  void EditName(TDbf& dbf, int recNo, const std::string& name) {
    dbf.SetRecNo(recNo);
    dbf.Edit();
    dbf.FieldByName("NAME")->SetAsString(name);
    dbf.Post();
  }

  TScratchDir FDir;
  std::string FFile = FDir.File("FIVE.DBF");
  std::unique_ptr<TDbf> FDbf;
};

// Edit must fail at once with the record-locked message, and the failed attempt must leave the
// dataset in browse state, not in edit.
void ExpectRecordLocked(TDbf& dbf) {
  try {
    dbf.Edit();
    FAIL() << "edited a record another open holds";
  } catch (const EDbfError& e) {
    EXPECT_EQ(e.Message(), STRING_RECORD_LOCKED);
  }
  EXPECT_EQ(dbf.State(), dsBrowse);
}

// The header's record count stays 5, so the post rewrote record 2 without appending.
TEST_F(DbfEditTest, PostWritesTheRecordInPlace) {
  FDbf->Open();
  EditName(*FDbf, 2, "two");
  EXPECT_EQ(FDbf->RecNo(), 2);
  FDbf->Close();
  FDbf->Open();
  EXPECT_EQ(Column(*FDbf, "NAME"), (Names{"r1", "two", "r3", "r4", "r5"}));
  EXPECT_EQ(HeaderRecordCount(FFile), 5);
}

// Two opens of one file in one process; a record lock taken by one open blocks the other.
TEST_F(DbfEditTest, EditLocksTheRecordUntilPostOrCancel) {
  FDbf->Open();
  auto other = NewDbf(FFile);
  other->Open();

  FDbf->SetRecNo(2);
  FDbf->Edit();
  other->SetRecNo(2);
  ExpectRecordLocked(*other);
  ExpectRecordLocked(*other);  // tried once each time, never waits
  EditName(*other, 3, "three");  // other records stay free

  FDbf->Cancel();
  other->SetRecNo(2);
  other->Edit();
  // The lock now belongs to the other open, so the first one is refused.
  ExpectRecordLocked(*FDbf);
  other->FieldByName("NAME")->SetAsString("two");
  other->Post();

  // The edit starts from the stored bytes, not from what the buffer showed before.
  FDbf->Edit();
  EXPECT_EQ(FDbf->FieldByName("NAME")->AsString(), "two");
  FDbf->Cancel();
  EXPECT_EQ(Column(*FDbf, "NAME"), (Names{"r1", "two", "three", "r4", "r5"}));
}

// TFaultyOs records every lock taken. For an exclusive open, no lock may sit on the byte that a
// shared edit of record 2 would lock.
TEST_F(DbfEditTest, ExclusiveOpenTakesNoRecordLocks) {
  TFaultyOs os;
  TOsServicesOverride use(os);
  FDbf->SetExclusive(true);
  FDbf->Open();
  FDbf->SetRecNo(2);
  FDbf->Edit();
  const int64_t lockByte = kVirtualLockBase - 2;
  for (const auto& lock : os.Locks()) EXPECT_NE(lock.Offset, lockByte);
  FDbf->Cancel();
  FDbf->Close();  // before the services it opened with go
}

// Insert on record 2 still puts the new record at the end, as record 6.
TEST_F(DbfEditTest, InsertAndAppendGoToTheEnd) {
  FDbf->Open();
  FDbf->SetRecNo(2);
  FDbf->Insert();
  FDbf->FieldByName("NAME")->SetAsString("new");
  FDbf->Post();
  EXPECT_EQ(FDbf->RecNo(), 6);
  FDbf->Append();
  FDbf->Cancel();  // nothing was locked or written
  EXPECT_EQ(FDbf->RecordCount(), 6);
  EXPECT_EQ(HeaderRecordCount(FFile), 6);
  EXPECT_EQ(Column(*FDbf, "NAME"), (Names{"r1", "r2", "r3", "r4", "r5", "new"}));
}

// With the last record deleted, the cursor lands on record 4. RecordCount stays 5, so deleted
// records are still counted.
TEST_F(DbfEditTest, DeletingTheLastRecordShowsThePriorOne) {
  FDbf->Open();
  FDbf->Last();
  FDbf->Delete();
  EXPECT_EQ(FDbf->RecNo(), 4);
  EXPECT_EQ(FDbf->RecordCount(), 5);
  FDbf->SetShowDeleted(true);
  FDbf->Last();
  // ShowDeleted brings the deleted r5 back into the walk, with its deletion flag set.
  EXPECT_TRUE(FDbf->IsDeleted());
  EXPECT_EQ(FDbf->FieldByName("NAME")->AsString(), "r5");
}

TEST_F(DbfEditTest, ADeleteOfALockedRecordChangesNothing) {
  FDbf->Open();
  auto other = NewDbf(FFile);
  other->Open();
  other->SetRecNo(3);
  other->Edit();
  FDbf->SetRecNo(3);
  // The delete fails on the record the other open is editing, and it leaves the deletion flag
  // clear.
  EXPECT_THROW(FDbf->Delete(), EDbfError);
  EXPECT_FALSE(FDbf->IsDeleted());
  other->Cancel();
  // Nothing stayed locked by the failed delete.
  other->Edit();
  other->Cancel();
  EXPECT_EQ(Column(*FDbf, "NAME"), (Names{"r1", "r2", "r3", "r4", "r5"}));
}

// These refusals come from the dataset layer (EDatabaseError), and the file itself is opened
// read-only.
TEST_F(DbfEditTest, ReadOnlyDatasetRefusesChanges) {
  FDbf->SetReadOnly(true);
  FDbf->Open();
  EXPECT_FALSE(FDbf->CanModify());
  EXPECT_THROW(FDbf->Edit(), EDatabaseError);
  EXPECT_THROW(FDbf->Delete(), EDatabaseError);
  EXPECT_EQ(FDbf->DbfFile()->Mode(), amReadOnly);
}

// With no handler, a null source gives 0.
TEST(DbfTranslateTest, HandlerReplacesTheTranslation) {
  TDbf dbf;
  char dest[16] = {};
  EXPECT_EQ(dbf.Translate(nullptr, dest, false), 0);
  struct {
    int Answer;
    int Expected;
  } cases[] = {{-1, 5}, {7, 7}, {0, 0}};
  for (const auto& c : cases) {
    // Reassigned on each pass, so every case runs its own handler. The handler writes the output
    // itself, and that output is kept whatever it answers.
    dbf.OnTranslate = [&](TDbf* sender, const char* src, char* out, bool toOem) {
      EXPECT_EQ(sender, &dbf);
      EXPECT_TRUE(toOem);
      std::strcpy(out, src);
      out[0] = 'X';
      return c.Answer;
    };
    EXPECT_EQ(dbf.Translate("hello", dest, true), c.Expected) << c.Answer;
    EXPECT_STREQ(dest, "Xello");
  }
}

TEST(DbfTranslateTest, OemTableTextIsTranslatedBothWays) {
  TScratchDir dir;
  const std::string file = dir.File("OEM.DBF");
  // Language driver 0x01: code page 437, the OEM code page; 0x82 is e acute there.
  WriteFileBytes(file, BuildTable(0x03, {{"NAME", 'C', 6}}, {"caf\x82"}, 0x01));
  auto dbf = NewDbf(file);
  dbf->Open();
  ASSERT_EQ(dbf->TextTranslation(), ttOem);
  EXPECT_EQ(dbf->FieldByName("NAME")->AsString(), "caf\xe9");  // Windows-1252 e acute
  dbf->Edit();
  dbf->FieldByName("NAME")->SetAsString("\xe9t\xe9");
  dbf->Post();
  dbf->Close();
  TBytes bytes = ReadFileBytes(file);
  // Record data starts after the header and record 1's deletion byte; the 6-byte field is padded
  // with spaces.
  const int header = GetLE16(&bytes[8]);
  EXPECT_EQ(std::string(bytes.begin() + header + 1, bytes.begin() + header + 7), "\x82t\x82   ");
}

// On a closed dataset the request sets Exclusive and clears ReadOnly, and it creates no file.
TEST_F(DbfEditTest, ExclusiveRequestOnAClosedDatasetOnlySetsFlags) {
  auto dbf = NewDbf(FDir.File("NOWHERE.DBF"));
  dbf->SetReadOnly(true);
  dbf->RequestExclusive();
  EXPECT_TRUE(dbf->Exclusive());
  EXPECT_FALSE(dbf->ReadOnly());
  dbf->ReleaseExclusive();
  EXPECT_FALSE(dbf->Exclusive());
  EXPECT_FALSE(std::filesystem::exists(FDir.File("NOWHERE.DBF")));
}

// The request lifts read-only for as long as exclusive access is held; the release restores it.
TEST_F(DbfEditTest, ExclusiveRequestOnAReadOnlyDatasetMakesItWritableForAWhile) {
  FDbf->SetReadOnly(true);
  FDbf->Open();
  FDbf->RequestExclusive();
  EXPECT_TRUE(FDbf->Exclusive());
  EXPECT_FALSE(FDbf->ReadOnly());
  EXPECT_TRUE(FDbf->CanModify());
  FDbf->ReleaseExclusive();
  EXPECT_FALSE(FDbf->Exclusive());
  EXPECT_TRUE(FDbf->ReadOnly());
  EXPECT_FALSE(FDbf->CanModify());
}

// A read-only open made exclusive writes its first records as any writable open does.
TEST_F(DbfEditTest, AReadOnlyDatasetMadeExclusivePostsAndAppendsWithoutError) {
  FDbf->SetReadOnly(true);
  FDbf->Open();
  FDbf->RequestExclusive();
  ASSERT_TRUE(FDbf->CanModify());
  EXPECT_NO_THROW(EditName(*FDbf, 2, "two"));
  EXPECT_EQ(FDbf->State(), dsBrowse);
  FDbf->Append();
  FDbf->FieldByName("NAME")->SetAsString("six");
  EXPECT_NO_THROW(FDbf->Post());
  FDbf->ReleaseExclusive();
  EXPECT_EQ(Column(*FDbf, "NAME"), (Names{"r1", "two", "r3", "r4", "r5", "six"}));
  EXPECT_EQ(HeaderRecordCount(FFile), 6);
}

// An open on a full disk has nothing to fail: it writes nothing, and the posts after it succeed.
TEST_F(DbfEditTest, AnOpenOnAFullDiskWritesNothingAndThePostsAfterItSucceed) {
  TFaultyOs os;
  TOsServicesOverride use(os);
  // Every write from the first one on fails, so the test shows that Open made no write at all.
  os.FailWritesFrom(1);
  FDbf->Open();
  EXPECT_EQ(os.Writes(), 0);
  os.StopFailing();
  EXPECT_NO_THROW(EditName(*FDbf, 2, "two"));
  FDbf->Append();
  FDbf->FieldByName("NAME")->SetAsString("six");
  EXPECT_NO_THROW(FDbf->Post());
  EXPECT_EQ(Column(*FDbf, "NAME"), (Names{"r1", "two", "r3", "r4", "r5", "six"}));
  FDbf->Close();  // before the services it opened with go
}

// A purge on a shared open throws and leaves both the header count and the dataset's count at 5.
TEST_F(DbfEditTest, PurgeNeedsExclusiveAccess) {
  FDbf->Open();
  FDbf->SetRecNo(2);
  FDbf->Delete();
  try {
    FDbf->PurgeDeleted();
    FAIL() << "packed a shared table";
  } catch (const EDbfError& e) {
    EXPECT_EQ(e.Message(), STRING_NEED_EXCLUSIVE_ACCESS);
  }
  EXPECT_EQ(HeaderRecordCount(FFile), 5);
  EXPECT_EQ(FDbf->RecordCount(), 5);
}

// Each delete triggers a purge through AfterDelete, so the second delete already sees r2 gone.
TEST_F(DbfEditTest, DeleteThenPurgeShrinksTheFile) {
  FDbf->Open();
  // The list editor's after-delete step: exclusive, purge, and release in every case.
  FDbf->AfterDelete = [](TDataSet* dataSet) {
    // The cast holds because the handler is set only on FDbf.
    auto* dbf = static_cast<TDbf*>(dataSet);
    dbf->RequestExclusive();
    try {
      dbf->PurgeDeleted();
    } catch (...) {
      dbf->ReleaseExclusive();
      throw;
    }
    dbf->ReleaseExclusive();
  };
  FDbf->SetRecNo(2);
  FDbf->Delete();
  FDbf->SetRecNo(4);  // r5 now
  FDbf->Delete();
  // After the release the dataset is back to a shared, writable open.
  EXPECT_FALSE(FDbf->Exclusive());
  EXPECT_FALSE(FDbf->ReadOnly());
  EXPECT_EQ(FDbf->DbfFile()->Mode(), amSharedOpen);
  EXPECT_EQ(FDbf->RecordCount(), 3);
  EXPECT_EQ(HeaderRecordCount(FFile), 3);
  // Header, three records and the end-of-file byte.
  const TDbfFile& file = *FDbf->DbfFile();
  // 3 records remain after two deletes and purges.
  EXPECT_EQ(std::filesystem::file_size(FFile),
            static_cast<uintmax_t>(file.HeaderSize() + 3 * file.RecordSize() + 1));
  EXPECT_EQ(Column(*FDbf, "NAME"), (Names{"r1", "r3", "r4"}));
  // Still shared and editable afterwards.
  EditName(*FDbf, 1, "one");
  EXPECT_EQ(Column(*FDbf, "NAME"), (Names{"one", "r3", "r4"}));
}

// Pack reopens the table while it is exclusive; its memo file must still go back to sharing.
TEST_F(DbfEditTest, AfterAPurgeAndReleaseAnotherOpenCanUseTheTableAndItsMemos) {
  const std::string file = FDir.File("MEMO.DBF");
  MakeTable(file, {{"NAME", ftString, 5}, {"NOTES", ftMemo}}, {{"a"}, {"b"}, {"c"}});
  auto dbf = NewDbf(file);
  dbf->Open();
  dbf->SetRecNo(2);
  dbf->Delete();
  dbf->RequestExclusive();
  ASSERT_TRUE(dbf->Exclusive());
  dbf->PurgeDeleted();
  dbf->ReleaseExclusive();
  EXPECT_EQ(dbf->DbfFile()->Mode(), amSharedOpen);
  // The memo file must be back to shared mode too, or the other open below could not open it.
  EXPECT_EQ(dbf->DbfFile()->MemoFile<TPagedFile>()->Mode(), amSharedOpen);

  auto other = NewDbf(file);
  ASSERT_NO_THROW(other->Open());
  other->SetRecNo(2);
  other->Edit();
  other->FieldByName("NOTES")->SetAsString("from the other open");
  other->Post();
  // Refresh makes this open read the memo the other open wrote.
  dbf->Refresh();
  dbf->SetRecNo(2);
  EXPECT_EQ(dbf->FieldByName("NOTES")->AsString(), "from the other open");
  EXPECT_EQ(Column(*dbf, "NAME"), (Names{"a", "c"}));
}

}  // namespace
