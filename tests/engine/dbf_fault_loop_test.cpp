// Every writing operation of the dataset run with its 1st, 2nd, ... call of one operating-system
// service failing, for each way such a call fails, until the operation no longer reaches the
// fault. After each run the table must open and show either the state before the operation or
// the state after it, every memo readable and right, and success is never reported for a change
// that is not on disk. Prints how many fault points each operation has for each failure.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/dbf.h"
#include "tests/engine/dbf_dataset_util.h"
#include "tests/engine/test_util.h"

namespace {

// ---- Failing one call ----

enum class TFailure { WriteNothing, ShortWrite, RefusedLock, FailedRename, FailedFlush };

struct TFailureKind {
  TFailure Failure;
  const char* Name;
};

const TFailureKind kFailures[] = {
    {TFailure::WriteNothing, "WriteNothing"}, {TFailure::ShortWrite, "ShortWrite"},
    {TFailure::RefusedLock, "RefusedLock"},   {TFailure::FailedRename, "FailedRename"},
    {TFailure::FailedFlush, "FailedFlush"},
};

const TOsError kDiskFull{TOsErrorKind::DiskFull, ENOSPC, "There is not enough space on the disk."};

// Counts the calls of the service a failure kind breaks and fails the nth, only that one; 0
// fails nothing. A call after the failed one succeeds, as an overwrite does on a disk that just
// filled up: what an operation does to take a failed step back is tested too. Sleeps are skipped: a lock retried after a pause behaves the same sooner.
class TFaultPointOs : public TOsServicesWrapper {
 public:
  TFaultPointOs(const TFailureKind& kind, int failAt)
      : TOsServicesWrapper(PosixOsServices()), FKind(kind), FFailAt(failAt) {}

  // Calls are counted (and fail) only while armed: opening the table is not the operation.
  void Arm(bool armed) { FArmed = armed; }
  bool Reached() const { return FFailAt > 0 && FCalls >= FFailAt; }

  TOsIoResult WriteAt(TOsHandle handle, int64_t offset, const void* buffer, int64_t count) override {
    if (FKind.Failure == TFailure::WriteNothing && Fails()) return {0, kDiskFull};
    if (FKind.Failure == TFailure::ShortWrite && Fails()) {
      const int64_t stored = count / 2;
      if (stored > 0) {
        const TOsIoResult part = TOsServicesWrapper::WriteAt(handle, offset, buffer, stored);
        if (part.Error.Failed()) return part;
      }
      return {stored, kDiskFull};
    }
    return TOsServicesWrapper::WriteAt(handle, offset, buffer, count);
  }
  TOsError LockRange(TOsHandle handle, int64_t offset, int64_t length, TOsLockKind kind,
                     bool wait) override {
    // Refused by the system, not held by another process: a conflict would mean another
    // appender owns the slot and fills it, which no other process here does.
    if (FKind.Failure == TFailure::RefusedLock && Fails()) return OsErrorFromErrno(ENOLCK, true);
    return TOsServicesWrapper::LockRange(handle, offset, length, kind, wait);
  }
  TOsError RenameFile(const std::string& oldName, const std::string& newName) override {
    if (FKind.Failure == TFailure::FailedRename && Fails()) return OsErrorFromErrno(EACCES);
    return TOsServicesWrapper::RenameFile(oldName, newName);
  }
  TOsError FlushFile(TOsHandle handle) override {
    if (FKind.Failure == TFailure::FailedFlush && Fails()) return OsErrorFromErrno(EIO);
    return TOsServicesWrapper::FlushFile(handle);
  }
  void Sleep(uint32_t) override {}

 private:
  bool Fails() {
    if (!FArmed) return false;
    ++FCalls;
    return FCalls == FFailAt;
  }

