// Waits on other processes end: a lock, a locked page or a file another process holds is waited
// for at most the engine's limit, and giving up names what was locked and by whom; a pack waits
// for the locks other dBase programs keep; readers pass over a slot an append has not written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "engine/dbf.h"
#include "engine/dbf_common.h"
#include "engine/dbf_dbffile.h"
#include "engine/dbf_str.h"
#include "tests/engine/dbf_dataset_util.h"
#include "tests/engine/test_util.h"

namespace {

// A limit a test can wait out quickly, and its text in messages.
constexpr int32_t kShortWait = 200;
constexpr char kShortWaitText[] = "0.2";

class LockWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileBytes(FPath, BuildTable(0x03, {{"NAME", 'C', 4}}, {"a", "b", "c"}));
    FPreviousWait = LockWaitMilliseconds();
    SetLockWaitMilliseconds(kShortWait);
  }
  void TearDown() override { SetLockWaitMilliseconds(FPreviousWait); }

  // A child that holds one byte locked until told to stop: through the engine's own
  // open-file-description locks, or as another dBase program does, with a process's fcntl lock.
  int HoldByte(int64_t offset, bool asOtherProgram, TSignal& held, TSignal& release) {
    return StartChild([&, offset, asOtherProgram] {
      const int fd = ::open(FPath.c_str(), O_RDWR);
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      lock.l_start = offset;
      lock.l_len = 1;
      if (::fcntl(fd, asOtherProgram ? F_SETLK : F_OFD_SETLK, &lock) != 0) return 1;
      held.Raise();
      release.Wait();
      return 0;
    });
  }

  TScratchDir FDir;
  std::string FPath = FDir.File("t.dbf");
  int32_t FPreviousWait = 0;
};

struct THeldLock {
  const char* Name;
  int32_t Slot;
  bool AsOtherProgram;
  const char* What;
};

const THeldLock kHeldLocks[] = {
    {"HeaderByAnotherDbaseProgram", 0, true, STRING_LOCKED_HEADER},
    {"HeaderByTheEngine", 0, false, STRING_LOCKED_HEADER},
    {"RecordByTheEngine", 2, false, "record 2"},
};

class HeldLockTest : public LockWaitTest, public ::testing::WithParamInterface<THeldLock> {};

TEST_P(HeldLockTest, AWaitGivesUpAtTheLimitNamingWhatIsLockedAndItsHolder) {
  const THeldLock& held = GetParam();
  TSignal locked, release;
  const int child = HoldByte(kVirtualLockBase - held.Slot, held.AsOtherProgram, locked, release);
  locked.Wait();
  auto file = OpenDbf(FPath);
  const auto start = std::chrono::steady_clock::now();
  try {
    file->LockSlot(held.Slot);
    ADD_FAILURE() << "the lock was granted";
  } catch (const EDbfLockTimeout& e) {
    EXPECT_EQ(e.Message(), Format(STRING_LOCK_TIMEOUT, held.What, FPath, "process " + std::to_string(child),
                                  kShortWaitText));
    EXPECT_EQ(e.Owner(), child);
    EXPECT_EQ(e.FileName(), FPath);
  }
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kShortWait));
  release.Raise();
  EXPECT_EQ(WaitChild(child), 0);
  file->LockSlot(held.Slot);  // free again: granted at once
  file->UnlockSlot(held.Slot);
}

INSTANTIATE_TEST_SUITE_P(Locks, HeldLockTest, ::testing::ValuesIn(kHeldLocks),
                         [](const auto& info) { return std::string(info.param.Name); });

// An open that another process's exclusive open refuses (a pack under way) waits as a lock does:
// it goes ahead once the holder lets go, and gives up at the limit otherwise.
TEST_F(LockWaitTest, AnOpenWaitsForAnExclusiveHolderThenGivesUpNamingIt) {
  TSignal opened, release;
  const int child = StartChild([&] {
    auto file = OpenDbf(FPath, amExclusiveOpen);
    opened.Raise();
    release.Wait();
    return 0;
  });
  opened.Wait();
  try {
    OpenDbf(FPath, amSharedOpen);
    ADD_FAILURE() << "opened beside an exclusive holder";
  } catch (const EDbfLockTimeout& e) {
    EXPECT_EQ(e.Message(), Format(STRING_OPEN_TIMEOUT, FPath, "process " + std::to_string(child), kShortWaitText));
    EXPECT_EQ(e.Owner(), child);
  }

  SetLockWaitMilliseconds(10000);
  const int letGo = StartChild([&] {
    usleep(100 * 1000);
    release.Raise();
    return 0;
  });
  EXPECT_NO_THROW(OpenDbf(FPath, amSharedOpen)) << "the open goes ahead once the holder closed";
  EXPECT_EQ(WaitChild(letGo), 0);
  EXPECT_EQ(WaitChild(child), 0);
}

