// TDataSet editing: edit, insert, append, post, cancel, delete, and the browse-mode check that
// every move makes first.
#include "platform/db/datasource.h"

// Called before every move. When the dataset is in edit or insert state, the pending record is
// posted if FModified is set and discarded otherwise. deCheckBrowseMode goes out first, even when
// nothing is pending.
void TDataSet::CheckBrowseMode() {
  CheckActive();
  DataEvent(deCheckBrowseMode, 0);
  if (FState == dsEdit || FState == dsInsert) {
    // Links get deUpdateRecord to write pending control values before FModified is read, so those
    // values count toward posting.
    UpdateRecord();
    if (FModified)
      Post();
    else
      Cancel();
  }
}

void TDataSet::UpdateRecord() {
  // dsSetKey passes this check, although Post and Cancel act only in dsEdit and dsInsert.
  if (FState != dsEdit && FState != dsInsert && FState != dsSetKey)
    DatabaseError(SNotEditing, FName);
  DataEvent(deUpdateRecord, 0);
}

void TDataSet::Edit() {
  if (FState == dsEdit || FState == dsInsert) return;
  CheckBuffers();
  // An empty dataset has no record to edit, so Edit becomes Insert.
  if (FRecordCount == 0) return Insert();
  // Edit and insert are ruled out above, so this only checks that the dataset is active and sends
  // deCheckBrowseMode.
  CheckBrowseMode();
  CheckCanModify();
  Fire(BeforeEdit);
  UpdateCursorPos();
  InternalEdit();
  GetCalcFields(ActiveBuffer());
  SetState(dsEdit);
  DataEvent(deRecordChange, 0);
  Fire(AfterEdit);
}

void TDataSet::InitRecord(TRecordBuffer buffer) {
  InternalInitRecord(buffer);
  ClearCalcFields(buffer);
  // bfInserted marks a new record; BookmarkAvailable gives no bookmark for any buffer not flagged
  // bfCurrent.
  SetBookmarkFlag(buffer, bfInserted);
}

// Shared first half of Insert and Append; EndInsertAppend is the second half.
void TDataSet::BeginInsertAppend() {
  CheckBrowseMode();
  CheckBuffers();
  CheckCanModify();
  Fire(BeforeInsert);
  DoBeforeScroll();
}

void TDataSet::EndInsertAppend() {
  SetState(dsInsert);
  try {
    // If OnNewRecord throws, the dataset returns to browse state with its buffers resynced, and
    // the exception goes on.
    Fire(OnNewRecord);
  } catch (...) {
    UpdateCursorPos();
    SetState(dsBrowse);
    Resync(0);
    throw;
  }
  // Cleared after OnNewRecord, so values set only by that handler do not make CheckBrowseMode post
  // the record.
  FModified = false;
  DataEvent(deDataSetChange, 0);
  Fire(AfterInsert);
  DoAfterScroll();
}

void TDataSet::Insert() {
  BeginInsertAppend();
  TBookmark before = GetBookmark();
  // Stand on the record the new one goes before, so that a cancel comes back to it.
  UpdateCursorPos();
  MoveBuffer(FRecordCount, FActiveRecord);
  // FCurrentRecord is bumped when it sat at or after the active slot, following the buffers moved
  // to make room.
  if (FCurrentRecord >= FActiveRecord) ++FCurrentRecord;
  TRecordBuffer buffer = ActiveBuffer();
  InitRecord(buffer);
  // With no records, the new one is flagged BOF; otherwise it keeps the bookmark of the record it
  // went before, unless that record had none.
  if (FRecordCount == 0)
    SetBookmarkFlag(buffer, bfBOF);
  else if (!before.empty())
    SetBookmarkData(buffer, before.data());
  // The count grows only while free buffers remain.
  if (FRecordCount < FBufferCount) ++FRecordCount;
  if (FCurrentRecord >= FRecordCount) CursorPosChanged();
  InternalInsert();
  EndInsertAppend();
}

void TDataSet::Append() {
  BeginInsertAppend();
  ClearBuffers();
  TRecordBuffer buffer = FBuffers[0];
  InitRecord(buffer);
  // The window is cleared to hold only the new record, flagged EOF, in buffer 0; GetPriorRecords
  // then fills in the records before it.
  SetBookmarkFlag(buffer, bfEOF);
  FRecordCount = 1;
  FBOF = false;
  GetPriorRecords();
  InternalInsert();
  EndInsertAppend();
}

void TDataSet::CheckRequiredFields() {
  for (int i = 0; i < FFields.Count(); ++i) {
    TField* field = FFields[i];
    // Only data fields the user can set are checked. The first null one takes the focus and raises
    // SFieldRequired, which stops the post.
    if (field->Required && !field->ReadOnly && field->FieldKind() == fkData && field->IsNull()) {
      field->FocusControl();
      DatabaseErrorFmt(SFieldRequired, {}, field->DisplayName());
    }
  }
}

void TDataSet::Post() {
  UpdateRecord();
  // UpdateRecord has already raised outside dsEdit, dsInsert and dsSetKey, so only dsSetKey
  // returns here.
  if (FState != dsEdit && FState != dsInsert) return;
  DataEvent(deCheckBrowseMode, 0);
  Fire(BeforePost);
  // Checked after BeforePost, so that handler can still fill required fields.
  CheckRequiredFields();
  UpdateCursorPos();
  InternalPost();
  SetState(dsBrowse);
  Resync(0);
  Fire(AfterPost);
}

void TDataSet::Cancel() {
  if (FState != dsEdit && FState != dsInsert) return;
  DataEvent(deCheckBrowseMode, 0);
  Fire(BeforeCancel);
  // Only cancelling an insert leaves the current record, so only then do the scroll events fire.
  bool scrolls = FState == dsInsert;
  if (scrolls) DoBeforeScroll();
  UpdateCursorPos();
  InternalCancel();
  SetState(dsBrowse);
  Resync(0);
  Fire(AfterCancel);
  if (scrolls) DoAfterScroll();
}

void TDataSet::Delete() {
  CheckActive();
  // Deleting an unposted insert is a cancel.
  if (FState == dsInsert) return Cancel();
  if (FRecordCount == 0) DatabaseError(SDataSetEmpty, FName);
  CheckCanModify();
  DataEvent(deCheckBrowseMode, 0);
  Fire(BeforeDelete);
  DoBeforeScroll();
  UpdateCursorPos();
  InternalDelete();
  SetState(dsBrowse);
  Resync(0);
  Fire(AfterDelete);
  DoAfterScroll();
}

void TDataSet::Refresh() {
  CheckBrowseMode();
  Fire(BeforeRefresh);
  UpdateCursorPos();
  InternalRefresh();
  Resync(0);
  Fire(AfterRefresh);
}
