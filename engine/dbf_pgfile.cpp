// TPagedFile: header buffer, page arithmetic, storage I/O with lock-wait retries, byte-range
// locks and temporary exclusive access.
//
// Open modes and exclusive access:
//
//   closed --OpenStorage--> open(mode) --CloseStorage--> closed (mode back to the user mode)
//   open(shared) --BeginExclusive--> open(amExclusiveOpen, temp = shared mode)
//               \-- refused by another opener --> open(shared) again, nothing raised
//   open(exclusive, temp set) --LeaveExclusive--> open(temp mode), temp cleared
#include "engine/dbf_pgfile.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "engine/dbf_common.h"
#include "engine/dbf_str.h"

bool IsCreateMode(TAccessMode mode) {
  return mode == amMemoryCreate || mode == amExclusiveCreate || mode == amSharedCreate;
}

bool IsSharedMode(TAccessMode mode) {
  return mode == amSharedCreate || mode == amSharedOpen || mode == amReadOnly;
}

bool IsMemoryMode(TAccessMode mode) { return mode == amMemoryCreate || mode == amMemoryOpen; }

namespace {

constexpr uint32_t kReadRetryMs = 1;
constexpr uint32_t kLockRetryMs = 10;
// Sequential reads in exclusive modes are served from windows of this size.
constexpr int64_t kReadAheadSize = 64 * 1024;
// Enough for the upper levels of every tag of a large index and the leaves in use.
constexpr size_t kKeptPagesMax = 1024;

TOsAccess AccessFor(TAccessMode mode) {
  return mode == amNone || mode == amReadOnly ? TOsAccess::Read : TOsAccess::ReadWrite;
}

std::atomic<int32_t> GLockWaitMilliseconds{5000};

// The tries a wait of LockWaitMilliseconds() makes after the first, `retryMs` apart. Counted, not
// timed, so that a wait is as long in tries where sleeping is skipped (tests).
int32_t WaitAttempts(uint32_t retryMs) {
  return GLockWaitMilliseconds.load() / static_cast<int32_t>(retryMs);
}

// "5", or "0.5" for a wait below a second.
std::string WaitText() {
  const int32_t ms = GLockWaitMilliseconds.load();
  if (ms % 1000 == 0) return std::to_string(ms / 1000);
  std::string text = std::to_string(ms / 1000) + "." + std::to_string(1000 + ms % 1000).substr(1);
  while (text.back() == '0') text.pop_back();
  return text;
}

std::string HolderText(int owner) {
  return owner > 0 ? Format(STRING_LOCK_HOLDER, owner) : std::string(STRING_LOCK_HOLDER_UNKNOWN);
}

TOsShare ShareFor(TAccessMode mode) {
  return mode == amExclusiveCreate || mode == amExclusiveOpen ? TOsShare::DenyWrite
                                                              : TOsShare::DenyNone;
}

// The shared mode a file returns to after a temporary exclusive access.
TAccessMode TempModeFor(TAccessMode mode) {
  return mode == amReadOnly ? amReadOnly : amSharedOpen;
}

}  // namespace

int32_t LockWaitMilliseconds() { return GLockWaitMilliseconds.load(); }

void SetLockWaitMilliseconds(int32_t milliseconds) { GLockWaitMilliseconds = std::max(milliseconds, 0); }

TPagedFile::TPagedFile() = default;

TPagedFile::~TPagedFile() {
  // A destructor must not throw; a failing close leaves only the write-error flag behind.
  try {
    CloseStorage();
  } catch (...) {
  }
  if (FAdoptedHandle != InvalidOsHandle) (void)OsServices().CloseFile(FAdoptedHandle);
}

void TPagedFile::SetFileName(const std::string& fileName) {
  if (!FActive) FFileName = fileName;
}

void TPagedFile::SetStream(std::shared_ptr<TStream> stream) {
  if (!FActive) FStream = std::move(stream);
}

bool TPagedFile::DeleteFile() {
  if (FActive) return false;
  return !OsServices().DeleteFile(FFileName).Failed();
}