// Memo and index pages are read under a shared lock, which waits for a writer's lock on them:
// a reader waits no longer than the limit either.
TEST_F(LockWaitTest, AReaderOfALockedPageGivesUpAtTheLimit) {
  WriteFileBytes(FPath, TBytes(4 * 512, 'm'));
  TSignal locked, release;
  const int child = HoldByte(2 * 512 + 7, false, locked, release);
  locked.Wait();
  TPagedFile page;
  page.SetFileName(FPath);
  page.SetMode(amReadOnly);
  page.SetVirtualLocks(false);
  page.SetPagesAfterHeader(false);
  page.SetRecordLength(512);
  page.OpenStorage();
  TBytes bytes(512);
  EXPECT_EQ(page.ReadRecordAt(1, bytes.data()), 512) << "pages nobody locks are read";
  try {
    (void)page.ReadRecordAt(2, bytes.data());
    ADD_FAILURE() << "a locked page was read";
  } catch (const EDbfLockTimeout& e) {
    EXPECT_EQ(e.Message(), Format(STRING_LOCK_TIMEOUT, "bytes 1024 to 1535", FPath, "process " + std::to_string(child),
                                  kShortWaitText));
  }
  release.Raise();
  EXPECT_EQ(WaitChild(child), 0);
  EXPECT_EQ(page.ReadRecordAt(2, bytes.data()), 512);
}

// Another dBase program changes a table under its header lock, without any share mode: a pack
// must not replace the table meanwhile.
TEST_F(LockWaitTest, APackWaitsForTheHeaderLockOfAnotherDbaseProgram) {
  const TBytes before = ReadFileBytes(FPath);
  TSignal locked, release;
  const int child = HoldByte(kVirtualLockBase, true, locked, release);
  locked.Wait();
  {
    auto file = OpenDbf(FPath, amExclusiveOpen);
    EXPECT_THROW(file->PackFile(), EDbfLockTimeout);
  }
  EXPECT_EQ(ReadFileBytes(FPath), before) << "the table was changed under another program's lock";
  release.Raise();
  EXPECT_EQ(WaitChild(child), 0);
  auto file = OpenDbf(FPath, amExclusiveOpen);
  EXPECT_NO_THROW(file->PackFile());
}

// The file can show an appended slot before its record is in it: another appender's later slot
// lengthens the file too. While the appender holds the slot and its deletion flag is not there,
// readers pass over it; a record whose flag byte is odd but that nobody holds is shown.
TEST_F(LockWaitTest, ReadersPassOverASlotAnAppendHasNotWritten) {
  MakeTable(FPath, {{"NAME", ftString, 4}}, {{"a"}, {"b"}});
  TBytes bytes = ReadFileBytes(FPath);
  bytes.pop_back();                          // the end-of-file byte
  bytes.insert(bytes.end(), 5, 0);           // slot 3: not written yet
  bytes.insert(bytes.end(), {' ', 'd', ' ', ' ', ' '});  // slot 4: a later appender's record
  WriteFileBytes(FPath, bytes);
  auto names = [&] {
    std::unique_ptr<TDbf> dbf = NewDbf(FPath);
    dbf->SetReadOnly(true);
    dbf->Open();
    std::string seen;
    for (dbf->First(); !dbf->Eof(); dbf->Next()) seen += "[" + dbf->FieldByName("NAME")->AsString() + "]";
    return seen;
  };
  TSignal locked, release;
  const int child = HoldByte(kVirtualLockBase - 3, false, locked, release);
  locked.Wait();
  EXPECT_EQ(names(), "[a][b][d]");
  release.Raise();
  EXPECT_EQ(WaitChild(child), 0);
  EXPECT_EQ(names(), "[a][b][][d]") << "a slot nobody appends to is a record as it stands";
}

}  // namespace
