// TDataSet: opening and closing, the record-buffer ring, navigation, notifications and field
// binding. Editing is in dataset_edit.cpp, searching and bookmarks in dataset_search.cpp.
//
// States and the moves between them (temporary states in brackets):
//
//                 Open                      Edit / Insert / Append
//   dsInactive ---------> dsBrowse  <------------------------------>  dsEdit | dsInsert
//        ^     <---------    |  ^        Post / Cancel / Delete        |
//        |       Close       |  |                                      |
//        +-------------------+--+------------- Close (edit dropped) ---+
//
//   [dsFilter]     SetTempState while a record is tested (filter, Locate, Lookup);
//   [dsCalcFields] while OnCalcFields fills a buffer's calculated fields;
//   [dsNewValue]   for datasets that keep new values apart.
//   Temporary states send no notifications and always return to the state they left.
//
// Guarantees:
// - Buffers: FBuffers holds FBufferCount + 1 buffers while a cursor is open; buffers
//   0 .. FRecordCount-1 hold consecutive records in cursor order, FBuffers[FRecordCount] is
//   spare (TempBuffer). 0 <= FActiveRecord < max(FRecordCount, 1).
// - FCurrentRecord is the buffer whose record the cursor stands on, or -1 when unknown;
//   whoever moves the cursor behind the ring's back calls CursorPosChanged, and every
//   operation that needs the cursor at the active record calls UpdateCursorPos first.
// - Leaving edit or insert state (Post, Cancel, Delete) always resyncs the ring from the
//   cursor, so the buffers never show a record that the table no longer has.
// - Each link sees the window FFirstRecord .. FFirstRecord + its BufferCount - 1 of the ring,
//   and that window always contains the active record.
// - An exception from a Before* event (EAbort for the silent refusal) leaves state, buffers
//   and position as they were; it reaches the caller.
#include <algorithm>
#include <cassert>

#include "platform/db/datasource.h"

TDataSet::TDataSet(std::string name) : FName(std::move(name)) {}

TDataSet::~TDataSet() {
  assert(!Active() && "a dataset subclass must Close() in its destructor");
  // Detach without SetDataSet: that would ask this half-destroyed object about its cursor.
  std::vector<TDataSource*> sources = std::move(FDataSources);
  for (TDataSource* source : sources) {
    source->FDataSet = nullptr;
    source->UpdateState();
  }
}

void TDataSet::CheckActive() const {
  if (!Active()) DatabaseError(SDataSetClosed, FName);
}

void TDataSet::CheckInactive() const {
  if (Active()) DatabaseError(SDataSetOpen, FName);
}

void TDataSet::CheckBuffers() const {
  CheckActive();
  if (FBuffers.empty()) DatabaseError(SDataSetClosed, FName);
}

void TDataSet::CheckCanModify() {
  if (!GetCanModify()) DatabaseError(SDataSetReadOnly, FName);
}

// ---- Open and close -----------------------------------------------------------------------

void TDataSet::SetActive(bool value) {
  if (Active() == value) return;
  if (value) {
    Fire(BeforeOpen);
    try {
      OpenCursor();
    } catch (...) {
      // Undo what the open made; the open's own error is the one to report.
      try {
        CloseCursor();
      } catch (...) {
      }
      throw;
    }
    SetState(dsBrowse);
    Fire(AfterOpen);
    if (!IsEmpty()) DoAfterScroll();
  } else {
    Fire(BeforeClose);
    SetState(dsInactive);
    CloseCursor();
    Fire(AfterClose);
  }
}

void TDataSet::OpenCursor() {
  FDefaultFields = FieldCount() == 0;
  InternalOpen();
  FInternalOpenComplete = true;
  UpdateBufferCount();
  FBOF = true;
}

void TDataSet::CloseCursor() {
  FInternalOpenComplete = false;
  ClearBuffers();
  SetBufListSize(0);
  FBufferCount = 0;
  FCalcBuffer = nullptr;
  FFilterBuffer = nullptr;
  InternalClose();
  FDefaultFields = false;
}

void TDataSet::UpdateFieldDefs() {
  if (FFieldDefs.Updated) return;
  InitFieldDefs();
  FFieldDefs.Updated = true;
}

// ---- Fields -------------------------------------------------------------------------------

void TDataSet::CreateFields() {
  for (int i = 0; i < FFieldDefs.Count(); ++i) {
    const TFieldDef& def = *FFieldDefs.Items(i);
    if (def.Attributes & faHiddenCol) continue;
    FFields.AddField(CreateFieldForDef(def));
  }
}

void TDataSet::DestroyFields() { FFields.Clear(); }