  const TFailureKind& FKind;
  int FFailAt;
  int FCalls = 0;
  bool FArmed = false;
};

// ---- The table and what it shows ----

struct TRow {
  bool Deleted;
  std::string Name, N, Note;
  bool operator==(const TRow&) const = default;
};
using TTableState = std::vector<TRow>;

std::string Describe(const TTableState& state) {
  std::string text;
  for (const TRow& row : state)
    text += (row.Deleted ? "*" : " ") + row.Name + "|" + row.N + "|" +
            std::to_string(row.Note.size()) + "\n";
  return text;
}

// Memos of one, two and four blocks, so that an edit can grow, shrink or keep a memo's blocks.
const TRows kRows = {{"r1", "1", std::string(100, 'a')},
                     {"r2", "2", std::string(700, 'b')},
                     {"r3", "3", std::string(1500, 'c')},
                     {"r4", "4", ""}};

void MakeStartTable(const std::string& fileName, int level) {
  MakeTable(fileName, {{"NAME", ftString, 10}, {"N", ftInteger}, {"NOTE", ftMemo}}, kRows, level);
  DeleteRecords(fileName, {3});
}

// Everything the table shows to a reader that opens it now, deleted records included; the
// memo of each record read through its pointer.
TTableState ReadState(const std::string& fileName) {
  std::unique_ptr<TDbf> dbf = NewDbf(fileName);
  dbf->SetShowDeleted(true);
  dbf->Open();
  TTableState state;
  for (dbf->First(); !dbf->Eof(); dbf->Next())
    state.push_back({dbf->IsDeleted(), dbf->FieldByName("NAME")->AsString(),
                     dbf->FieldByName("N")->AsString(), dbf->FieldByName("NOTE")->AsString()});
  dbf->Close();
  return state;
}

// ---- The operations ----

struct TOperation {
  const char* Name;
  bool Exclusive;
  std::function<void(TDbf&)> Run;
};

void SetFields(TDbf& dbf, const std::string& name, const std::string& n, const std::string& note) {
  dbf.FieldByName("NAME")->SetAsString(name);
  dbf.FieldByName("N")->SetAsString(n);
  dbf.FieldByName("NOTE")->SetAsString(note);
}

const TOperation kOperations[] = {
    {"Append", false,
     [](TDbf& dbf) {
       dbf.Append();
       SetFields(dbf, "new", "9", std::string(900, 'n'));
       dbf.Post();
     }},
    {"EditAndCommit", false,
     [](TDbf& dbf) {
       dbf.SetRecNo(1);
       dbf.Edit();
       SetFields(dbf, "edited", "10", std::string(60, 'e'));
       dbf.Post();
     }},
    {"Delete", false,
     [](TDbf& dbf) {
       dbf.SetRecNo(2);
       dbf.Delete();
     }},
    // The memo alone changes, growing from two blocks to three.
    {"MemoStore", false,
     [](TDbf& dbf) {
       dbf.SetRecNo(2);
       dbf.Edit();
       dbf.FieldByName("NOTE")->SetAsString(std::string(1200, 'm'));
       dbf.Post();
     }},
    {"Pack", true, [](TDbf& dbf) { dbf.PurgeDeleted(); }},
};

// Opens the table as the operation needs it, then runs the operation with the fault armed.
// Answers whether the operation reported success; `reached` whether the fault was reached.
bool RunWithFault(const TOperation& op, const std::string& fileName, TFaultPointOs& os,
                  bool& reached, std::string& error) {
  // The table keeps the services it was opened with: they are installed first.
  TOsServicesOverride use(os);
  std::unique_ptr<TDbf> dbf = NewDbf(fileName);
  dbf->SetExclusive(op.Exclusive);
  dbf->Open();
  bool succeeded = true;
  os.Arm(true);
  try {
    op.Run(*dbf);
  } catch (const Exception& e) {
    succeeded = false;
    error = e.Message();
  }
  os.Arm(false);
  reached = os.Reached();
  // The program goes on after the error: the user cancels and closes the table.
  if (dbf->State() == dsEdit || dbf->State() == dsInsert) dbf->Cancel();
  dbf->Close();
  return succeeded;
}

// Test names and failure messages show names, not bytes.
void PrintTo(const TOperation& op, std::ostream* os) { *os << op.Name; }
void PrintTo(const TFailureKind& kind, std::ostream* os) { *os << kind.Name; }

// The three memo file layouts: dBase III, dBase IV, FoxPro.
const int kLevels[] = {3, 4, 25};

using TFaultLoopParam = std::tuple<TOperation, TFailureKind, int>;

class FaultLoopTest : public ::testing::TestWithParam<TFaultLoopParam> {};

TEST_P(FaultLoopTest, EveryFaultPointLeavesTheOldOrTheNewTable) {
  const auto& [op, kind, level] = GetParam();
  TScratchDir dir;
  const std::string fileName = dir.File("FAULT.DBF");
  MakeStartTable(fileName, level);
  const TTableState before = ReadState(fileName);
  TTableState after;
  {
    TFaultPointOs never(kind, 0);
    bool reached = false;
    std::string error;
    ASSERT_TRUE(RunWithFault(op, fileName, never, reached, error)) << error;
    after = ReadState(fileName);
    ASSERT_FALSE(before == after);
  }

  int faultPoints = 0;
  for (int failAt = 1;; ++failAt) {
    SCOPED_TRACE("fault at call " + std::to_string(failAt));
    ASSERT_LT(failAt, 500) << "the operation never finished";
    MakeStartTable(fileName, level);
    TFaultPointOs os(kind, failAt);
    bool reached = false;
    std::string error;
    bool succeeded = false;
    ASSERT_NO_THROW(succeeded = RunWithFault(op, fileName, os, reached, error));
    if (!reached) {
      EXPECT_TRUE(succeeded) << error;
      break;
    }
    faultPoints = failAt;
    TTableState state;
    ASSERT_NO_THROW(state = ReadState(fileName)) << "the table no longer opens";
    if (succeeded) {
      EXPECT_TRUE(state == after) << "success reported for a change not on disk:\n"
                                  << Describe(state);
    } else {
      EXPECT_FALSE(error.empty());
      EXPECT_TRUE(state == before || state == after)
          << "after \"" << error << "\" the table shows\n" << Describe(state);
    }
  }
  std::printf("fault points: level %-2d %-14s %-13s %d\n", level, op.Name, kind.Name, faultPoints);
  RecordProperty("FaultPoints", faultPoints);
}

INSTANTIATE_TEST_SUITE_P(Operations, FaultLoopTest,
                         ::testing::Combine(::testing::ValuesIn(kOperations),
                                            ::testing::ValuesIn(kFailures),
                                            ::testing::ValuesIn(kLevels)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).Name) + "_" +
                                  std::get<1>(info.param).Name + "_Level" +
                                  std::to_string(std::get<2>(info.param));
                         });

}  // namespace