// ---- Open and close ----

void TPagedFile::OpenStorage() {
  if (FActive) return;
  FUserMode = FMode;
  FOs = &OsServices();
  if (IsMemoryMode(FMode)) {
    if (!FStream) {
      FStream = std::make_shared<TMemoryStream>();
      FMode = amMemoryCreate;
    }
  } else if (FAdoptedHandle != InvalidOsHandle) {
    FHandle = std::exchange(FAdoptedHandle, InvalidOsHandle);
  } else {
    bool exists = Os().FileExists(FFileName);
    if (!exists && FAutoCreate) {
      if (FMode == amExclusiveOpen) FMode = amExclusiveCreate;
      if (FMode == amSharedOpen || FMode == amReadOnly) FMode = amSharedCreate;
    }
    if (!exists && !IsCreateMode(FMode)) {
      FMode = FUserMode;
      throw Exception(Format(STRING_FILE_NOT_FOUND, FFileName));
    }
    FHandle = OpenDiskFile(FTryOpenOnce);
    if (IsCreateMode(FMode) && Os().SetFileSize(FHandle, 0).Failed()) FWriteError = true;
  }
  FFileSize = StorageSize();
  FSizeChanged = true;
  FShared = IsSharedMode(FMode);
  FActive = true;
}

TOsHandle TPagedFile::OpenDiskFile(bool tryOnce) {
  const TOsShare share = ShareFor(FMode);
  const TOsCreation creation = IsCreateMode(FMode) ? TOsCreation::CreateAlways : TOsCreation::OpenExisting;
  TOsOpenResult opened;
  for (int32_t attempt = 0, attempts = tryOnce ? 0 : WaitAttempts(kLockRetryMs);; ++attempt) {
    opened = Os().OpenFile(FFileName, AccessFor(FMode), share, creation);
    if (opened.Ok() || opened.Error.Kind != TOsErrorKind::SharingViolation || attempt >= attempts) break;
    Os().Sleep(kLockRetryMs);
  }
  if (opened.Ok()) return opened.Handle;
  FMode = FUserMode;
  if (tryOnce || opened.Error.Kind != TOsErrorKind::SharingViolation)
    throw EFOpenError(FFileName, opened.Error.Text);
  // Asked through an open that holds no share of its own, which is never refused.
  int owner = -1;
  if (TOsOpenResult probe = Os().OpenFile(FFileName, TOsAccess::Read, TOsShare::DenyNone, TOsCreation::OpenExisting);
      probe.Ok()) {
    owner = Os().ShareOwner(probe.Handle, share);
    (void)Os().CloseFile(probe.Handle);
  }
  RaiseDbfLockTimeout(Format(STRING_OPEN_TIMEOUT, FFileName, HolderText(owner), WaitText()), FFileName, owner);
}

void TPagedFile::CloseStorage() {
  if (!FActive) return;
  SaveHeader();
  if (FHandle != InvalidOsHandle) {
    for (const auto& [offset, length] : FHeldLocks) (void)Os().UnlockRange(FHandle, offset, length);
    (void)Os().CloseFile(FHandle);
    FHandle = InvalidOsHandle;
  }
  FHeldLocks.clear();
  FReadAhead.clear();
  FLastReadEnd = -1;
  FKeptPages.clear();
  FMode = FUserMode;
  FActive = false;
  FPresenceCount = 0;
  FSizeChanged = true;
}

bool TPagedFile::FlushToDisk() {
  if (!FActive || FHandle == InvalidOsHandle) return true;
  return !Os().FlushFile(FHandle).Failed();
}

// ---- Layout ----

void TPagedFile::SetHeaderStart(int32_t offset) {
  if (offset == FHeaderOffset) return;
  SaveHeader();
  FHeaderOffset = offset;
  FKeptPages.clear();
  FSizeChanged = true;
}

void TPagedFile::SetRecordLength(int32_t bytes) {
  if (bytes == FRecordSize) return;
  FRecordSize = bytes;
  FPageSize = bytes;
  FKeptPages.clear();
  FSizeChanged = true;
}

