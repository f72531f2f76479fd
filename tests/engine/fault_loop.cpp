// The fault loop shared by the table and index operations.
#include "tests/engine/fault_loop.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "engine/dbf_idxcheck.h"
#include "engine/dbf_str.h"
#include "tests/engine/dbf_dataset_util.h"

namespace {

const TOsError kDiskFull{TOsErrorKind::DiskFull, ENOSPC, "There is not enough space on the disk."};

// Opens the table as the operation needs it, then runs the operation with the fault armed.
// Answers whether the operation reported success; `error` its message otherwise.
bool RunWithFault(const TOperation& op, const std::string& fileName, TFaultPointOs& os, std::string& error) {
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
  // The program goes on after the error: the user cancels and closes the table.
  if (dbf->State() == dsEdit || dbf->State() == dsInsert) dbf->Cancel();
  dbf->Close();
  return succeeded;
}

// The index check over every index the table opens with; empty when all are sound.
std::string IndexProblem(const std::string& fileName) {
  std::unique_ptr<TDbf> dbf = NewDbf(fileName);
  dbf->Open();
  const std::string problem = CheckOpenIndexes(*dbf->DbfFile());
  dbf->Close();
  return problem;
}

// Whether an error tells the user to rebuild the indexes.
bool AsksForRebuild(const std::string& error) {
  return error == STRING_WRITE_INDEX_ERROR || error.find("rebuild it") != std::string::npos;
}

}  // namespace

TOsOpenResult TFaultPointOs::OpenFile(const std::string& fileName, TOsAccess access, TOsShare share,
                                     TOsCreation creation) {
  // Too many open files: nothing is opened, and a file to be created is not.
  if (FKind.Failure == TFailure::FailedOpen && Fails()) return {InvalidOsHandle, OsErrorFromErrno(EMFILE)};
  return TOsServicesWrapper::OpenFile(fileName, access, share, creation);
}

TOsError TFaultPointOs::CloseFile(TOsHandle handle) {
  // A close that reports a failure has still let the file go, as Linux's does.
  const TOsError closed = TOsServicesWrapper::CloseFile(handle);
  if (FKind.Failure == TFailure::FailedClose && Fails()) return OsErrorFromErrno(EIO);
  return closed;
}

TOsIoResult TFaultPointOs::ReadAt(TOsHandle handle, int64_t offset, void* buffer, int64_t count) {
  if (FKind.Failure == TFailure::FailedRead && Fails()) return {0, OsErrorFromErrno(EIO)};
  return TOsServicesWrapper::ReadAt(handle, offset, buffer, count);
}

TOsError TFaultPointOs::SetFileSize(TOsHandle handle, int64_t size) {
  if (FKind.Failure == TFailure::FailedResize && Fails()) return kDiskFull;
  return TOsServicesWrapper::SetFileSize(handle, size);
}

TOsError TFaultPointOs::DeleteFile(const std::string& fileName) {
  if (FKind.Failure == TFailure::FailedDelete && Fails()) return OsErrorFromErrno(EACCES);
  return TOsServicesWrapper::DeleteFile(fileName);
}

