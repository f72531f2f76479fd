// Locks between opens of one table: a lock the system cannot give at all (a file system without
// its lock service answers ENOLCK) ends appends, edits and opens with one error that names the
// file and the cause, instead of spinning over slots or passing for "Record locked."; and every
// header write goes out under the header lock from the header as it is then, so that a record
// count another open has just raised is never written back lower.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "engine/dbf.h"
#include "engine/dbf_common.h"
#include "engine/dbf_dbffile.h"
#include "engine/dbf_str.h"
#include "tests/engine/dbf_dataset_util.h"
#include "tests/engine/test_util.h"

namespace {

std::string LockFailure(const std::string& fileName) {
  return Format(STRING_LOCK_FAILED, fileName, OsErrorFromErrno(ENOLCK, true).Text);
}

// EDbfError message of `action`, "" when it succeeded.
template <typename F>
std::string ErrorOf(F action) {
  try {
    action();
  } catch (const EDbfError& e) {
    return e.Message();
  }
  return {};
}

// Runs `before` once, just before the first header lock asked of these services.
class TBeforeHeaderLock : public TOsServicesWrapper {
 public:
  explicit TBeforeHeaderLock(std::function<void()> before)
      : TOsServicesWrapper(PosixOsServices()), FBefore(std::move(before)) {}

  TOsError LockRange(TOsHandle handle, int64_t offset, int64_t length, TOsLockKind kind,
                     bool wait) override {
    if (offset == kVirtualLockBase && FBefore) std::exchange(FBefore, nullptr)();
    return TOsServicesWrapper::LockRange(handle, offset, length, kind, wait);
  }

 private:
  std::function<void()> FBefore;
};

class LocksTest : public ::testing::Test {
 protected:
  TBytes Blank(TDbfFile& file) {
    TBytes record(static_cast<size_t>(file.RecordSize()));
    file.BlankRecord(record.data());
    return record;
  }
  int32_t Append(TDbfFile& file) {
    TBytes record = Blank(file);
    return file.AppendRecord(record.data());
  }
  // The records in the file and the count its header holds (before an open corrects it).
  std::pair<int32_t, int32_t> Counts() {
    const int32_t stored = HeaderRecordCount(FPath);
    return {OpenDbf(FPath, amReadOnly)->CountRecords(), stored};
  }