void TPagedFile::SetHeaderLength(int32_t bytes) {
  if (bytes == FHeaderSize) return;
  SaveHeader();
  FHeaderSize = std::max(bytes, 0);
  FHeader.assign(static_cast<size_t>(FHeaderSize), 0);
  FSizeChanged = true;
  LoadHeader();
}

void TPagedFile::SetPagesAfterHeader(bool flag) {
  if (flag == FPagesAfterHeader) return;
  FPagesAfterHeader = flag;
  FKeptPages.clear();
  FSizeChanged = true;
}

void TPagedFile::SetPageSize(int32_t bytes) {
  if (bytes == FPageSize) return;
  FPageSize = bytes;
  FKeptPages.clear();
  FSizeChanged = true;
}

int64_t TPagedFile::RecordOffset(int32_t n) const {
  if (!FPagesAfterHeader) return static_cast<int64_t>(n) * FPageSize;
  if (n == 0) return 0;
  return static_cast<int64_t>(FHeaderOffset) + FHeaderSize + static_cast<int64_t>(n - 1) * FPageSize;
}

// ---- Header ----

void TPagedFile::LoadHeader() {
  SaveHeader();
  if (FHeader.empty()) return;
  int64_t got = FActive ? ReadBytes(FHeaderOffset, FHeaderSize, FHeader.data()) : 0;
  std::fill(FHeader.begin() + std::max<int64_t>(got, 0), FHeader.end(), 0);
}

void TPagedFile::SaveHeader() {
  if (!FHeaderModified) return;
  if (FActive && !FHeader.empty()) WriteBytes(FHeaderOffset, FHeaderSize, FHeader.data());
  FHeaderModified = false;
}

void TPagedFile::MarkHeaderModified() {
  FHeaderModified = true;
  if (FShared) SaveHeader();
}

// ---- Storage I/O ----

int64_t TPagedFile::StorageSize() {
  if (IsMemoryMode(FMode)) return FStream ? FStream->Size() : 0;
  if (FHandle == InvalidOsHandle) return 0;
  TOsIoResult size = Os().FileSize(FHandle);
  return size.Error.Failed() ? FFileSize : size.Count;
}

int64_t TPagedFile::RawRead(int64_t offset, int64_t count, void* buffer) {
  if (IsMemoryMode(FMode)) {
    if (FStream->Seek(offset, TSeekOrigin::soBeginning) != offset) return 0;
    return FStream->Read(buffer, count);
  }
  for (;;) {
    TOsIoResult r = Os().ReadAt(FHandle, offset, buffer, count);
    if (r.Count == 0 && r.Error.Kind == TOsErrorKind::LockViolation) {
      Os().Sleep(kReadRetryMs);
      continue;
    }
    // A read the system failed is no end of the file: taken for one, a header or a memo file's
    // next free block would read as zeros, and the write that follows would go over live data.
    if (r.Error.Failed()) RaiseDbfError(Format(STRING_READ_ERROR, FFileName, r.Error.Text));
    return r.Count;
  }
}

int64_t TPagedFile::RawWrite(int64_t offset, int64_t count, const void* buffer) {
  FReadAhead.clear();
  DropKeptPages(offset, count);
  if (IsMemoryMode(FMode)) {
    FStream->Seek(offset, TSeekOrigin::soBeginning);
    return FStream->Write(buffer, count);
  }
  return Os().WriteAt(FHandle, offset, buffer, count).Count;
}

bool TPagedFile::HoldsLockOver(int64_t offset, int64_t length) const {
  return std::any_of(FHeldLocks.begin(), FHeldLocks.end(), [&](const auto& held) {
    return held.first < offset + length && offset < held.first + held.second;
  });
}

void TPagedFile::SetScanReadAhead(bool on) {
  FScanReadAhead = on;
  FReadAhead.clear();
}

bool TPagedFile::OthersCannotWrite() const {
  return FMode == amExclusiveCreate || FMode == amExclusiveOpen;
}

