// Sharing between real processes: byte-range locks that wait or fail at once, exclusive access
// refused while another process writes, concurrent appends and record locks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>

#include "engine/dbf_common.h"
#include "engine/dbf_dbffile.h"
#include "engine/dbf_str.h"
#include "tests/engine/test_util.h"

namespace {

// Gives each test a fresh scratch directory holding a table with a one-character WHO field, a
// six-digit SEQ field and one record; the parent and its child processes all open it by the same
// path.
class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteFileBytes(FPath, BuildTable(0x03, {{"WHO", 'C', 1}, {"SEQ", 'N', 6}}, {"x"})); }

  TScratchDir FDir;
  // Built after FDir, which is declared first, so the scratch directory already exists when the
  // path is made.
  std::string FPath = FDir.File("p.dbf");
};

TEST_F(ProcessTest, ALockHeldElsewhereFailsANoWaitLockAndHoldsUpAWaitingOne) {
  TSignal locked, release;
  // The child returns 1 if it cannot take the lock itself, so a nonzero WaitChild result points at
  // the setup and not at the parent's checks.
  int child = StartChild([&] {
    auto file = OpenDbf(FPath);
    if (!file->TryLockSlot(1)) return 1;
    locked.Raise();
    release.Wait();
    // Keeps the lock 200 ms past release, so the parent's blocking LockSlot below is already
    // waiting when the slot is freed.
    usleep(200 * 1000);
    file->UnlockSlot(1);
    return 0;
  });
  locked.Wait();
  auto file = OpenDbf(FPath);
  EXPECT_FALSE(file->TryLockSlot(1));
  EXPECT_TRUE(file->TryLockSlot(2)) << "other records stay free";
  release.Raise();
  auto start = std::chrono::steady_clock::now();
  file->LockSlot(1);
  // The bound is half the child's 200 ms hold: enough slack for scheduling while still showing
  // that LockSlot waited instead of failing.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  EXPECT_EQ(WaitChild(child), 0);
}

TEST_F(ProcessTest, BeginExclusiveWhileAnotherProcessWritesStaysSharedAndRaisesNothing) {
  TSignal opened, done;
  int child = StartChild([&] {
    // The child only keeps a shared open alive until done is raised; that open alone must keep the
    // parent from becoming exclusive.
    auto file = OpenDbf(FPath, amSharedOpen);
    opened.Raise();
    done.Wait();
    return 0;
  });
  opened.Wait();
  auto file = OpenDbf(FPath, amSharedOpen);
  EXPECT_NO_THROW(file->BeginExclusive());
  EXPECT_EQ(file->Mode(), amSharedOpen);
  EXPECT_TRUE(file->Active());
  EXPECT_THROW(file->RequireExclusive(), EDbfError);
  done.Raise();
  EXPECT_EQ(WaitChild(child), 0);
  // Only after WaitChild has reaped the child is the parent alone, so this BeginExclusive switches
  // the mode.
  file->BeginExclusive();
  EXPECT_EQ(file->Mode(), amExclusiveOpen) << "once alone, exclusive access is granted";
  file->LeaveExclusive();
  EXPECT_EQ(file->Mode(), amSharedOpen);
}

TEST_F(ProcessTest, ConcurrentAppendsGetConsecutiveNumbersAndLoseNothing) {
  constexpr int kRounds = 150;
  TSignal go;
  auto appender = [&](char who) {
    // who is copied into the inner lambda because the outer lambda's parameter is gone by the time
    // StartChild runs it.
    return [&, who] {
      go.Wait();
      auto file = OpenDbf(FPath);
      TBytes record(static_cast<size_t>(file->RecordSize()));
      for (int i = 1; i <= kRounds; ++i) {
        file->BlankRecord(record.data());
        // Byte 1 takes the WHO letter, and field 1 (SEQ) takes this process's running number i,
        // from 1 to kRounds.
        record[1] = static_cast<uint8_t>(who);
        int32_t seq = i;
        file->EncodeField(1, ftInteger, &seq, record.data(), false);
        file->AppendRecord(record.data());
      }
      return 0;
    };
  };
  int a = StartChild(appender('A'));
  int b = StartChild(appender('B'));
  // One Raise for each of the two children waiting on go, so both start appending together.
  go.Raise();
  go.Raise();
  EXPECT_EQ(WaitChild(a), 0);
  EXPECT_EQ(WaitChild(b), 0);

  auto file = OpenDbf(FPath, amExclusiveOpen);
  ASSERT_EQ(file->CountRecords(), 1 + 2 * kRounds);
  EXPECT_EQ(file->HeaderRecordCount(), 1 + 2 * kRounds);
  std::map<char, int> last;
  TBytes record(static_cast<size_t>(file->RecordSize()));
  // Starts at 2 to skip the record SetUp wrote. The map's operator[] starts each letter at 0, so
  // each process's first record must carry 1 and every later one the next number; a lost, doubled
  // or reordered append breaks the chain.
  for (int n = 2; n <= file->CountRecords(); ++n) {
    ASSERT_EQ(file->ReadRecordAt(n, record.data()), file->RecordSize());
    int32_t seq = 0;
    ASSERT_TRUE(file->DecodeField(1, ftInteger, record.data(), &seq, false)) << n;
    char who = static_cast<char>(record[1]);
    EXPECT_EQ(seq, last[who] + 1) << "record " << n << " of " << who;
    last[who] = seq;
  }
  EXPECT_EQ(last['A'], kRounds);
  EXPECT_EQ(last['B'], kRounds);
}

TEST_F(ProcessTest, EditingARecordAnotherProcessLockedFailsAtOnce) {
  TSignal locked, done;
  int child = StartChild([&] {
    auto file = OpenDbf(FPath);
    TBytes buffer(static_cast<size_t>(file->RecordSize()));
    file->LockForEdit(1, buffer.data());
    locked.Raise();
    done.Wait();
    return 0;
  });
  locked.Wait();
  auto file = OpenDbf(FPath);
  TBytes buffer(static_cast<size_t>(file->RecordSize()));
  auto start = std::chrono::steady_clock::now();
  try {
    file->LockForEdit(1, buffer.data());
    ADD_FAILURE() << "locked record was handed out";
  } catch (const EDbfError& e) {
    EXPECT_EQ(e.Message(), STRING_RECORD_LOCKED);
  }
  // Half a second bounds the attempt: LockForEdit must report the lock held elsewhere at once
  // instead of waiting for it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  done.Raise();
  EXPECT_EQ(WaitChild(child), 0);
  // The child kept its lock until it exited, so success here shows the record is free once that
  // process is gone.
  EXPECT_NO_THROW(file->LockForEdit(1, buffer.data())) << "free once the other process ended";
}

}  // namespace
