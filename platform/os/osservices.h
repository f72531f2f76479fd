// Every operating-system call the system makes: files with access and share modes, byte-range
// locks, sleep, local time, computer name and the program's own file, behind one interface that
// tests can replace.
#pragma once

#include <cstdint>
#include <string>

#include "platform/rtl/dateutils.h"

using TOsHandle = int;
inline constexpr TOsHandle InvalidOsHandle = -1;

enum class TOsAccess { Read, ReadWrite };
// DenyWrite: other opens may read but not write, and the open fails while another has write
// access. Read access with DenyWrite behaves like ReadWrite with DenyWrite towards others.
enum class TOsShare { DenyNone, DenyWrite };
enum class TOsCreation { OpenExisting, CreateAlways /* create, or truncate an existing file */ };
enum class TOsLockKind { Shared, Exclusive };

enum class TOsErrorKind {
  None,
  NotFound,          // the file or a folder of its path does not exist
  SharingViolation,  // another open's share mode refuses this one
  AccessDenied,      // permissions, read-only media, a folder where a file was expected
  LockViolation,     // another open holds a conflicting byte-range lock
  DiskFull,
  Other
};

// Failure of one call; Kind None means success. Text is a sentence for the user.
struct TOsError {
  TOsErrorKind Kind = TOsErrorKind::None;
  int Code = 0;  // errno, 0 when the failure was not the OS's own
  std::string Text;

  bool Failed() const { return Kind != TOsErrorKind::None; }
};

// The one place where errno becomes an error. A byte-range lock call (`lockCall`) reports a
// conflict with another holder as EAGAIN or EACCES, which then both mean LockViolation; every
// other answer of a lock call is a failure of the system, not a conflict.
TOsError OsErrorFromErrno(int code, bool lockCall = false);

struct TOsOpenResult {
  TOsHandle Handle = InvalidOsHandle;
  TOsError Error;
  bool Ok() const { return Handle != InvalidOsHandle; }
};

// Bytes moved (or the file size), and the failure that stopped the transfer early, if any.
struct TOsIoResult {
  int64_t Count = 0;
  TOsError Error;
};

struct TOsLocalTime {
  int Year, Month, Day, Hour, Minute, Second, Milliseconds;
};

// The one interface. All offsets and sizes are bytes; file names are the file system's bytes.
class TOsServices {
public:
  virtual ~TOsServices() = default;

  virtual TOsOpenResult OpenFile(const std::string& fileName, TOsAccess access, TOsShare share,
                                 TOsCreation creation) = 0;
  virtual TOsError CloseFile(TOsHandle handle) = 0;
  // Reads until count bytes or the end of file; Count < count with no error means end of file.
  virtual TOsIoResult ReadAt(TOsHandle handle, int64_t offset, void* buffer, int64_t count) = 0;
  // Writes all count bytes unless an error (disk full ...) stops it; Count says what was stored.
  virtual TOsIoResult WriteAt(TOsHandle handle, int64_t offset, const void* buffer,
                              int64_t count) = 0;
  virtual TOsIoResult FileSize(TOsHandle handle) = 0;
  // Truncates or extends (with zero bytes) to size.
  virtual TOsError SetFileSize(TOsHandle handle, int64_t size) = 0;
  // Writes the file's data through to the disk.
  virtual TOsError FlushFile(TOsHandle handle) = 0;
  // Locks length bytes at offset (any offset, also far past the end). Locks belong to the open,
  // not the process: two opens of one file in one process conflict like two Windows handles.
  // Without wait a conflict returns LockViolation at once; with wait the call blocks until the
  // lock is free. Exclusive works on read-only opens too where the file can be opened writable.
  virtual TOsError LockRange(TOsHandle handle, int64_t offset, int64_t length, TOsLockKind kind,
                             bool wait) = 0;
  virtual TOsError UnlockRange(TOsHandle handle, int64_t offset, int64_t length) = 0;
  // Who holds a lock over the range that refuses a lock of `kind` through this open: the
  // holder's process id, 0 when nothing refuses it, -1 when something does but the system does
  // not say whose. Takes and waits for nothing, and needs no write access. A lock of an open,
  // as ours are, names no process: `search` then looks for it among every process's opens,
  // which is slow (for the message of a wait given up, not for each attempt).
  virtual int LockOwner(TOsHandle handle, int64_t offset, int64_t length, TOsLockKind kind,
                        bool search) = 0;
  // Likewise (searching), who holds the file open in a share mode that refuses an open of it
  // with `share`; asked through an open that takes no share itself (read access, DenyNone).
  virtual int ShareOwner(TOsHandle handle, TOsShare share) = 0;