void TPagedFile::SetKeepPages(bool on) {
  FKeepPages = on;
  FKeptPages.clear();
}

void TPagedFile::KeepPage(int32_t n, const void* bytes) {
  if (FKeptPages.size() >= kKeptPagesMax) FKeptPages.clear();
  const auto* first = static_cast<const uint8_t*>(bytes);
  FKeptPages[n].assign(first, first + FRecordSize);
}

void TPagedFile::DropKeptPages(int64_t offset, int64_t count) {
  if (FKeptPages.empty() || FPageSize <= 0) return;
  // Pages start FPageSize apart, so only those from about (offset - RecordSize) on can touch
  // the range; a page may be longer than that step (an MDX page spans two units).
  const int64_t lead = offset - RecordOffset(1) - FRecordSize;
  const auto from = static_cast<int32_t>(std::clamp<int64_t>(lead / FPageSize, 0, std::numeric_limits<int32_t>::max()));
  for (auto kept = FKeptPages.lower_bound(from);
       kept != FKeptPages.end() && RecordOffset(kept->first) < offset + count;) {
    if (offset < RecordOffset(kept->first) + FRecordSize)
      kept = FKeptPages.erase(kept);
    else
      ++kept;
  }
}

bool TPagedFile::ReadAhead(int64_t offset, int64_t count, void* buffer, int64_t& got) {
  const bool othersCannotWrite = OthersCannotWrite();
  const bool scanning = FScanReadAhead && FShared && FVirtualLocks && !IsMemoryMode(FMode);
  if (!(othersCannotWrite || scanning) || count > kReadAheadSize / 4) return false;
  const bool sequential = offset == FLastReadEnd;
  FLastReadEnd = offset + count;
  // Others may be writing: a byte read once, or out of order, is read again from the file, and
  // so is anything read under a lock, which the reader may be about to write back.
  if (!othersCannotWrite && (!sequential || !FHeldLocks.empty())) {
    FReadAhead.clear();
    return false;
  }
  const int64_t windowEnd = FReadAheadOffset + static_cast<int64_t>(FReadAhead.size());
  if (offset < FReadAheadOffset || offset + count > windowEnd) {
    if (!sequential || !FHeldLocks.empty()) return false;
    FReadAhead.resize(static_cast<size_t>(kReadAheadSize));
    int64_t filled = RawRead(offset, kReadAheadSize, FReadAhead.data());
    FReadAhead.resize(static_cast<size_t>(std::max<int64_t>(filled, 0)));
    FReadAheadOffset = offset;
  }
  got = std::clamp<int64_t>(FReadAheadOffset + static_cast<int64_t>(FReadAhead.size()) - offset, 0, count);
  std::memcpy(buffer, FReadAhead.data() + (offset - FReadAheadOffset), static_cast<size_t>(got));
  return true;
}

int64_t TPagedFile::ReadBytes(int64_t offset, int64_t count, void* buffer) {
  if (!FActive || count <= 0) return 0;
  if (int64_t got = 0; ReadAhead(offset, count, buffer, got)) return got;
  // Real page locks of another process must hold readers back, as mandatory locks would.
  bool waitForPageLocks = FShared && !FVirtualLocks && !IsMemoryMode(FMode) &&
                          !HoldsLockOver(offset, count);
  if (waitForPageLocks) waitForPageLocks = AwaitPageLock(offset, count);
  int64_t got = RawRead(offset, count, buffer);
  if (waitForPageLocks) (void)Os().UnlockRange(FHandle, offset, count);
  return got;
}

void TPagedFile::WriteBytes(int64_t offset, int64_t count, const void* buffer) {
  if (count <= 0) return;
  int64_t stored = FActive ? RawWrite(offset, count, buffer) : 0;
  // A short write (a disk that filled up during it) has failed as much as one that stored nothing.
  if (stored < count) FWriteError = true;
  if (offset + stored > FFileSize) {
    FFileSize = offset + stored;
    FSizeChanged = true;
  }
}

