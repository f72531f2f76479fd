// Helpers shared by the engine's tests: a scratch folder per test, table files built byte by
// byte, file bytes in and out, Debian's independent dBase tools, and child processes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/dbf_dbffile.h"

using TBytes = std::vector<uint8_t>;

// A fresh empty folder under the system's temporary folder, removed with the object.
class TScratchDir {
 public:
  TScratchDir();
  ~TScratchDir();
  TScratchDir(const TScratchDir&) = delete;
  TScratchDir& operator=(const TScratchDir&) = delete;
  const std::string& Path() const { return FPath; }
  std::string File(const std::string& name) const { return FPath + "/" + name; }

 private:
  std::string FPath;
};

// The whole file; a file that cannot be read throws, so a test never reads past missing bytes.
TBytes ReadFileBytes(const std::string& fileName);
void WriteFileBytes(const std::string& fileName, const TBytes& bytes);

// One field of a hand-built table: name, type letter, length, decimals, level-25 flags.
struct TFieldDesc {
  std::string Name;
  char Type;
  int Length;
  int Decimals = 0;
  uint8_t Flags = 0;
};

// The bytes of a table: header (version byte, language id, count = records.size()), the
// descriptors of `level` (3, 4 and 25: 32 bytes, 7: 48 bytes), 0x0D, the records (each
// RecordLength bytes, given without the deletion flag, blank-padded), then 0x1A.
TBytes BuildTable(uint8_t version, const std::vector<TFieldDesc>& fields,
                  const std::vector<std::string>& records = {}, uint8_t languageId = 0,
                  int level = 4);

// Opens a table file in a mode; the object is returned open.
std::unique_ptr<TDbfFile> OpenDbf(const std::string& fileName, TAccessMode mode = amSharedOpen);

// Runs Debian's python (not whatever python3 comes first on PATH) on a script; returns its
// standard output, and fails the test on a non-zero exit.
std::string RunPython(const std::string& script);
// Runs a shell command; returns its standard output, fails the test on a non-zero exit.
std::string RunCommand(const std::string& command);

// Forks a child process that runs `body` and exits with its result (0 = success); returns
// the child's pid.
int StartChild(const std::function<int()>& body);
// Waits for a child; returns its exit code (-1 when it did not exit normally).
int WaitChild(int pid);

// A one-way signal between processes over a pipe: the child waits for the parent or the
// reverse.
class TSignal {
 public:
  TSignal();
  ~TSignal();
  void Raise();
  void Wait();

 private:
  int FFds[2];
};

// OS services that record lock calls, make chosen writes store nothing and chosen locks fail as
// on a file system without a lock service (ENOLCK).
class TFaultyOs : public TOsServicesWrapper {
 public:
  TFaultyOs() : TOsServicesWrapper(PosixOsServices()) {}

  // From the `n`th write on (1-based, counted from now), every write stores nothing
  // (`once`: only the nth).
  void FailWritesFrom(int n, bool once = false) {
    FWrites = 0;
    FFailAt = n;
    FOnce = once;
  }
  // From the `n`th lock call on (1-based, counted from now), every lock answers ENOLCK (`once`:
  // only the nth); never more than kMaxLockFailures of them, so that code which retries them
  // ends and shows.
  void FailLocksFrom(int n, bool once = false) {
    FLockCalls = 0;
    FLockFailAt = n;
    FLockOnce = once;
    FLockFailures = 0;
  }
  void StopFailing() {
    FFailAt = 0;
    FLockFailAt = 0;
  }
  int LockCalls() const { return FLockCalls; }
  static constexpr int kMaxLockFailures = 1000;
  int Writes() const { return FWrites; }
  struct TLockCall {
    int64_t Offset, Length;
    TOsLockKind Kind;
  };
  const std::vector<TLockCall>& Locks() const { return FLocks; }

  TOsIoResult WriteAt(TOsHandle handle, int64_t offset, const void* buffer, int64_t count) override;
  TOsError LockRange(TOsHandle handle, int64_t offset, int64_t length, TOsLockKind kind,
                     bool wait) override;

 private:
  int FWrites = 0;
  int FFailAt = 0;
  bool FOnce = false;
  int FLockCalls = 0;
  int FLockFailAt = 0;
  bool FLockOnce = false;
  int FLockFailures = 0;
  std::vector<TLockCall> FLocks;
};
