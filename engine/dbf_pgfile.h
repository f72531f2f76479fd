// TPagedFile: the base of every engine file (table, memo, index). A file is an optional
// header region followed by equally sized pages; this unit owns the header buffer, page
// offsets, the page count derived from the file size, byte-range locks and temporary
// exclusive access. Storage is a disk file (through TOsServices) or a memory stream.
//
// One object is used from one thread. Several processes may share a file in the shared access
// modes; they coordinate only through the byte-range locks below.
//
// Lock protocol (other programs sharing the files rely on these offsets; moving them breaks
// compatibility):
//   - table files ("virtual locks"): one byte at kVirtualLockBase - n stands for page n; the
//     header is n = 0 (byte 0xEFFFFFFE), record 1 is 0xEFFFFFFD. Far beyond any data, so such
//     locks never block reading.
//   - memo and index files: the real bytes of page n. A reader of such a file in a shared mode
//     waits while another process locks the bytes it reads: it takes a shared lock over them
//     (waiting), reads and releases it, except over bytes this same object already locks.
//   - LockSlot(n) waits, retrying every 10 ms for at most LockWaitMilliseconds(), then raises
//     EDbfLockTimeout naming what is locked and, where the system tells, the holder's process;
//     TryLockSlot(n) tries once. A reader waiting for a page lock, and an open that another
//     process's exclusive open refuses, wait as long and give up the same way: no wait of the
//     engine is endless, and every one that gives up says for whom it waited.
//   - Only a conflict with another holder is waited out or answered false. A lock the system
//     cannot give at all (ENOLCK: a network file system without its lock service) raises
//     EDbfError naming the file and the cause, so that no caller takes it for a busy record
//     and moves on, and no header is changed without its lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/osservices.h"
#include "platform/rtl/classes.h"

// Access mode of an engine file; the numbers are stored by callers, keep them.
enum TAccessMode : uint8_t {
  amNone = 0,             // disk, read; others may read and write
  amMemoryCreate = 1,     // memory stream, created empty
  amMemoryOpen = 2,       // memory stream, used as it is
  amExclusiveCreate = 3,  // disk, read/write, others may only read; truncates
  amExclusiveOpen = 4,    // disk, read/write, others may only read
  amSharedCreate = 5,     // disk, read/write, shared; truncates
  amSharedOpen = 6,       // disk, read/write, shared
  amReadOnly = 7          // disk, read only, shared
};

bool IsCreateMode(TAccessMode mode);
bool IsSharedMode(TAccessMode mode);
bool IsMemoryMode(TAccessMode mode);

inline constexpr int64_t kVirtualLockBase = 0xEFFFFFFE;

// How long a lock, a locked page or a file held open by another process is waited for: a
// process-wide engine setting, 5 seconds unless set; 0 tries once.
int32_t LockWaitMilliseconds();
void SetLockWaitMilliseconds(int32_t milliseconds);

class TPagedFile {
 public:
  TPagedFile();
  virtual ~TPagedFile();
  TPagedFile(const TPagedFile&) = delete;
  TPagedFile& operator=(const TPagedFile&) = delete;

  // ---- Naming and storage (changes are ignored while the file is open) ----
  const std::string& FileName() const { return FFileName; }
  void SetFileName(const std::string& fileName);
  // The memory stream of memory storage; shared so that it can outlive this object (a table
  // kept in memory survives a close and reopen).
  const std::shared_ptr<TStream>& Stream() const { return FStream; }
  void SetStream(std::shared_ptr<TStream> stream);
  // Deletes the named disk file; only while closed. Returns whether it is gone.
  bool DeleteFile();

  // ---- Open and close ----
  TAccessMode Mode() const { return FMode; }
  void SetMode(TAccessMode mode) { FMode = mode; }
  bool AutoCreate() const { return FAutoCreate; }
  void SetAutoCreate(bool autoCreate) { FAutoCreate = autoCreate; }
  // A missing file in a non-create mode raises Exception "Open: file not found: ..."; an OS
  // refusal raises EFOpenError. Does nothing while open.
  virtual void OpenStorage();
  // The next OpenStorage takes this handle (owned from now on), opened by the caller with the
  // access and share of the mode, instead of opening the file by name: a file that replaces
  // another under its name is then never open to others between its caller's two opens.
  void AdoptHandleAtOpen(TOsHandle handle) { FAdoptedHandle = handle; }
  virtual void CloseStorage();
  bool Active() const { return FActive; }
  // Whether the current mode needs locks (set at each open).
  bool Shared() const { return FShared; }
  bool VirtualLocks() const { return FVirtualLocks; }
  void SetVirtualLocks(bool virtualLocks) { FVirtualLocks = virtualLocks; }