bool TPagedFile::AwaitPageLock(int64_t offset, int64_t count) {
  for (int32_t attempt = 0, attempts = WaitAttempts(kReadRetryMs);; ++attempt) {
    const TOsError error = Os().LockRange(FHandle, offset, count, TOsLockKind::Shared, false);
    if (!error.Failed()) return true;
    // Where the system gives no locks, no writer holds one either: the read goes ahead.
    if (error.Kind != TOsErrorKind::LockViolation) return false;
    if (attempt >= attempts) RaiseLockTimeout(offset, count, TOsLockKind::Shared);
    Os().Sleep(kReadRetryMs);
  }
}

int32_t TPagedFile::ReadRecordAt(int32_t n, void* buffer) {
  const bool keep = FKeepPages && FActive && OthersCannotWrite();
  if (keep) {
    if (auto kept = FKeptPages.find(n); kept != FKeptPages.end()) {
      std::memcpy(buffer, kept->second.data(), kept->second.size());
      return FRecordSize;
    }
  }
  const auto got = static_cast<int32_t>(ReadBytes(RecordOffset(n), FRecordSize, buffer));
  if (keep && got == FRecordSize) KeepPage(n, buffer);
  return got;
}

void TPagedFile::WriteRecordAt(int32_t n, const void* buffer) {
  int64_t offset = RecordOffset(n);
  int64_t stored = FActive ? RawWrite(offset, FRecordSize, buffer) : 0;
  int64_t end = offset + stored;
  if (stored < FRecordSize) {
    // Part of a record is no record: the count is derived again from what the file now holds.
    FWriteError = true;
    if (end > FFileSize) {
      FFileSize = end;
      FSizeChanged = true;
    }
    return;
  }
  if (FKeepPages && OthersCannotWrite()) KeepPage(n, buffer);
  // Advance the count page by page, without asking the OS for the size again.
  if (end > FFileSize && FPageSize > 0) {
    bool countFresh = !FSizeChanged;
    while (FFileSize < end) {
      FFileSize += FPageSize;
      FRecordCount += FPagesPerRecord;
    }
    FSizeChanged = !countFresh;
  }
}

int32_t TPagedFile::CountRecords() {
  if (FShared && FActive) {
    int64_t size = StorageSize();
    if (size != FFileSize) {
      FFileSize = size;
      FSizeChanged = true;
    }
  }
  if (!FSizeChanged) return FRecordCount;
  int64_t count = 0;
  if (FPageSize > 0 && FActive) {
    int64_t bytes = FPagesAfterHeader ? FFileSize - FHeaderSize - FHeaderOffset : FFileSize;
    count = std::clamp<int64_t>(bytes / FPageSize, 0, std::numeric_limits<int32_t>::max());
  }
  FRecordCount = static_cast<int32_t>(count);
  FSizeChanged = false;
  return FRecordCount;
}

void TPagedFile::ResizeToRecords(int32_t n) {
  if (!FActive || n == CountRecords()) return;
  int64_t size = FPagesAfterHeader
                     ? static_cast<int64_t>(FHeaderOffset) + FHeaderSize + static_cast<int64_t>(n) * FPageSize
                     : static_cast<int64_t>(n) * FPageSize;
  FReadAhead.clear();
  FKeptPages.clear();
  if (IsMemoryMode(FMode)) {
    FStream->SetSize(size);
  } else if (Os().SetFileSize(FHandle, size).Failed()) {
    FWriteError = true;
  }
  FFileSize = StorageSize();
  FSizeChanged = true;
}

bool TPagedFile::RecordExists(int32_t n) {
  if (n < 0) return false;
  if (!FShared) return n <= CountRecords();
  if (n > FPresenceCount) FPresenceCount = CountRecords();
  return n <= FPresenceCount;
}

// ---- Locks ----

