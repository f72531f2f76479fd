// The record life cycle in one process: append, lock for edit, commit, the _DBASELOCK stamp,
// autoincrement values, and write failures injected through the OS services.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/dbf_common.h"
#include "engine/dbf_dbffile.h"
#include "engine/dbf_lang.h"
#include "engine/dbf_str.h"
#include "tests/engine/test_util.h"

namespace {

class RecordsTest : public ::testing::Test {
 protected:
  std::string Create(const std::vector<TFieldDesc>& fields, const std::vector<std::string>& rows = {},
                     uint8_t version = 0x03, int level = 4) {
    WriteFileBytes(FPath, BuildTable(version, fields, rows, 0, level));
    return FPath;
  }
  TBytes Record(TDbfFile& file, const std::string& text) {
    TBytes record(static_cast<size_t>(file.RecordSize()));
    file.BlankRecord(record.data());
    std::memcpy(record.data() + 1, text.data(), std::min(text.size(), record.size() - 1));
    return record;
  }
  // EDbfError message of `action`, "" when it succeeded.
  template <typename F>
  static std::string ErrorOf(F action) {
    try {
      action();
    } catch (const EDbfError& e) {
      return e.Message();
    }
    return {};
  }

  TScratchDir FDir;
  std::string FPath = FDir.File("r.dbf");
};

TEST_F(RecordsTest, AppendEndsTheFileWithTheNewRecordAndCountsIt) {
  for (TAccessMode mode : {amSharedOpen, amExclusiveOpen}) {
    Create({{"NAME", 'C', 5}}, {"a", "b"});
    auto file = OpenDbf(FPath, mode);
    TBytes record = Record(*file, "new");
    EXPECT_EQ(file->AppendRecord(record.data()), 3);
    file->CloseTable();
    TBytes bytes = ReadFileBytes(FPath);
    EXPECT_EQ(GetLE32(&bytes[4]), 3u);
    EXPECT_EQ(std::string(bytes.end() - 7, bytes.end()), " new  \x1A")
        << "the end-of-file byte follows the new record";
    auto reopened = OpenDbf(FPath, amExclusiveOpen);
    EXPECT_EQ(reopened->CountRecords(), 3);
  }
}

TEST_F(RecordsTest, LockForEditReadsTheDiskStateAndKeepsThePreviousImage) {
  Create({{"NAME", 'C', 5}}, {"old"});
  auto file = OpenDbf(FPath);
  TBytes buffer(static_cast<size_t>(file->RecordSize()), 'z');
  file->LockForEdit(1, buffer.data());
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), " old  ");
  std::memcpy(buffer.data() + 1, "new  ", 5);
  file->CommitEdit(1, buffer.data());
  EXPECT_EQ(std::string(file->PrevBuffer(), file->PrevBuffer() + 6), " old  ");
  TBytes back(buffer.size());
  file->ReadRecordAt(1, back.data());
  EXPECT_EQ(back, buffer);
}

TEST_F(RecordsTest, LockFieldIsStampedOnEveryLockEvenWhenCancelled) {
  Create({{"_DBASELOCK", 'C', 24}, {"X", 'C', 1}}, {std::string(2, '\0') + std::string(22, ' ') + "x"});
  auto file = OpenDbf(FPath);
  TBytes buffer(static_cast<size_t>(file->RecordSize()));
  for (uint16_t expected : {1, 2}) {
    file->LockForEdit(1, buffer.data());
    file->UnlockSlot(1);  // cancel
    TBytes disk(buffer.size());
    file->ReadRecordAt(1, disk.data());
    EXPECT_EQ(GetLE16(&disk[1]), expected);
    TOsLocalTime now = OsServices().LocalTime();
    EXPECT_EQ(disk[6], now.Year - 1900);
    EXPECT_EQ(disk[7], now.Month);
    const std::string& user = TDbfGlobals::Instance().UserName();
    std::string name(disk.begin() + 9, disk.begin() + 25);
    EXPECT_EQ(name.substr(0, user.size()), user.substr(0, 16));
    EXPECT_EQ(disk[25], 'x');
  }
}

TEST_F(RecordsTest, AutoIncrementHandsOutTheHeadersNextValue) {
  for (TAccessMode mode : {amSharedOpen, amExclusiveOpen}) {
    TBytes bytes = BuildTable(0x04, {{"ID", '+', 4}, {"N", 'C', 2}}, {}, 0, 7);
    PutLE32(&bytes[68 + 42], 5);
    WriteFileBytes(FPath, bytes);
    auto file = OpenDbf(FPath, mode);
    TBytes record = Record(*file, "");
    EXPECT_EQ(file->AppendRecord(record.data()), 1);
    EXPECT_EQ(TBytes(record.begin() + 1, record.begin() + 5), (TBytes{0x80, 0, 0, 5}));
    file->AppendRecord(record.data());
    EXPECT_EQ(TBytes(record.begin() + 1, record.begin() + 5), (TBytes{0x80, 0, 0, 6}));
    file->CloseTable();
    EXPECT_EQ(GetLE32(&ReadFileBytes(FPath)[68 + 42]), 7u);
  }
}

TEST_F(RecordsTest, ExclusiveModeNeverFailsToLock) {
  Create({{"NAME", 'C', 5}}, {"a"});
  auto holder = OpenDbf(FPath, amExclusiveOpen);
  TBytes buffer(static_cast<size_t>(holder->RecordSize()));
  holder->LockForEdit(1, buffer.data());
  EXPECT_NO_THROW(holder->LockForEdit(1, buffer.data()));
}