  // ---- Layout ----
  int32_t HeaderOffset() const { return FHeaderOffset; }
  int32_t HeaderSize() const { return FHeaderSize; }
  int32_t RecordSize() const { return FRecordSize; }
  int32_t PageSize() const { return FPageSize; }
  bool PagesAfterHeader() const { return FPagesAfterHeader; }
  virtual void SetHeaderStart(int32_t offset);
  virtual void SetRecordLength(int32_t bytes);  // sets the page size too
  virtual void SetHeaderLength(int32_t bytes);  // reallocates and reloads the header
  virtual void SetPagesAfterHeader(bool flag);
  void SetPageSize(int32_t bytes);
  // Byte offset of page n (n = 0 is the header start when pages follow the header).
  int64_t RecordOffset(int32_t n) const;

  // ---- Header buffer ----
  // HeaderSize() bytes; valid until the header size changes.
  uint8_t* Header() { return FHeader.data(); }
  const uint8_t* Header() const { return FHeader.data(); }
  bool HeaderModified() const { return FHeaderModified; }
  void LoadHeader();  // saves a pending change first; pads a short read with zeros
  void SaveHeader();  // writes the buffer when marked modified
  // Marks the header modified; in shared modes it is saved at once.
  virtual void MarkHeaderModified();
  virtual void FlushPending() {}
  // Forces what this object wrote through to the disk (disk storage; memory needs nothing);
  // false when the system could not.
  [[nodiscard]] bool FlushToDisk();

  // ---- Pages and bytes (reads wait out others' locks; writes only flag failures) ----
  // Returns the bytes read: RecordSize() for a whole page, 0 at or past the end.
  virtual int32_t ReadRecordAt(int32_t n, void* buffer);
  virtual void WriteRecordAt(int32_t n, const void* buffer);
  int64_t ReadBytes(int64_t offset, int64_t count, void* buffer);
  void WriteBytes(int64_t offset, int64_t count, const void* buffer);
  // Whole pages in the file; a partial last page or a trailing end-of-file byte does not count.
  int32_t CountRecords();
  void ResizeToRecords(int32_t n);
  bool RecordExists(int32_t n);
  int64_t FileSize() const { return FFileSize; }

  // ---- Read-ahead ----
  // In the exclusive modes forward sequential reads are served from a window filled by one
  // large read, since no one else writes. A reader that walks a shared table from end to end
  // may ask for the same: each record then comes as it stood when its window was read, as if
  // the reader had read the whole window in one call; any read out of order, and any read while
  // this object holds a lock, goes to the file. Off by default, so that a shared reader sees a
  // record as it is when it asks. Only
  // table files (virtual locks) read ahead in the shared modes: a memo or index page must be
  // read under its lock.
  bool ScanReadAhead() const { return FScanReadAhead; }
  void SetScanReadAhead(bool on);

  // ---- Kept pages ----
  // A file read at random places again and again (an index: every key's descent reads the same
  // upper pages) may keep its pages: in the exclusive modes, where no other process writes, the
  // pages this object last read or wrote whole are then served from memory. A write drops every
  // kept page it touches and keeps a page written whole as written. Off by default.
  void SetKeepPages(bool on);

  // ---- Locks (outside shared modes slots are granted without locking anything) ----
  // False only when another holder has the range and `wait` is off; with `wait` a conflict is
  // waited out, for at most LockWaitMilliseconds() (then EDbfLockTimeout). Any other failure
  // raises EDbfError (STRING_LOCK_FAILED).
  [[nodiscard]] virtual bool LockRange(int64_t offset, int64_t length, bool wait);
  virtual bool UnlockRange(int64_t offset, int64_t length);
  // One attempt at slot n: false when another holds it.
  [[nodiscard]] bool TryLockSlot(int32_t n);
  // Slot n, waited for while another holds it: returns only with the lock held.
  void LockSlot(int32_t n);
  void UnlockSlot(int32_t n);
  // Whether another open holds slot n locked; asked without locking, so read-only opens ask too.
  bool SlotLockedElsewhere(int32_t n);

