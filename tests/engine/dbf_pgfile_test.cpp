// TPagedFile within one process: page arithmetic, counts from the file size, header loading,
// open modes and their failures, lock regions, memory storage, write-error flags and kept pages.
#include "engine/dbf_pgfile.h"

#include <gtest/gtest.h>

#include "engine/dbf_common.h"
#include "engine/dbf_str.h"
#include "tests/engine/test_util.h"

namespace {

class PagedFileTest : public ::testing::Test {
 protected:
  // A file of `size` bytes opened with header 97 and records of 20 bytes.
  std::unique_ptr<TPagedFile> OpenTableShaped(int64_t size, TAccessMode mode = amExclusiveOpen) {
    WriteFileBytes(FName, TBytes(static_cast<size_t>(size), 'x'));
    auto file = std::make_unique<TPagedFile>();
    file->SetFileName(FName);
    file->SetMode(mode);
    file->OpenStorage();
    file->SetHeaderLength(97);
    file->SetRecordLength(20);
    return file;
  }

  TScratchDir FDir;
  std::string FName = FDir.File("t.dbf");
};

TEST_F(PagedFileTest, CountsOnlyWholePagesAfterTheHeader) {
  EXPECT_EQ(OpenTableShaped(97 + 3 * 20 + 1)->CountRecords(), 3);
  EXPECT_EQ(OpenTableShaped(97 + 2 * 20 + 10)->CountRecords(), 2);
  EXPECT_EQ(OpenTableShaped(50)->CountRecords(), 0);
}

TEST_F(PagedFileTest, RecordOffsetsWithAndWithoutPagesAfterHeader) {
  auto file = OpenTableShaped(200);
  EXPECT_EQ(file->RecordOffset(0), 0);
  EXPECT_EQ(file->RecordOffset(1), 97);
  EXPECT_EQ(file->RecordOffset(3), 137);
  file->SetPagesAfterHeader(false);
  file->SetRecordLength(512);
  EXPECT_EQ(file->RecordOffset(3), 1536);
}

TEST_F(PagedFileTest, WritingPastTheEndExtendsTheCountWithoutAskingTheFileSize) {
  auto file = OpenTableShaped(97 + 3 * 20);
  ASSERT_EQ(file->CountRecords(), 3);
  TBytes record(20, 'r');
  file->WriteRecordAt(4, record.data());
  EXPECT_EQ(file->CountRecords(), 4);
  EXPECT_EQ(ReadFileBytes(FName).size(), 97u + 4 * 20);
  TBytes back(20);
  EXPECT_EQ(file->ReadRecordAt(4, back.data()), 20);
  EXPECT_EQ(back, record);
  EXPECT_EQ(file->ReadRecordAt(5, back.data()), 0);
}

TEST_F(PagedFileTest, SequentialReadsSeeTheFilesOwnWritesAndEnd) {
  auto file = OpenTableShaped(97 + 4000 * 20);
  TBytes record(20), back(20);
  for (int32_t n = 1; n <= 4000; ++n) {
    ASSERT_EQ(file->ReadRecordAt(n, back.data()), 20);
    if (n % 1000 == 0) {
      std::fill(record.begin(), record.end(), static_cast<uint8_t>('a' + n / 1000));
      file->WriteRecordAt(n + 1, record.data());
      ASSERT_EQ(file->ReadRecordAt(n + 1, back.data()), 20);
      EXPECT_EQ(back, record) << n;
      ASSERT_EQ(file->ReadRecordAt(n, back.data()), 20);
    }
  }
  EXPECT_EQ(file->ReadRecordAt(4002, back.data()), 0);
  file->ResizeToRecords(2);
  EXPECT_EQ(file->ReadRecordAt(3, back.data()), 0);
}

// Another writer of a shared table: a plain reader sees each record as it is when it asks; a
// scanning reader may be served from its window, but never for a record it reads again, out of
// order or under a lock, and records added behind the window's end are read from the file whole.
TEST_F(PagedFileTest, SharedReadersSeeOtherWritersChanges) {
  auto writer = OpenTableShaped(97 + 400 * 20, amSharedOpen);
  auto reader = std::make_unique<TPagedFile>();
  reader->SetFileName(FName);
  reader->SetMode(amSharedOpen);
  reader->OpenStorage();
  reader->SetHeaderLength(97);
  reader->SetRecordLength(20);
  TBytes back(20);
  auto write = [&](int32_t n, char fill) {
    writer->WriteRecordAt(n, TBytes(20, static_cast<uint8_t>(fill)).data());
  };
  auto readAs = [&](int32_t n) {
    EXPECT_EQ(reader->ReadRecordAt(n, back.data()), 20) << n;
    return static_cast<char>(back[0]);
  };

  for (int32_t n = 1; n <= 3; ++n) readAs(n);
  write(4, 'a');
  EXPECT_EQ(readAs(4), 'a');  // the next record in order, written after the reads before it

  reader->SetScanReadAhead(true);
  for (int32_t n = 1; n <= 10; ++n) readAs(n);
  write(5, 'b');
  write(11, 'c');
  write(401, 'd');
  EXPECT_EQ(readAs(5), 'b');  // read again
  for (int32_t n = 6; n <= 10; ++n) readAs(n);
  EXPECT_EQ(readAs(11), 'c');  // the window was read again after the out-of-order read
  for (int32_t n = 12; n <= 400; ++n) readAs(n);
  EXPECT_EQ(readAs(401), 'd');
  EXPECT_EQ(reader->ReadRecordAt(402, back.data()), 0);

  // What a reader reads under a lock it may write back: it comes from the file.
  for (int32_t n = 1; n <= 20; ++n) readAs(n);
  write(21, 'e');
  ASSERT_TRUE(reader->TryLockSlot(21));
  EXPECT_EQ(readAs(21), 'e');
  reader->UnlockSlot(21);
}

// Kept pages shaped as an index keeps them: 1024-byte pages numbered in 512-byte units, so a page
// shares its second half with the next page number. Whatever changes the bytes on disk, a read
// afterwards returns the disk's bytes.
TEST_F(PagedFileTest, KeptPagesNeverOutliveTheBytesTheyCopy) {
  TFaultyOs os;
  TOsServicesOverride use(os);
  WriteFileBytes(FName, TBytes(8 * 512, 'x'));
  auto open = [&](TAccessMode mode) {
    auto file = std::make_unique<TPagedFile>();
    file->SetFileName(FName);
    file->SetMode(mode);
    file->SetPagesAfterHeader(false);
    file->SetRecordLength(1024);
    file->SetPageSize(512);
    file->SetKeepPages(true);
    file->OpenStorage();
    return file;
  };
  auto file = open(amExclusiveOpen);
  TBytes back(1024);
  auto read = [&](TPagedFile& from, int32_t page) {
    EXPECT_EQ(from.ReadRecordAt(page, back.data()), 1024) << page;
    return std::string(back.begin(), back.end());
  };
  const std::string old(1024, 'x');
  for (int32_t page = 1; page <= 6; ++page) read(*file, page);

  file->WriteRecordAt(3, TBytes(1024, 'a').data());
  EXPECT_EQ(read(*file, 2), std::string(512, 'x') + std::string(512, 'a')) << "the page before";
  EXPECT_EQ(read(*file, 4), std::string(512, 'a') + std::string(512, 'x')) << "the page after";
  file->WriteBytes(1000, 100, TBytes(100, 'b').data());
  EXPECT_EQ(read(*file, 1), std::string(1000 - 512, 'x') + std::string(100, 'b') + std::string(436, 'x'));

  os.FailWritesFrom(1, true);
  file->WriteRecordAt(6, TBytes(1024, 'c').data());
  EXPECT_TRUE(file->WriteError());
  EXPECT_EQ(read(*file, 6), old) << "a failed write keeps nothing";
  file->ResetWriteError();

  file->ResizeToRecords(5);  // 2560 bytes: page 4 loses its second half
  EXPECT_EQ(file->ReadRecordAt(4, back.data()), 512);

  // Shared again, another opener writes: reads go to the file, and so do those of the next
  // exclusive spell.
  file->CloseStorage();
  file = open(amSharedOpen);
  file->BeginExclusive();
  ASSERT_EQ(file->Mode(), amExclusiveOpen);
  EXPECT_EQ(read(*file, 1).substr(0, 4), "xxxx");
  file->LeaveExclusive();
  auto other = open(amSharedOpen);
  other->WriteRecordAt(1, TBytes(1024, 'd').data());
  EXPECT_EQ(read(*file, 1), std::string(1024, 'd'));
  other->WriteRecordAt(1, TBytes(1024, 'e').data());
  other->CloseStorage();
  file->BeginExclusive();
  ASSERT_EQ(file->Mode(), amExclusiveOpen);
  EXPECT_EQ(read(*file, 1), std::string(1024, 'e'));
}

TEST_F(PagedFileTest, ResizeToNoRecordsLeavesTheHeader) {
  auto file = OpenTableShaped(97 + 5 * 20 + 1);
  file->ResizeToRecords(0);
  EXPECT_EQ(ReadFileBytes(FName).size(), 97u);
  EXPECT_EQ(file->CountRecords(), 0);
}

TEST_F(PagedFileTest, HeaderOfAShortFileIsPaddedWithZeros) {
  WriteFileBytes(FName, {1, 2, 3});
  TPagedFile file;
  file.SetFileName(FName);
  file.SetMode(amExclusiveOpen);
  file.OpenStorage();
  file.SetHeaderLength(8);
  EXPECT_EQ(TBytes(file.Header(), file.Header() + 8), (TBytes{1, 2, 3, 0, 0, 0, 0, 0}));
}

TEST_F(PagedFileTest, HeaderIsWrittenAtOnceInSharedModesAndAtCloseOtherwise) {
  for (TAccessMode mode : {amSharedOpen, amExclusiveOpen}) {
    auto file = OpenTableShaped(120, mode);
    file->Header()[0] = 'H';
    file->MarkHeaderModified();
    EXPECT_EQ(ReadFileBytes(FName)[0], mode == amSharedOpen ? 'H' : 'x');
    file->CloseStorage();
    EXPECT_EQ(ReadFileBytes(FName)[0], 'H');
  }
}

TEST_F(PagedFileTest, MissingFileFailsWithThePlatformsMessageUnlessCreated) {
  TPagedFile file;
  file.SetFileName(FName);
  file.SetMode(amSharedOpen);
  try {
    file.OpenStorage();
    FAIL();
  } catch (const EDbfError&) {
    FAIL() << "must be the platform's general exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Open: file not found: \"" + FName + "\".");
  }
  EXPECT_FALSE(file.Active());
  EXPECT_EQ(file.Mode(), amSharedOpen);
}