namespace {

// The integer family binds across sizes (a small-integer field over a 9-digit numeric
// column), and the string types bind to one another; every other type must match exactly.
bool TypesBind(TFieldType fieldType, TFieldType defType) {
  auto integer = [](TFieldType t) {
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftAutoInc;
  };
  auto text = [](TFieldType t) { return t == ftString || t == ftFixedChar || t == ftWideString; };
  return fieldType == defType || (integer(fieldType) && integer(defType)) ||
         (text(fieldType) && text(defType));
}

}  // namespace

void TDataSet::BindFields(bool binding) {
  FCalcFieldsSize = 0;
  for (int i = 0; i < FFields.Count(); ++i) {
    TField* field = FFields[i];
    if (!binding) {
      field->FFieldNo = 0;
      field->FOffset = 0;
      field->FBoundSize = 0;
      continue;
    }
    if (field->FieldKind() == fkData) {
      const TFieldDef* def = FFieldDefs.FindDef(field->FieldName());
      if (!def) DatabaseErrorFmt(SFieldNotFound, FName, field->FieldName());
      if (!TypesBind(field->DataType(), def->DataType))
        DatabaseErrorFmt(SFieldTypeMismatch, FName, field->FieldName(),
                         FieldTypeName(field->DataType()), FieldTypeName(def->DataType));
      field->FFieldNo = def->FieldNo;
      field->FBoundSize = def->Size;
    } else {
      field->FFieldNo = -1;
      field->FOffset = FCalcFieldsSize;
      FCalcFieldsSize += field->DataSize() + 1;
    }
  }
}

std::vector<TField*> TDataSet::GetFieldList(std::string_view fieldNames) const {
  std::vector<TField*> list;
  size_t start = 0;
  while (start <= fieldNames.size()) {
    size_t end = fieldNames.find(';', start);
    if (end == std::string_view::npos) end = fieldNames.size();
    std::string name = Trim(fieldNames.substr(start, end - start));
    if (!name.empty()) list.push_back(FieldByName(name));
    start = end + 1;
  }
  return list;
}

TRecordBuffer TDataSet::CurrentFieldBuffer() const {
  switch (FState) {
    case dsCalcFields: return FCalcBuffer;
    case dsFilter: return FFilterBuffer;
    case dsInactive: return nullptr;
    default: return FBuffers.empty() || IsEmpty() ? nullptr : ActiveBuffer();
  }
}

void TDataSet::GetCalcFields(TRecordBuffer buffer) {
  if (FCalcFieldsSize == 0) return;  // no calculated field is bound
  TDataSetState saved = FState;
  FState = dsCalcFields;
  FCalcBuffer = buffer;
  try {
    ClearCalcFields(buffer);
    Fire(OnCalcFields);
  } catch (...) {
    FState = saved;
    throw;
  }
  FState = saved;
}

bool TDataSet::GetFieldData(TField* field, void* buffer, bool nativeFormat) {
  bool converts = field->DataType() == ftDate || field->DataType() == ftTime;
  if (nativeFormat || !buffer || !converts) return GetFieldData(field, buffer);
  int32_t native = 0;
  if (!GetFieldData(field, &native)) return false;
  DataConvert(*field, &native, buffer, false);
  return true;
}

void TDataSet::SetFieldData(TField* field, const void* buffer, bool nativeFormat) {
  bool converts = field->DataType() == ftDate || field->DataType() == ftTime;
  if (nativeFormat || !buffer || !converts) return SetFieldData(field, buffer);
  int32_t native = 0;
  DataConvert(*field, buffer, &native, true);
  SetFieldData(field, &native);
}

bool TDataSet::GetFieldBeyondRange(TField*, double&) { return false; }

TBlobStreamPtr TDataSet::CreateBlobStream(TField* field, TBlobStreamMode) {
  DatabaseErrorFmt(SFieldAccessError, {}, field->DisplayName(), "Blob");
}

int TDataSet::Translate(const char* src, char* dest, bool) {
  size_t length = std::char_traits<char>::length(src);
  if (dest != src) std::copy(src, src + length + 1, dest);
  return static_cast<int>(length);
}

// ---- States and notifications -------------------------------------------------------------

void TDataSet::SetState(TDataSetState value) {
  if (FState == value) return;
  FState = value;
  FModified = false;
  DataEvent(deUpdateState, 0);
}

TDataSetState TDataSet::SetTempState(TDataSetState value) {
  TDataSetState saved = FState;
  FState = value;
  ++FDisableCount;
  return saved;
}

void TDataSet::RestoreState(TDataSetState saved) {
  FState = saved;
  --FDisableCount;
}