  virtual bool FileExists(const std::string& fileName) = 0;
  virtual TOsError DeleteFile(const std::string& fileName) = 0;
  // Replaces an existing target atomically.
  virtual TOsError RenameFile(const std::string& oldName, const std::string& newName) = 0;

  virtual void Sleep(uint32_t milliseconds) = 0;
  virtual TOsLocalTime LocalTime() = 0;
  // The host name up to its first dot, upper case, at most MaxComputerNameLength characters
  // (the NetBIOS name a Windows machine reports).
  virtual std::string ComputerName() = 0;
  // The full name of the running program's file (what Windows reports for the module); empty
  // when the system cannot tell.
  virtual std::string ProgramFileName() = 0;
};

inline constexpr int MaxComputerNameLength = 15;

// Forwards every call to another implementation; a test derives from it and overrides the one
// call it wants to break.
class TOsServicesWrapper : public TOsServices {
public:
  explicit TOsServicesWrapper(TOsServices& inner) : FInner(inner) {}

  TOsOpenResult OpenFile(const std::string& fileName, TOsAccess access, TOsShare share,
                         TOsCreation creation) override {
    return FInner.OpenFile(fileName, access, share, creation);
  }
  TOsError CloseFile(TOsHandle handle) override { return FInner.CloseFile(handle); }
  TOsIoResult ReadAt(TOsHandle handle, int64_t offset, void* buffer, int64_t count) override {
    return FInner.ReadAt(handle, offset, buffer, count);
  }
  TOsIoResult WriteAt(TOsHandle handle, int64_t offset, const void* buffer,
                      int64_t count) override {
    return FInner.WriteAt(handle, offset, buffer, count);
  }
  TOsIoResult FileSize(TOsHandle handle) override { return FInner.FileSize(handle); }
  TOsError SetFileSize(TOsHandle handle, int64_t size) override {
    return FInner.SetFileSize(handle, size);
  }
  TOsError FlushFile(TOsHandle handle) override { return FInner.FlushFile(handle); }
  TOsError LockRange(TOsHandle handle, int64_t offset, int64_t length, TOsLockKind kind,
                     bool wait) override {
    return FInner.LockRange(handle, offset, length, kind, wait);
  }
  TOsError UnlockRange(TOsHandle handle, int64_t offset, int64_t length) override {
    return FInner.UnlockRange(handle, offset, length);
  }
  int LockOwner(TOsHandle handle, int64_t offset, int64_t length, TOsLockKind kind,
                bool search) override {
    return FInner.LockOwner(handle, offset, length, kind, search);
  }
  int ShareOwner(TOsHandle handle, TOsShare share) override { return FInner.ShareOwner(handle, share); }
  bool FileExists(const std::string& fileName) override { return FInner.FileExists(fileName); }
  TOsError DeleteFile(const std::string& fileName) override {
    return FInner.DeleteFile(fileName);
  }
  TOsError RenameFile(const std::string& oldName, const std::string& newName) override {
    return FInner.RenameFile(oldName, newName);
  }
  void Sleep(uint32_t milliseconds) override { FInner.Sleep(milliseconds); }
  TOsLocalTime LocalTime() override { return FInner.LocalTime(); }
  std::string ComputerName() override { return FInner.ComputerName(); }
  std::string ProgramFileName() override { return FInner.ProgramFileName(); }

private:
  TOsServices& FInner;
};

// The POSIX implementation (see osservices.cpp for the share-mode lock protocol).
TOsServices& PosixOsServices();

// The process-wide services every caller uses; the POSIX ones unless a test swapped them.
TOsServices& OsServices();
// Installs services (not owned; nullptr restores the POSIX ones); returns the previous ones.
TOsServices* SetOsServices(TOsServices* services);

// Installs services for the lifetime of a scope (tests).
class TOsServicesOverride {
public:
  explicit TOsServicesOverride(TOsServices& services) : FPrevious(SetOsServices(&services)) {}
  ~TOsServicesOverride() { SetOsServices(FPrevious); }
  TOsServicesOverride(const TOsServicesOverride&) = delete;
  TOsServicesOverride& operator=(const TOsServicesOverride&) = delete;

private:
  TOsServices* FPrevious;
};

// The local date and time as a date-time number, from OsServices().LocalTime().
TDateTime Now();