TEST_F(PagedFileTest, AutoCreateTurnsOpenModesIntoCreateModes) {
  struct {
    TAccessMode Asked, Got;
  } cases[] = {{amReadOnly, amSharedCreate}, {amSharedOpen, amSharedCreate},
               {amExclusiveOpen, amExclusiveCreate}};
  for (const auto& c : cases) {
    std::string name = FDir.File("auto" + std::to_string(c.Asked) + ".dbf");
    TPagedFile file;
    file.SetFileName(name);
    file.SetMode(c.Asked);
    file.SetAutoCreate(true);
    file.OpenStorage();
    EXPECT_EQ(file.Mode(), c.Got);
    EXPECT_TRUE(ReadFileBytes(name).empty());
    file.CloseStorage();
    EXPECT_EQ(file.Mode(), c.Asked) << "the mode asked for comes back at close";
  }
}

TEST_F(PagedFileTest, SlotLocksUseTheVirtualBytesForTablesAndRealPagesOtherwise) {
  TFaultyOs os;
  TOsServicesOverride use(os);
  auto file = OpenTableShaped(200, amSharedOpen);
  file->LockSlot(0);
  ASSERT_TRUE(file->TryLockSlot(1));
  file->SetVirtualLocks(false);
  ASSERT_TRUE(file->TryLockSlot(2));
  std::vector<std::pair<int64_t, int64_t>> got;
  for (const auto& l : os.Locks())
    if (l.Offset < 0x7000000000000000) got.emplace_back(l.Offset, l.Length);
  EXPECT_EQ(got, (std::vector<std::pair<int64_t, int64_t>>{
                     {0xEFFFFFFE, 1}, {4026531837, 1}, {97 + 20, 20}}));
}