void TDataSet::DataEvent(TDataEvent event, intptr_t info) {
  if (event == deFieldChange) {
    TField* field = reinterpret_cast<TField*>(info);
    if (field->FieldKind() == fkData || field->FieldKind() == fkInternalCalc) FModified = true;
    if (field->FieldKind() == fkData && AutoCalcFields && FState != dsSetKey)
      GetCalcFields(ActiveBuffer());
  } else if (event == dePropertyChange) {
    FFieldDefs.Updated = false;
  }
  if (FDisableCount == 0) {
    // A handler may rebind a source; notify the ones present when the event started.
    std::vector<TDataSource*> sources = FDataSources;
    for (TDataSource* source : sources)
      if (std::find(FDataSources.begin(), FDataSources.end(), source) != FDataSources.end())
        source->DataEvent(event, info);
  } else if ((event == deUpdateState && FState == dsInactive) || event == deLayoutChange) {
    FEnableEvent = deLayoutChange;
  }
}

void TDataSet::DisableControls() {
  if (FDisableCount == 0) {
    FDisableState = FState;
    FEnableEvent = deDataSetChange;
  }
  ++FDisableCount;
}

void TDataSet::EnableControls() {
  if (FDisableCount == 0) return;
  if (--FDisableCount != 0) return;
  if (FDisableState != FState) DataEvent(deUpdateState, 0);
  if (FDisableState != dsInactive && FState != dsInactive) DataEvent(FEnableEvent, 0);
}

// ---- The buffer ring ----------------------------------------------------------------------

void TDataSet::SetBufListSize(int size) {
  while (static_cast<int>(FBuffers.size()) < size) FBuffers.push_back(AllocRecordBuffer());
  while (static_cast<int>(FBuffers.size()) > size) {
    FreeRecordBuffer(FBuffers.back());
    FBuffers.pop_back();
  }
}

void TDataSet::UpdateBufferCount() {
  if (!IsCursorOpen()) return;
  int wanted = 1;
  for (TDataSource* source : FDataSources)
    for (TDataLink* link : source->FDataLinks) wanted = std::max(wanted, link->FBufferCount);
  SetBufferCount(wanted);
}

void TDataSet::AdjustFirstRecord(int delta) {
  if (delta == 0) return;
  for (TDataSource* source : FDataSources)
    for (TDataLink* link : source->FDataLinks)
      if (link->Active()) link->FFirstRecord += delta;
}

void TDataSet::SetBufferCount(int value) {
  if (FBufferCount == value && static_cast<int>(FBuffers.size()) == value + 1) return;
  if (FBufferCount > value && FRecordCount > 0) {
    // Keep the active record: drop records from the front until it fits the smaller ring.
    int delta = std::max(0, FActiveRecord - (value - 1));
    for (int i = 0; i < delta; ++i) MoveBuffer(0, static_cast<int>(FBuffers.size()) - 1);
    FActiveRecord -= delta;
    FRecordCount -= delta;
    if (FCurrentRecord >= 0) FCurrentRecord -= delta;
    AdjustFirstRecord(-delta);
    FRecordCount = std::min(FRecordCount, value);
    if (FCurrentRecord < 0 || FCurrentRecord >= FRecordCount) CursorPosChanged();
  }
  SetBufListSize(value + 1);
  FBufferCount = value;
  GetNextRecords();
  AdjustFirstRecord(GetPriorRecords());
}

void TDataSet::MoveBuffer(int curIndex, int newIndex) {
  if (curIndex < newIndex)
    std::rotate(FBuffers.begin() + curIndex, FBuffers.begin() + curIndex + 1,
                FBuffers.begin() + newIndex + 1);
  else if (curIndex > newIndex)
    std::rotate(FBuffers.begin() + newIndex, FBuffers.begin() + curIndex,
                FBuffers.begin() + curIndex + 1);
}

void TDataSet::ActivateBuffers() {
  FRecordCount = 1;
  FActiveRecord = 0;
  FCurrentRecord = 0;
  FBOF = false;
  FEOF = false;
}

void TDataSet::ClearBuffers() {
  FRecordCount = 0;
  FActiveRecord = 0;
  FCurrentRecord = -1;
  FBOF = true;
  FEOF = true;
}

void TDataSet::SetCurrentRecord(int index) {
  if (FCurrentRecord == index) return;
  TRecordBuffer buffer = FBuffers[index];
  switch (GetBookmarkFlag(buffer)) {
    case bfCurrent:
    case bfInserted: InternalSetToRecord(buffer); break;
    case bfBOF: InternalFirst(); break;
    case bfEOF: InternalLast(); break;
  }
  FCurrentRecord = index;
}

void TDataSet::UpdateCursorPos() {
  if (FRecordCount > 0) SetCurrentRecord(FActiveRecord);
}