TEST_F(RecordsTest, ASecondOpenEditingALockedRecordIsToldAtOnce) {
  Create({{"NAME", 'C', 5}}, {"a"});
  auto first = OpenDbf(FPath);
  auto second = OpenDbf(FPath);
  TBytes buffer(static_cast<size_t>(first->RecordSize()));
  first->LockForEdit(1, buffer.data());
  EXPECT_EQ(ErrorOf([&] { second->LockForEdit(1, buffer.data()); }), STRING_RECORD_LOCKED);
  first->CommitEdit(1, buffer.data());
  EXPECT_EQ(ErrorOf([&] { second->LockForEdit(1, buffer.data()); }), "");
}

// For every write of an append or an edit in turn: that write (and all after it, or only it)
// stores nothing. The operation reports the disk-full message or succeeds, and the table always
// reopens with a record count that matches its records.
TEST_F(RecordsTest, WriteFailuresDuringAppendAndCommitKeepTheTableConsistent) {
  for (bool once : {true, false}) {
    for (TAccessMode mode : {amSharedOpen, amExclusiveOpen}) {
      for (int n = 1;; ++n) {
        Create({{"_DBASELOCK", 'C', 10}, {"NAME", 'C', 5}}, {"          a", "          b"});
        TFaultyOs os;
        bool fired = false;
        {
          TOsServicesOverride use(os);
          auto file = OpenDbf(FPath, mode);
          TBytes record = Record(*file, "          new");
          os.FailWritesFrom(n, once);
          std::string appendError = ErrorOf([&] { file->AppendRecord(record.data()); });
          EXPECT_TRUE(appendError.empty() || appendError == STRING_WRITE_ERROR) << appendError;
          EXPECT_FALSE(file->WriteError()) << "the flag is reset before raising";
          TBytes edit(static_cast<size_t>(file->RecordSize()));
          std::string editError = ErrorOf([&] {
            file->LockForEdit(1, edit.data());
            edit[11] = 'Z';
            file->CommitEdit(1, edit.data());
          });
          EXPECT_TRUE(editError.empty() || editError == STRING_WRITE_ERROR) << editError;
          if (!editError.empty()) {
            EXPECT_FALSE(file->WriteError());
          }
          fired = os.Writes() >= n;
          os.StopFailing();
          file->CloseTable();
        }
        auto reopened = OpenDbf(FPath, amExclusiveOpen);
        int32_t count = reopened->CountRecords();
        EXPECT_TRUE(count == 2 || count == 3) << n;
        // Only a shared append that put its count on disk, when every write after fails, cannot
        // take it back: the count stays one ahead, and since the open writes nothing the table
        // reads as cut short, written only as a repair.
        if (once || mode != amSharedOpen || reopened->HeaderRecordCount() == count) {
          EXPECT_EQ(reopened->HeaderRecordCount(), count) << n;
        } else {
          EXPECT_EQ(reopened->HeaderRecordCount(), count + 1) << n;
          EXPECT_TRUE(reopened->CutShort()) << n;
        }
        // The edited record was released: another open can lock it.
        reopened.reset();
        auto other = OpenDbf(FPath, amSharedOpen);
        other->SetRepairCutShort(true);
        TBytes buffer(static_cast<size_t>(other->RecordSize()));
        EXPECT_EQ(ErrorOf([&] { other->LockForEdit(1, buffer.data()); }), "");
        if (!fired) break;
      }
    }
  }
}

// The lock stamp is written when the edit begins: a failure there is that edit's to report,
// and the commit that follows a successful retry is not told of it again.
TEST_F(RecordsTest, AFailedLockStampIsReportedByTheEditAndByNothingAfter) {
  Create({{"_DBASELOCK", 'C', 10}, {"NAME", 'C', 5}}, {"          a"});
  TFaultyOs os;
  TOsServicesOverride use(os);
  auto file = OpenDbf(FPath);
  TBytes buffer(static_cast<size_t>(file->RecordSize()));
  os.FailWritesFrom(1, true);
  EXPECT_EQ(ErrorOf([&] { file->LockForEdit(1, buffer.data()); }), STRING_WRITE_ERROR);
  auto other = OpenDbf(FPath);
  EXPECT_EQ(ErrorOf([&] { other->LockForEdit(1, buffer.data()); }), "") << "released";
  other->UnlockSlot(1);
  EXPECT_EQ(ErrorOf([&] {
              file->LockForEdit(1, buffer.data());
              buffer[11] = 'Z';
              file->CommitEdit(1, buffer.data());
            }),
            "");
}

TEST_F(RecordsTest, AFailedCommitIsReportedAndReleasesTheRecord) {
  Create({{"NAME", 'C', 5}}, {"a"});
  TFaultyOs os;
  TOsServicesOverride use(os);
  auto file = OpenDbf(FPath);
  TBytes buffer(static_cast<size_t>(file->RecordSize()));
  file->LockForEdit(1, buffer.data());
  buffer[1] = 'Z';
  os.FailWritesFrom(1);
  EXPECT_EQ(ErrorOf([&] { file->CommitEdit(1, buffer.data()); }), STRING_WRITE_ERROR);
  os.StopFailing();
  auto other = OpenDbf(FPath);
  EXPECT_EQ(ErrorOf([&] { other->LockForEdit(1, buffer.data()); }), "");
  EXPECT_EQ(buffer[1], 'a') << "the disk still holds the old record";
}

}  // namespace