// Only a conflict is a busy slot. A lock the system cannot give raises at once, waiting or not,
// naming the file and the cause; a conflict still answers false.
TEST_F(PagedFileTest, ALockTheSystemCannotGiveRaisesAndIsNeverRetried) {
  TFaultyOs os;
  TOsServicesOverride use(os);
  auto file = OpenTableShaped(200, amSharedOpen);
  auto other = OpenTableShaped(200, amSharedOpen);
  ASSERT_TRUE(other->TryLockSlot(3));
  EXPECT_FALSE(file->TryLockSlot(3));
  const std::string expected =
      Format(STRING_LOCK_FAILED, FName, "The file system cannot lock a region of the file (no locks available).");
  for (bool wait : {false, true}) {
    os.FailLocksFrom(1);
    try {
      if (wait) {
        file->LockSlot(1);
      } else {
        (void)file->TryLockSlot(1);
      }
      ADD_FAILURE() << "a lock was reported held";
    } catch (const EDbfError& e) {
      EXPECT_EQ(e.Message(), expected);
    }
    EXPECT_EQ(os.LockCalls(), 1) << "tried once";
    os.StopFailing();
  }
  file->LockSlot(1);
  other.reset();
}

TEST_F(PagedFileTest, OutsideSharedModesSlotsNeedNoLocks) {
  TFaultyOs os;
  TOsServicesOverride use(os);
  auto file = OpenTableShaped(200, amExclusiveOpen);
  size_t before = os.Locks().size();
  EXPECT_TRUE(file->TryLockSlot(5));
  EXPECT_EQ(os.Locks().size(), before);
  EXPECT_NO_THROW(file->RequireExclusive());
  file.reset();
  EXPECT_THROW(OpenTableShaped(200, amSharedOpen)->RequireExclusive(), EDbfError);
}