bool TPagedFile::LockRange(int64_t offset, int64_t length, bool wait) {
  if (!FActive || IsMemoryMode(FMode)) return true;
  for (int32_t attempt = 0, attempts = WaitAttempts(kLockRetryMs);; ++attempt) {
    TOsError error = Os().LockRange(FHandle, offset, length, TOsLockKind::Exclusive, false);
    if (!error.Failed()) {
      FHeldLocks.emplace_back(offset, length);
      return true;
    }
    if (error.Kind != TOsErrorKind::LockViolation)
      RaiseDbfError(Format(STRING_LOCK_FAILED, FFileName, error.Text));
    if (!wait) return false;
    if (attempt >= attempts) RaiseLockTimeout(offset, length, TOsLockKind::Exclusive);
    Os().Sleep(kLockRetryMs);
  }
}

void TPagedFile::RaiseLockTimeout(int64_t offset, int64_t length, TOsLockKind kind) {
  const int owner = Os().LockOwner(FHandle, offset, length, kind, true);
  std::string what = Format(STRING_LOCKED_BYTES, offset, offset + length - 1);
  if (FVirtualLocks && offset <= kVirtualLockBase && offset + length - 1 == kVirtualLockBase)
    what = length == 1 ? STRING_LOCKED_HEADER : STRING_LOCKED_TABLE;
  else if (FVirtualLocks && length == 1 && offset < kVirtualLockBase && offset > kVirtualLockBase - INT32_MAX)
    what = Format(STRING_LOCKED_RECORD, kVirtualLockBase - offset);
  RaiseDbfLockTimeout(Format(STRING_LOCK_TIMEOUT, what, FFileName, HolderText(owner), WaitText()), FFileName, owner);
}

bool TPagedFile::UnlockRange(int64_t offset, int64_t length) {
  if (!FActive || IsMemoryMode(FMode)) return true;
  auto held = std::find(FHeldLocks.begin(), FHeldLocks.end(), std::make_pair(offset, length));
  if (held != FHeldLocks.end()) FHeldLocks.erase(held);
  return !Os().UnlockRange(FHandle, offset, length).Failed();
}

std::pair<int64_t, int64_t> TPagedFile::SlotRange(int32_t n) const {
  if (FVirtualLocks) return {kVirtualLockBase - n, 1};
  return {RecordOffset(n), FRecordSize};
}

bool TPagedFile::TryLockSlot(int32_t n) {
  if (!FShared) return true;
  auto [offset, length] = SlotRange(n);
  return LockRange(offset, length, false);
}

void TPagedFile::LockSlot(int32_t n) {
  if (!FShared) return;
  auto [offset, length] = SlotRange(n);
  // A waiting lock answers only once it holds the range, or raises.
  (void)LockRange(offset, length, true);
}

void TPagedFile::UnlockSlot(int32_t n) {
  if (!FShared) return;
  auto [offset, length] = SlotRange(n);
  (void)UnlockRange(offset, length);
}

bool TPagedFile::SlotLockedElsewhere(int32_t n) {
  if (!FShared || !FActive || IsMemoryMode(FMode)) return false;
  auto [offset, length] = SlotRange(n);
  return Os().LockOwner(FHandle, offset, length, TOsLockKind::Exclusive, false) != 0;
}

// ---- Exclusive access ----

void TPagedFile::RequireExclusive() const {
  if (FShared) RaiseDbfError(STRING_NEED_EXCLUSIVE_ACCESS);
}

void TPagedFile::BeginExclusive() {
  if (FTempMode != amNone || !FShared) return;
  FTempMode = TempModeFor(FMode);
  CloseStorage();
  FMode = amExclusiveOpen;
  FTryOpenOnce = true;
  try {
    OpenStorage();
    FTryOpenOnce = false;
  } catch (const EFOpenError&) {
    FTryOpenOnce = false;
    // Another process has the file open: stay shared, the caller reads the mode.
    LeaveExclusive();
  }
}

void TPagedFile::FollowExclusive(const TPagedFile& owner) {
  if (FActive && FTempMode == amNone && FMode == amExclusiveOpen) FTempMode = owner.FTempMode;
}

void TPagedFile::LeaveExclusive() {
  if (FTempMode == amNone) return;
  CloseStorage();
  FMode = FTempMode;
  FTempMode = amNone;
  OpenStorage();
}