  // ---- Exclusive access ----
  // Raises EDbfError "Exclusive access is required ..." in a shared mode.
  void RequireExclusive() const;
  // Reopens a shared file denying others write access; when another process has it open the
  // file stays shared and nothing is raised (callers tell success by Mode()).
  virtual void BeginExclusive();
  virtual void LeaveExclusive();
  bool InExclusive() const { return FTempMode != amNone; }
  // A companion file opened exclusively while its owner holds a temporary exclusive access
  // (the owner reopened it meanwhile, as a pack does) gives that access back with the owner:
  // its LeaveExclusive then returns it to the owner's shared mode.
  void FollowExclusive(const TPagedFile& owner);

  // ---- Write errors ----
  bool WriteError() const { return FWriteError; }
  void ResetWriteError() { FWriteError = false; }

 protected:
  // Marks the derived page count stale (layout or size changed).
  void InvalidateCount() { FSizeChanged = true; }

 private:
  TOsServices& Os() const { return *FOs; }
  int64_t RawRead(int64_t offset, int64_t count, void* buffer);
  int64_t RawWrite(int64_t offset, int64_t count, const void* buffer);
  int64_t StorageSize();
  bool HoldsLockOver(int64_t offset, int64_t length) const;
  // Serves a read from the read-ahead window, filling it for a sequential reader; false when
  // the read must go to the storage directly.
  bool ReadAhead(int64_t offset, int64_t count, void* buffer, int64_t& got);
  bool OthersCannotWrite() const;
  void KeepPage(int32_t n, const void* bytes);
  void DropKeptPages(int64_t offset, int64_t count);
  // Slot n's lock region.
  std::pair<int64_t, int64_t> SlotRange(int32_t n) const;
  // Opens the disk file, waiting out another process's exclusive open unless `tryOnce`.
  TOsHandle OpenDiskFile(bool tryOnce);
  // Waits for a shared lock over bytes before reading them (see the lock protocol above).
  // Answers whether it took the lock (false where the system gives none).
  bool AwaitPageLock(int64_t offset, int64_t count);
  [[noreturn]] void RaiseLockTimeout(int64_t offset, int64_t length, TOsLockKind kind);

  std::string FFileName;
  std::shared_ptr<TStream> FStream;  // memory storage only
  TOsServices* FOs = nullptr;        // captured at open
  TOsHandle FHandle = InvalidOsHandle;
  TOsHandle FAdoptedHandle = InvalidOsHandle;
  int32_t FHeaderOffset = 0;
  int32_t FHeaderSize = 0;
  int32_t FRecordSize = 0;
  int32_t FPageSize = 0;
  int32_t FRecordCount = 0;
  int32_t FPagesPerRecord = 1;
  int64_t FFileSize = 0;
  int32_t FPresenceCount = 0;
  std::vector<uint8_t> FHeader;
  bool FActive = false;
  bool FSizeChanged = true;
  bool FHeaderModified = false;
  bool FPagesAfterHeader = true;
  TAccessMode FMode = amReadOnly;
  TAccessMode FTempMode = amNone;
  TAccessMode FUserMode = amReadOnly;
  bool FAutoCreate = false;
  bool FTryOpenOnce = false;  // BeginExclusive's open: refused at once, as it promises
  bool FShared = false;
  bool FVirtualLocks = true;
  bool FWriteError = false;
  // Read-ahead window: where no other process can write (exclusive disk modes) or where the
  // reader asked for it (SetScanReadAhead); any write of this object drops it.
  bool FScanReadAhead = false;
  std::vector<uint8_t> FReadAhead;
  int64_t FReadAheadOffset = 0;
  int64_t FLastReadEnd = -1;
  // Kept pages in page order (which is offset order), each RecordSize() bytes; emptied whenever the layout, the open
  // or the file's length changes.
  bool FKeepPages = false;
  std::map<int32_t, std::vector<uint8_t>> FKeptPages;
  // Ranges this object holds locked, so its own reads never take (and so downgrade) them.
  std::vector<std::pair<int64_t, int64_t>> FHeldLocks;
};

// Holds slot n of a file, waited for, until the end of the scope.
class TSlotLock {
 public:
  TSlotLock(TPagedFile& file, int32_t n) : FFile(file), FSlot(n) { file.LockSlot(n); }
  ~TSlotLock() { FFile.UnlockSlot(FSlot); }
  TSlotLock(const TSlotLock&) = delete;
  TSlotLock& operator=(const TSlotLock&) = delete;

 private:
  TPagedFile& FFile;
  int32_t FSlot;
};