bool TDataSet::GetNextRecord() {
  if (FBuffers.empty()) return false;
  TGetMode mode = gmNext;
  if (FRecordCount > 0) {
    SetCurrentRecord(FRecordCount - 1);
    // The record an insert stands before is still unread below it.
    if (FState == dsInsert && FCurrentRecord == FActiveRecord &&
        GetBookmarkFlag(ActiveBuffer()) == bfCurrent)
      mode = gmCurrent;
  }
  if (GetRecord(FBuffers[FRecordCount], mode, true) != grOK) {
    CursorPosChanged();
    return false;
  }
  if (FRecordCount == 0)
    ActivateBuffers();
  else if (FRecordCount < FBufferCount)
    ++FRecordCount;
  else
    MoveBuffer(0, FRecordCount);
  FCurrentRecord = FRecordCount - 1;
  return true;
}

bool TDataSet::GetPriorRecord() {
  if (FBuffers.empty()) return false;
  if (FRecordCount > 0) SetCurrentRecord(0);
  if (GetRecord(FBuffers[FRecordCount], gmPrior, true) != grOK) {
    CursorPosChanged();
    return false;
  }
  if (FRecordCount == 0) {
    ActivateBuffers();
  } else {
    MoveBuffer(FRecordCount, 0);
    if (FRecordCount < FBufferCount) {
      ++FRecordCount;
      ++FActiveRecord;
    }
  }
  FCurrentRecord = 0;
  return true;
}

int TDataSet::GetNextRecords() {
  int count = 0;
  while (FRecordCount < FBufferCount && GetNextRecord()) ++count;
  return count;
}

int TDataSet::GetPriorRecords() {
  int count = 0;
  while (FRecordCount < FBufferCount && GetPriorRecord()) ++count;
  return count;
}

void TDataSet::Resync(TResyncMode mode) {
  if (FBuffers.empty()) return;
  if (mode & rmExact) {
    CursorPosChanged();
    if (GetRecord(TempBuffer(), gmCurrent, true) != grOK) DatabaseError(SRecordNotFound, FName);
  } else if (GetRecord(TempBuffer(), gmCurrent, false) != grOK &&
             GetRecord(TempBuffer(), gmNext, false) != grOK &&
             GetRecord(TempBuffer(), gmPrior, false) != grOK) {
    ClearBuffers();
    DataEvent(deDataSetChange, 0);
    return;
  }
  int count = (mode & rmCenter) ? (FBufferCount - 1) / 2 : FActiveRecord;
  MoveBuffer(FRecordCount, 0);
  ActivateBuffers();
  try {
    while (count > 0 && GetPriorRecord()) --count;
    GetNextRecords();
    GetPriorRecords();
  } catch (...) {
    DataEvent(deDataSetChange, 0);
    throw;
  }
  DataEvent(deDataSetChange, 0);
}

// ---- Navigation ---------------------------------------------------------------------------

void TDataSet::First() {
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  try {
    InternalFirst();
    GetNextRecord();
    GetNextRecords();
  } catch (...) {
    FBOF = true;
    DataEvent(deDataSetChange, 0);
    throw;
  }
  FBOF = true;
  DataEvent(deDataSetChange, 0);
  DoAfterScroll();
}

void TDataSet::Last() {
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  try {
    InternalLast();
    GetPriorRecord();
    GetPriorRecords();
  } catch (...) {
    FEOF = true;
    DataEvent(deDataSetChange, 0);
    throw;
  }
  FEOF = true;
  DataEvent(deDataSetChange, 0);
  DoAfterScroll();
}

int TDataSet::MoveBy(int distance) {
  CheckBrowseMode();
  int moved = 0;
  if (!((distance > 0 && !FEOF) || (distance < 0 && !FBOF))) return 0;
  DoBeforeScroll();
  FBOF = false;
  FEOF = false;
  int scrollCount = 0;  // how far the ring's contents moved: a record in buffer i is now in i + it
  try {
    for (; distance > 0; --distance, ++moved) {
      if (FActiveRecord < FRecordCount - 1) {
        ++FActiveRecord;
        continue;
      }
      bool ringFull = FRecordCount >= FBufferCount;
      if (!GetNextRecord()) {
        FEOF = true;
        break;
      }
      if (ringFull) --scrollCount;
      else ++FActiveRecord;
    }
    for (; distance < 0; ++distance, --moved) {
      if (FActiveRecord > 0) {
        --FActiveRecord;
        continue;
      }
      bool ringFull = FRecordCount >= FBufferCount;
      if (!GetPriorRecord()) {
        FBOF = true;
        break;
      }
      if (ringFull) ++scrollCount;
      else FActiveRecord = 0;  // the record came in front; GetPriorRecord shifted the rest
    }
  } catch (...) {
    DataEvent(deDataSetScroll, scrollCount);
    throw;
  }
  DataEvent(deDataSetScroll, scrollCount);
  DoAfterScroll();
  return moved;
}