TOsIoResult TFaultPointOs::WriteAt(TOsHandle handle, int64_t offset, const void* buffer, int64_t count) {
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

TOsError TFaultPointOs::LockRange(TOsHandle handle, int64_t offset, int64_t length, TOsLockKind kind,
                                  bool wait) {
  // Refused by the system, not held by another process: a conflict would mean another
  // appender owns the slot and fills it, which no other process here does.
  if (FKind.Failure == TFailure::RefusedLock && Fails()) return OsErrorFromErrno(ENOLCK, true);
  return TOsServicesWrapper::LockRange(handle, offset, length, kind, wait);
}

TOsError TFaultPointOs::RenameFile(const std::string& oldName, const std::string& newName) {
  if (FKind.Failure == TFailure::FailedRename && Fails()) return OsErrorFromErrno(EACCES);
  return TOsServicesWrapper::RenameFile(oldName, newName);
}

TOsError TFaultPointOs::FlushFile(TOsHandle handle) {
  if (FKind.Failure == TFailure::FailedFlush && Fails()) return OsErrorFromErrno(EIO);
  return TOsServicesWrapper::FlushFile(handle);
}

bool TFaultPointOs::Fails() {
  if (!FArmed) return false;
  ++FCalls;
  return FCalls == FFailAt;
}

std::string Describe(const TTableState& state) {
  std::string text;
  for (const TRow& row : state.Rows)
    text += (row.Deleted ? "*" : " ") + row.Name + "|" + row.N + "|" + std::to_string(row.Note.size()) + "\n";
  text += "tags:";
  for (const std::string& tag : state.Tags) text += " " + tag;
  return text + "\n";
}

TTableState ReadState(const std::string& fileName) {
  std::unique_ptr<TDbf> dbf = NewDbf(fileName);
  dbf->SetShowDeleted(true);
  dbf->Open();
  TTableState state;
  for (dbf->First(); !dbf->Eof(); dbf->Next())
    state.Rows.push_back({dbf->IsDeleted(), dbf->FieldByName("NAME")->AsString(),
                          dbf->FieldByName("N")->AsString(), dbf->FieldByName("NOTE")->AsString()});
  for (int i = 0; i < dbf->IndexDefs().Count(); ++i) state.Tags.push_back(dbf->IndexDefs().Items(i).IndexFile());
  dbf->Close();
  return state;
}

void SetFields(TDbf& dbf, const std::string& name, const std::string& n, const std::string& note) {
  dbf.FieldByName("NAME")->SetAsString(name);
  dbf.FieldByName("N")->SetAsString(n);
  dbf.FieldByName("NOTE")->SetAsString(note);
}

void RunFaultLoop(const TOperation& op, const TFailureKind& kind, const std::string& label,
                  const std::string& fileName, const std::function<void()>& makeStart) {
  makeStart();
  const TTableState before = ReadState(fileName);
  TTableState after;
  {
    TFaultPointOs never(kind, 0);
    std::string error;
    EXPECT_TRUE(RunWithFault(op, fileName, never, error)) << error;
    after = ReadState(fileName);
    EXPECT_EQ(IndexProblem(fileName), "");
    EXPECT_EQ(before == after, !op.Changes) << Describe(after);
    if (::testing::Test::HasFailure()) return;
  }

  int faultPoints = 0;
  for (int failAt = 1;; ++failAt) {
    SCOPED_TRACE("fault at call " + std::to_string(failAt));
    if (failAt == 1000) {
      ADD_FAILURE() << "the operation never finished";
      break;
    }
    makeStart();
    TFaultPointOs os(kind, failAt);
    std::string error;
    bool succeeded = false;
    EXPECT_NO_THROW(succeeded = RunWithFault(op, fileName, os, error));
    if (!os.Reached()) {
      EXPECT_TRUE(succeeded) << error;
      break;
    }
    faultPoints = failAt;
    TTableState state;
    EXPECT_NO_THROW(state = ReadState(fileName)) << "the table no longer opens";
    if (succeeded) {
      EXPECT_TRUE(state == after) << "success reported for a change not on disk:\n" << Describe(state);
    } else {
      EXPECT_FALSE(error.empty());
      EXPECT_TRUE(state == before || state == after) << "after \"" << error << "\" the table shows\n"
                                                     << Describe(state);
    }
    std::string problem;
    EXPECT_NO_THROW(problem = IndexProblem(fileName));
    if (!problem.empty()) {
      EXPECT_TRUE(!succeeded && AsksForRebuild(error))
          << "the index check finds " << problem << "\nafter " << (succeeded ? "success" : "\"" + error + "\"");
    }
    if (::testing::Test::HasFailure()) break;
  }
  std::printf("fault points: %-22s %-13s %d\n", label.c_str(), kind.Name, faultPoints);
  ::testing::Test::RecordProperty("FaultPoints", faultPoints);
}
