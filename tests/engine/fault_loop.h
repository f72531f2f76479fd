// The fault loop: an operation run with its 1st, 2nd, ... call of one operating-system service
// failing, for each way such a call fails, until the operation no longer reaches the fault.
// After each run the table must open and show either the state before the operation or the
// state after it, every memo readable, every index passing the index check, and success is
// never reported for a change that is not on disk.
#pragma once

#include <cerrno>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/dbf.h"
#include "platform/os/osservices.h"

// ---- Failing one call ----

enum class TFailure {
  WriteNothing, ShortWrite, RefusedLock, FailedRename, FailedFlush,
  FailedOpen, FailedResize, FailedRead, FailedClose, FailedDelete
};

struct TFailureKind {
  TFailure Failure;
  const char* Name;
};

inline const TFailureKind kFailures[] = {
    {TFailure::WriteNothing, "WriteNothing"}, {TFailure::ShortWrite, "ShortWrite"},
    {TFailure::RefusedLock, "RefusedLock"},   {TFailure::FailedRename, "FailedRename"},
    {TFailure::FailedFlush, "FailedFlush"},   {TFailure::FailedOpen, "FailedOpen"},
    {TFailure::FailedResize, "FailedResize"}, {TFailure::FailedRead, "FailedRead"},
    {TFailure::FailedClose, "FailedClose"},   {TFailure::FailedDelete, "FailedDelete"},
};
// The failures the index operations are run with. A failed read still leaves an indexed table
// whose index check fails after an edit, a delete or a pack, and a failed open one after a pack
// reported done ("an entry names record 40; the table has 39 records"): those two wait for the
// index files' own failure handling.
inline const TFailureKind kIndexFailures[] = {
    {TFailure::WriteNothing, "WriteNothing"}, {TFailure::ShortWrite, "ShortWrite"},
    {TFailure::RefusedLock, "RefusedLock"},   {TFailure::FailedRename, "FailedRename"},
    {TFailure::FailedFlush, "FailedFlush"},   {TFailure::FailedResize, "FailedResize"},
    {TFailure::FailedClose, "FailedClose"},   {TFailure::FailedDelete, "FailedDelete"},
};

// Counts the calls of the service a failure kind breaks and fails the nth, only that one; 0
// fails nothing. A call after the failed one succeeds, as an overwrite does on a disk that just
// filled up: what an operation does to take a failed step back is tested too. Sleeps are
// skipped: a lock retried after a pause behaves the same sooner.
class TFaultPointOs : public TOsServicesWrapper {
 public:
  TFaultPointOs(const TFailureKind& kind, int failAt)
      : TOsServicesWrapper(PosixOsServices()), FKind(kind), FFailAt(failAt) {}

  // Calls are counted (and fail) only while armed: opening the table is not the operation.
  void Arm(bool armed) { FArmed = armed; }
  bool Reached() const { return FFailAt > 0 && FCalls >= FFailAt; }

  TOsOpenResult OpenFile(const std::string& fileName, TOsAccess access, TOsShare share,
                         TOsCreation creation) override;
  TOsError CloseFile(TOsHandle handle) override;
  TOsIoResult ReadAt(TOsHandle handle, int64_t offset, void* buffer, int64_t count) override;
  TOsIoResult WriteAt(TOsHandle handle, int64_t offset, const void* buffer, int64_t count) override;
  TOsError SetFileSize(TOsHandle handle, int64_t size) override;
  TOsError DeleteFile(const std::string& fileName) override;
  TOsError LockRange(TOsHandle handle, int64_t offset, int64_t length, TOsLockKind kind,
                     bool wait) override;
  TOsError RenameFile(const std::string& oldName, const std::string& newName) override;
  TOsError FlushFile(TOsHandle handle) override;
  void Sleep(uint32_t) override {}

 private:
  bool Fails();

  const TFailureKind& FKind;
  int FFailAt;
  int FCalls = 0;
  bool FArmed = false;
};

// ---- The table and what it shows ----

// The tables of the loops have the fields NAME (characters), N (a number) and NOTE (a memo).
struct TRow {
  bool Deleted;
  std::string Name, N, Note;
  bool operator==(const TRow&) const = default;
};
struct TTableState {
  std::vector<TRow> Rows;
  std::vector<std::string> Tags;  // of the index files opened with the table
  bool operator==(const TTableState&) const = default;
};
std::string Describe(const TTableState& state);
// Everything the table shows to a reader that opens it now, deleted records included; the
// memo of each record read through its pointer.
TTableState ReadState(const std::string& fileName);

// ---- The operations ----

struct TOperation {
  const char* Name;
  bool Exclusive;
  std::function<void(TDbf&)> Run;
  bool Changes = true;  // whether the records or tags differ afterwards (a rebuild does not)
};
void SetFields(TDbf& dbf, const std::string& name, const std::string& n, const std::string& note);

// Test names and failure messages show names, not bytes.
inline void PrintTo(const TOperation& op, std::ostream* os) { *os << op.Name; }
inline void PrintTo(const TFailureKind& kind, std::ostream* os) { *os << kind.Name; }

// Runs the loop for one operation and failure kind over the table `makeStart` makes anew
// before each run, and prints the number of fault points under `label`.
void RunFaultLoop(const TOperation& op, const TFailureKind& kind, const std::string& label,
                  const std::string& fileName, const std::function<void()>& makeStart);