TEST_F(PagedFileTest, AWriteThatStoresNothingSetsTheFlagUntilReset) {
  TFaultyOs os;
  TOsServicesOverride use(os);
  auto file = OpenTableShaped(200, amExclusiveOpen);
  TBytes record(20, 'r');
  os.FailWritesFrom(1, true);
  file->WriteRecordAt(1, record.data());
  EXPECT_TRUE(file->WriteError());
  file->WriteRecordAt(2, record.data());
  EXPECT_TRUE(file->WriteError()) << "a later good write does not clear it";
  file->ResetWriteError();
  EXPECT_FALSE(file->WriteError());
}

TEST(PagedFileMemory, MemoryStorageSurvivesCloseAndReopen) {
  TPagedFile file;
  file.SetMode(amMemoryCreate);
  file.OpenStorage();
  file.SetHeaderLength(10);
  file.SetRecordLength(4);
  file.WriteRecordAt(1, "abcd");
  file.WriteRecordAt(2, "efgh");
  EXPECT_EQ(file.CountRecords(), 2);
  file.CloseStorage();
  file.SetMode(amMemoryOpen);
  file.OpenStorage();
  char back[4];
  EXPECT_EQ(file.ReadRecordAt(2, back), 4);
  EXPECT_EQ(std::string(back, 4), "efgh");
  EXPECT_EQ(file.CountRecords(), 2);
}

}  // namespace