  TScratchDir FDir;
  std::string FPath = FDir.File("l.dbf");
};

// Every lock call of an append in turn is refused by the system (only that one, or that one
// and all after it): the append ends with the lock error and what it began is undone, or, when
// the record was in before the refusal (the end-of-file byte that follows it waits for the next
// stamp) or no lock was refused, it succeeds. Either way the count is right and nothing stays
// locked.
TEST_F(LocksTest, AnAppendWhoseLockTheSystemRefusesEndsWithTheErrorAndUndoesItself) {
  for (int level : {4, 7}) {
    for (bool once : {true, false}) {
      for (int n = 1;; ++n) {
        SCOPED_TRACE(testing::Message() << "level " << level << ", lock " << n << (once ? " only" : " on"));
        WriteFileBytes(FPath, level == 7 ? BuildTable(0x04, {{"ID", '+', 4}, {"N", 'C', 2}}, {}, 0, 7)
                                         : BuildTable(0x03, {{"N", 'C', 2}}));
        TFaultyOs os;
        bool fired = false;
        bool appended = false;
        {
          TOsServicesOverride use(os);
          auto file = OpenDbf(FPath);
          ASSERT_EQ(Append(*file), 1);
          os.FailLocksFrom(n, once);
          const std::string error = ErrorOf([&] { Append(*file); });
          fired = os.LockCalls() >= n;
          os.StopFailing();
          appended = error.empty();
          EXPECT_TRUE(appended || error == LockFailure(FPath)) << error;
          if (n == 1) EXPECT_FALSE(appended) << "the first lock is the header's, before anything";
          EXPECT_FALSE(file->WriteError());
          // Nothing stays locked: another open appends right after.
          auto other = OpenDbf(FPath);
          EXPECT_EQ(Append(*other), appended ? 3 : 2);
          EXPECT_EQ(Append(*file), appended ? 4 : 3);
        }
        const int32_t expected = appended ? 4 : 3;
        EXPECT_EQ(Counts(), std::make_pair(expected, expected));
        if (!fired) break;
      }
    }
  }
}

// What a user of dbftool's append or of the editor's grid sees where the file system has no
// locks: one error naming the file and the cause, and the table as it was.
TEST_F(LocksTest, WithoutLocksADatasetAppendEditAndDeleteEndWithTheLockError) {
  MakeTable(FPath, {{"NAME", ftString, 5}}, {{"a"}});
  TFaultyOs os;
  TOsServicesOverride use(os);
  auto dbf = NewDbf(FPath);
  dbf->Open();
  const std::string fileName = dbf->DbfFile()->FileName();
  os.FailLocksFrom(1);
  dbf->Append();
  dbf->FieldByName("NAME")->SetAsString("b");
  EXPECT_EQ(ErrorOf([&] { dbf->Post(); }), LockFailure(fileName));
  dbf->Cancel();
  dbf->First();
  EXPECT_EQ(ErrorOf([&] { dbf->Edit(); }), LockFailure(fileName));
  EXPECT_EQ(dbf->State(), dsBrowse);
  EXPECT_EQ(ErrorOf([&] { dbf->Delete(); }), LockFailure(fileName));
  os.StopFailing();
  EXPECT_EQ(Column(*dbf, "NAME"), (std::vector<std::string>{"a"}));
  dbf->Close();  // before the services it opened with go
  EXPECT_EQ(HeaderRecordCount(FPath), 1);
}

// An open writes nothing and so takes no lock; the first write mends the header under the header
// lock, and without it writes nothing.
TEST_F(LocksTest, AnOpenTakesNoLockTheFirstWriteNeedsTheHeaderLock) {
  const TBytes bytes = BuildTable(0x03, {{"N", 'C', 2}}, {"a"});
  WriteFileBytes(FPath, bytes);
  TFaultyOs os;
  TOsServicesOverride use(os);
  os.FailLocksFrom(1);
  std::unique_ptr<TDbfFile> file;
  EXPECT_EQ(ErrorOf([&] { file = OpenDbf(FPath, amSharedOpen); }), "");
  EXPECT_EQ(os.LockCalls(), 0);
  os.StopFailing();
  TBytes record = Blank(*file);
  file->LockForEdit(1, record.data());
  os.FailLocksFrom(1);
  EXPECT_EQ(ErrorOf([&] { file->CommitEdit(1, record.data()); }), LockFailure(FPath));
  os.StopFailing();
  file.reset();  // before the services it opened with go
  EXPECT_EQ(ReadFileBytes(FPath), bytes);
}

// Another open appends between this open's reading of the header and its first write.
TEST_F(LocksTest, TheFirstWriteKeepsTheCountAnotherOpenJustRaised) {
  WriteFileBytes(FPath, BuildTable(0x03, {{"N", 'C', 2}}, {"a"}));
  auto other = OpenDbf(FPath);
  TBeforeHeaderLock os([&] { Append(*other); });
  TOsServicesOverride use(os);
  auto file = OpenDbf(FPath);
  TBytes record = Blank(*file);
  file->LockForEdit(1, record.data());
  file->CommitEdit(1, record.data());
  EXPECT_EQ(HeaderRecordCount(FPath), 2);
  EXPECT_EQ(file->HeaderRecordCount(), 2);
  file.reset();
  other.reset();
  EXPECT_EQ(Counts(), std::make_pair(2, 2));
}

// An appender raises the count before it writes its record, holding the record's slot: an open
// in between sees more counted than written and must not take the count back.
TEST_F(LocksTest, AnOpenLeavesTheCountOfAnAppendInFlight) {
  WriteFileBytes(FPath, BuildTable(0x03, {{"N", 'C', 2}}, {"a"}));
  auto appender = OpenDbf(FPath);
  ASSERT_TRUE(appender->TryLockSlot(2));
  appender->SetHeaderRecordCount(2);
  auto file = OpenDbf(FPath);
  EXPECT_FALSE(file->CutShort()) << "an append in flight taken for a copy cut short";
  EXPECT_EQ(HeaderRecordCount(FPath), 2);
  TBytes record = Blank(*appender);
  appender->WriteRecordAt(2, record.data());
  appender->UnlockSlot(2);
  file.reset();
  appender.reset();
  EXPECT_EQ(Counts(), std::make_pair(2, 2));
}

// Taking a level-7 autoincrement value writes the header back; it must be the header as the
// other open's append left it.
TEST_F(LocksTest, AutoIncrementValuesNeverWriteBackAStaleCount) {
  TBytes bytes = BuildTable(0x04, {{"ID", '+', 4}, {"N", 'C', 2}}, {}, 0, 7);
  PutLE32(&bytes[kDbfHeaderBaseLevel7 + kDbfDescriptorAutoIncLevel7], 1);
  WriteFileBytes(FPath, bytes);
  auto first = OpenDbf(FPath);
  auto second = OpenDbf(FPath);
  EXPECT_EQ(Append(*second), 1);
  EXPECT_EQ(Append(*first), 2);
  EXPECT_EQ(Append(*second), 3);
  first.reset();
  second.reset();
  EXPECT_EQ(Counts(), std::make_pair(3, 3));
  auto file = OpenDbf(FPath, amExclusiveOpen);
  TBytes record(static_cast<size_t>(file->RecordSize()));
  for (int32_t n = 1; n <= 3; ++n) {
    ASSERT_EQ(file->ReadRecordAt(n, record.data()), file->RecordSize());
    int32_t id = 0;
    ASSERT_TRUE(file->DecodeField(0, ftInteger, record.data(), &id, false));
    EXPECT_EQ(id, n) << "every append takes the next value";
  }
}

}  // namespace
