// TDbf changes: edit (with the record lock of shared modes), post, cancel, delete (the record
// is marked, not removed), the modifiability rule, text translation, and the exclusive access
// with which deleted records are purged for good.
//
// Record lock: taken by InternalEdit (and InternalDelete through it) in shared modes and held
// in FLockedRecordNo until a successful post or a cancel. A post that fails keeps it, so the
// user can correct the record and post again while no one else can change it.
#include <algorithm>
#include <cstring>

#include "engine/dbf.h"
#include "engine/dbf_blob.h"
#include "engine/dbf_lang.h"
#include "platform/os/codepage.h"

// ---- Editing ----

bool TDbf::GetCanModify() {
  return FDbfFile != nullptr && !FReadOnly && FTextTranslation != ttNone && !FDbfFile->RefusesWrites();
}

void TDbf::InternalEdit() {
  FLockedRecordNo = FCursor->GetPhysRecordNo();
  ResetBlobStreams();
  try {
    FDbfFile->LockForEdit(FLockedRecordNo, RecordBytes(ActiveBuffer()));
  } catch (...) {
    // The lock was not taken; a later cancel must not release someone else's.
    FLockedRecordNo = -1;
    throw;
  }
}

void TDbf::PostEdited() {
  FDbfFile->CommitEdit(FLockedRecordNo, RecordBytes(ActiveBuffer()));
  IndexesChanged(FLockedRecordNo);
  FLockedRecordNo = -1;
}

void TDbf::InternalPost() {
  // A key a distinct tag refuses stops the post before a memo is written: memos of an edited
  // record may be rewritten in place, and a refused post must leave them as they were.
  FDbfFile->CheckKeys(State() == dsEdit ? FLockedRecordNo : 0, RecordBytes(ActiveBuffer()));
  WriteBlobStreams();
  if (State() == dsEdit) {
    PostEdited();
    return;
  }
  const int32_t recNo = FDbfFile->AppendRecord(RecordBytes(ActiveBuffer()));
  IndexesChanged(recNo);
}

void TDbf::InternalCancel() {
  ResetBlobStreams();
  if (FLockedRecordNo >= 0) {
    FDbfFile->UnlockSlot(FLockedRecordNo);
    FLockedRecordNo = -1;
  }
}

void TDbf::InternalDelete() {
  InternalEdit();
  uint8_t* record = RecordBytes(ActiveBuffer());
  const uint8_t flag = record[0];
  record[0] = kDbfDeletedFlag;
  // The commit takes the record out of the distinct tags, as any change of its keys, and puts
  // it back when it fails.
  try {
    PostEdited();
  } catch (...) {
    // The framework stays in browse state after a failed delete: nothing may stay locked.
    record[0] = flag;
    InternalCancel();
    throw;
  }
}

void TDbf::InternalAddRecord(TRecordBuffer buffer, bool) {
  const int32_t recNo = FDbfFile->AppendRecord(RecordBytes(buffer));
  IndexesChanged(recNo);
}

// ---- Text translation ----

int TDbf::Translate(const char* src, char* dest, bool toOem) {
  if (!src || !dest) return 0;
  if (OnTranslate) {
    const int result = OnTranslate(this, src, dest, toOem);
    return result == -1 ? static_cast<int>(std::strlen(dest)) : result;
  }
  // A table whose code page cannot be converted is shown as stored (it cannot be changed).
  if (!FDbfFile || FTextTranslation == ttNone || FTextTranslation == ttAnsi)
    return TDataSet::Translate(src, dest, toOem);
  const int tableCodePage = FDbfFile->UseCodePage();
  const int fromCodePage = toOem ? AnsiCodePage() : tableCodePage;
  const int toCodePage = toOem ? tableCodePage : AnsiCodePage();
  const size_t length = std::strlen(src);
  const std::string text = TranslateText(fromCodePage, toCodePage, std::string_view(src, length));
  // The destination has room for the source's length; a conversion that would grow the
  // text is cut there rather than written past it.
  const size_t count = std::min(text.size(), length);
  std::memmove(dest, text.data(), count);
  dest[count] = '\0';
  return static_cast<int>(count);
}

// ---- Exclusive access and purging ----

void TDbf::SyncExclusiveFlags() {
  FExclusive = !IsSharedMode(FDbfFile->Mode());
  FReadOnly = FDbfFile->Mode() == amReadOnly;
}

void TDbf::RequestExclusive() {
  if (!FDbfFile) {
    FExclusive = true;
    FReadOnly = false;
    return;
  }
  FDbfFile->BeginExclusive();
  SyncExclusiveFlags();
}

void TDbf::ReleaseExclusive() {
  if (!FDbfFile) {
    FExclusive = false;
    return;
  }
  FDbfFile->LeaveExclusive();
  SyncExclusiveFlags();
}

void TDbf::PurgeDeleted() {
  CheckBrowseMode();
  if (!FDbfFile) return;
  UpdateCursorPos();
  const int32_t recNo = FCursor->GetPhysRecordNo();
  FDbfFile->PackFile();
  // The pack gave the memos new block numbers: no cached memo may be trusted.
  ResetBlobStreams();
  ResetCursor(recNo);
  if (State() == dsBrowse) Resync(0);
}
