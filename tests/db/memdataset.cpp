// The in-memory test dataset: the framework's protocol over a vector of rows.
#include "tests/db/memdataset.h"

#include <algorithm>
#include <cstring>

namespace {

// Column types stored as integers of some width, read and written through ReadInt and WriteInt.
bool IsInteger(TFieldType type) {
  return type == ftSmallint || type == ftInteger || type == ftWord || type == ftAutoInc ||
         type == ftLargeint;
}

// Widths by type: Smallint 2 signed bytes, Word 2 unsigned, Largeint 8, everything else 4 signed;
// memcpy lets the value sit at any byte offset.
int64_t ReadInt(const uint8_t* p, TFieldType type) {
  int16_t i16; uint16_t u16; int32_t i32; int64_t i64;
  switch (type) {
    case ftSmallint: std::memcpy(&i16, p, 2); return i16;
    case ftWord: std::memcpy(&u16, p, 2); return u16;
    case ftLargeint: std::memcpy(&i64, p, 8); return i64;
    default: std::memcpy(&i32, p, 4); return i32;
  }
}

// Narrowing keeps the low bits, and Word shares the 16-bit path: 65535 written as ftWord stores
// bytes FF FF, which ReadInt reads back as 65535.
void WriteInt(uint8_t* p, TFieldType type, int64_t value) {
  int16_t i16 = static_cast<int16_t>(value);
  int32_t i32 = static_cast<int32_t>(value);
  switch (type) {
    case ftSmallint:
    case ftWord: std::memcpy(p, &i16, 2); break;
    case ftLargeint: std::memcpy(p, &value, 8); break;
    default: std::memcpy(p, &i32, 4); break;
  }
}

}  // namespace

// A blob value being read or written; a write lands in the active buffer when released.
class TMemBlobStream : public TBlobStream {
public:
  TMemBlobStream(TMemDataSet* dataSet, TField* field, TBlobStreamMode mode)
      : FDataSet(dataSet), FField(field), FMode(mode) {}
  // In a write mode the stream's bytes become a new FBlobs entry whose index is stored in the
  // field; earlier entries are kept, not replaced. The stream deletes itself, so it must not be
  // touched after Release.
  void Release() override {
    if (FMode != bmRead) {
      FDataSet->FBlobs.emplace_back(reinterpret_cast<const char*>(Memory()),
                                    static_cast<size_t>(Size()));
      int32_t index = static_cast<int32_t>(FDataSet->FBlobs.size() - 1);
      FDataSet->SetFieldData(FField, &index);
    }
    delete this;
  }

private:
  TMemDataSet* FDataSet;
  TField* FField;
  TBlobStreamMode FMode;
};

TMemDataSet::TMemDataSet(std::vector<TMemColumn> columns, std::string name)
    : TDataSet(std::move(name)), FColumns(std::move(columns)) {
  // A bookmark is the row's 4-byte id, copied from the start of a record buffer.
  SetBookmarkSize(4);
}

TMemDataSet::~TMemDataSet() { Close(); }

// Bytes a column takes in a row after its null flag: strings add one for the terminating zero,
// memos and blobs hold a 4-byte index into FBlobs, dates a 4-byte day number, and other types take
// 8.
int TMemDataSet::ColumnSize(int column) const {
  const TMemColumn& c = FColumns[column];
  switch (c.Type) {
    case ftString: return c.Size + 1;
    case ftBytes: return c.Size;
    case ftSmallint: case ftWord: case ftBoolean: return 2;
    case ftInteger: case ftAutoInc: case ftDate: case ftTime: case ftMemo: case ftBlob: return 4;
    default: return 8;
  }
}

// Each column is preceded by a one-byte null flag; with a 12-character string first, the second
// column starts at 1 + 13 = 14.
int TMemDataSet::ColumnOffset(int column) const {
  int offset = 0;
  for (int i = 0; i < column; ++i) offset += 1 + ColumnSize(i);
  return offset;
}

void TMemDataSet::AddRow(const std::vector<TVariant>& values) {
  // Each row gets a new id, and its zeroed bytes leave every column null until a value is written.
  TRow row{FNextId++, std::vector<uint8_t>(static_cast<size_t>(RecordSize()), 0)};
  for (size_t i = 0; i < values.size(); ++i) {
    const TVariant& v = values[i];
    if (v.IsNull()) continue;
    uint8_t* slot = row.Bytes.data() + ColumnOffset(static_cast<int>(i));
    slot[0] = 1;
    TFieldType type = FColumns[i].Type;
    if (type == ftString) {
      // Text longer than the column is cut to its size; copying c_str() with one extra byte also
      // writes the terminator.
      std::string s = v.AsString().substr(0, static_cast<size_t>(FColumns[i].Size));
      std::memcpy(slot + 1, s.c_str(), s.size() + 1);
    } else if (IsInteger(type)) {
      WriteInt(slot + 1, type, v.AsInt64());
    } else if (type == ftBoolean) {
      int16_t b = v.AsBoolean() ? 1 : 0;
      std::memcpy(slot + 1, &b, 2);
    } else if (type == ftBytes) {
      // copy writes at most Size characters and no terminator; a shorter value leaves the
      // remaining zero bytes.
      v.AsString().copy(reinterpret_cast<char*>(slot + 1), static_cast<size_t>(FColumns[i].Size));
    } else if (type == ftMemo || type == ftBlob) {
      FBlobs.push_back(v.AsString());
      int32_t index = static_cast<int32_t>(FBlobs.size() - 1);
      std::memcpy(slot + 1, &index, 4);
    } else if (type == ftDate) {
      // Only the day number of the timestamp is kept.
      int32_t day = DateTimeToTimeStamp(v.AsDateTime()).Date;
      std::memcpy(slot + 1, &day, 4);
    } else {
      double d = v.AsDouble();
      std::memcpy(slot + 1, &d, 8);
    }
  }
  FRows.push_back(std::move(row));
}

// ---- Buffers and cursor -------------------------------------------------------------------

TRecordBuffer TMemDataSet::AllocRecordBuffer() {
  // Layout: a HeaderSize header holding the row id at 0, the bookmark flag at 4 and the row index
  // at 5, then the row bytes, then the calculated fields; the trailing () zeroes it all.
  return new uint8_t[static_cast<size_t>(HeaderSize + RecordSize() + CalcFieldsSize())]();
}

void TMemDataSet::FreeRecordBuffer(TRecordBuffer& buffer) {
  delete[] buffer;
  buffer = nullptr;
}

int32_t TMemDataSet::BufferId(TRecordBuffer buffer) const {
  int32_t id;
  std::memcpy(&id, buffer, 4);
  return id;
}

// Linear search by id; -1 when the row is gone.
int TMemDataSet::IndexOfId(int32_t id) const {
  for (int i = 0; i < RowCount(); ++i)
    if (FRows[i].Id == id) return i;
  return -1;
}

// Steps until a record passes the filter. Next and Prior clamp the cursor to -1 and RowCount so
// repeated calls at an end keep answering EOF or BOF; Current does not step, and answers grError
// when the cursor is out of range or the record is rejected.
TGetResult TMemDataSet::GetRecord(TRecordBuffer buffer, TGetMode mode, bool) {
  for (;;) {
    if (mode == gmNext) {
      FCursor = std::min(FCursor + 1, RowCount());
      if (FCursor == RowCount()) return grEOF;
    } else if (mode == gmPrior) {
      FCursor = std::max(FCursor - 1, -1);
      if (FCursor < 0) return grBOF;
    } else if (FCursor < 0 || FCursor >= RowCount()) {
      return grError;
    }
    const TRow& row = FRows[FCursor];
    std::memcpy(buffer, &row.Id, 4);
    buffer[4] = bfCurrent;
    // The row index lets InternalSetToRecord find the position again once the id is gone.
    std::memcpy(buffer + 5, &FCursor, 4);
    std::memcpy(buffer + HeaderSize, row.Bytes.data(), row.Bytes.size());
    // Calculated fields are filled before filtering so the filter event can read them.
    GetCalcFields(buffer);
    bool accept = true;
    if (Filtered() && OnFilterRecord) {
      TRecordBuffer savedBuffer = FilterBuffer();
      // The event reads fields through the filter buffer in the dsFilter state; both are restored
      // even if it throws.
      TDataSetState saved = SetTempState(dsFilter);
      SetFilterBuffer(buffer);
      try {
        OnFilterRecord(this, accept);
      } catch (...) {
        RestoreState(saved);
        SetFilterBuffer(savedBuffer);
        throw;
      }
      RestoreState(saved);
      SetFilterBuffer(savedBuffer);
    }
    if (accept) return grOK;
    if (mode == gmCurrent) return grError;
  }
}

void TMemDataSet::InternalOpen() {
  // Clearing Updated makes UpdateFieldDefs rebuild the definitions from the columns on every open.
  FieldDefs().Updated = false;
  UpdateFieldDefs();
  // Fields are created only when there are no persistent ones, and both kinds are bound to their
  // columns before the cursor is placed before the first row.
  if (DefaultFields()) CreateFields();
  BindFields(true);
  FOpen = true;
  FCursor = -1;
}

void TMemDataSet::InternalClose() {
  BindFields(false);
  if (DefaultFields()) DestroyFields();
  FOpen = false;
}

// Only string and bytes definitions carry a size; other types have a fixed width.
void TMemDataSet::InternalInitFieldDefs() {
  FieldDefs().Clear();
  for (const TMemColumn& c : FColumns)
    FieldDefs().Add(c.Name, c.Type, c.Type == ftString || c.Type == ftBytes ? c.Size : 0);
}

void TMemDataSet::InternalGotoBookmark(const void* bookmark) {
  int32_t id;
  std::memcpy(&id, bookmark, 4);
  FCursor = IndexOfId(id);  // -1 when gone: reading the current record then fails
}

void TMemDataSet::InternalSetToRecord(TRecordBuffer buffer) {
  // An inserted buffer carries the bookmark of the record it stands before. A record removed
  // by someone else leaves its position, where its successor now stands.
  int index = IndexOfId(BufferId(buffer));
  if (index < 0 && GetBookmarkFlag(buffer) == bfCurrent) {
    std::memcpy(&index, buffer + 5, 4);
    // If the removed row was the last, the stored index now equals RowCount: past the end.
    index = std::min(index, RowCount());
  }
  if (index >= 0) FCursor = index;
}

void TMemDataSet::InternalInitRecord(TRecordBuffer buffer) {
  std::memset(buffer, 0, static_cast<size_t>(HeaderSize + RecordSize()));
}

void TMemDataSet::InternalAddRecord(TRecordBuffer buffer, bool) {
  // The buffer's row bytes are appended as a new row with a new id, which becomes the current one.
  FRows.push_back({FNextId++, std::vector<uint8_t>(buffer + HeaderSize,
                                                   buffer + HeaderSize + RecordSize())});
  FCursor = RowCount() - 1;
}

// PostCalls counts every call and FailPosts makes each call throw, so tests can check and break
// posting.
void TMemDataSet::InternalPost() {
  ++PostCalls;
  if (FailPosts) throw EDatabaseError("Disk full");
  TRecordBuffer buffer = ActiveBuffer();
  std::vector<uint8_t> bytes(buffer + HeaderSize, buffer + HeaderSize + RecordSize());
  // In edit the row with the buffer's id is overwritten in place.
  if (State() == dsEdit) {
    FRows[IndexOfId(BufferId(buffer))].Bytes = std::move(bytes);
    return;
  }
  // An inserted buffer carries the id of the row it stands before, so the new row goes at that
  // row's index; otherwise it is appended.
  int at = GetBookmarkFlag(buffer) == bfInserted ? IndexOfId(BufferId(buffer)) : -1;
  if (at < 0) at = RowCount();
  FRows.insert(FRows.begin() + at, TRow{FNextId++, std::move(bytes)});
  FCursor = at;
}

// Removes the row under the cursor; the cursor then indexes the row that followed.
void TMemDataSet::InternalDelete() { FRows.erase(FRows.begin() + FCursor); }

// The 1-based position of the buffer's row among all stored rows, so filtered-out rows still
// count; 0 for an inserted buffer or no buffer.
int TMemDataSet::GetRecNo() {
  TRecordBuffer buffer = State() == dsCalcFields ? CalcBuffer() : CurrentFieldBuffer();
  if (!buffer || GetBookmarkFlag(buffer) != bfCurrent) return 0;
  return IndexOfId(BufferId(buffer)) + 1;
}

void TMemDataSet::SetRecNo(int value) {
  CheckBrowseMode();
  // Asking for the current number does nothing and fires no scroll events.
  if (value == RecNo()) return;
  DoBeforeScroll();
  FCursor = value - 1;
  CursorPosChanged();
  Resync(0);
  DoAfterScroll();
}

void TMemDataSet::SetFiltered(bool value) {
  if (value == Filtered()) return;
  TDataSet::SetFiltered(value);
  // The refresh fetches again through GetRecord so the new filter setting shows at once.
  if (Active()) Refresh();
}

void TMemDataSet::GetBookmarkData(TRecordBuffer buffer, void* data) { std::memcpy(data, buffer, 4); }
void TMemDataSet::SetBookmarkData(TRecordBuffer buffer, const void* data) { std::memcpy(buffer, data, 4); }
TBookmarkFlag TMemDataSet::GetBookmarkFlag(TRecordBuffer buffer) { return static_cast<TBookmarkFlag>(buffer[4]); }
void TMemDataSet::SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag value) { buffer[4] = value; }

// Zeroes the calculated area, leaving every calculated field null before OnCalcFields runs.
void TMemDataSet::ClearCalcFields(TRecordBuffer buffer) {
  std::memset(buffer + HeaderSize + RecordSize(), 0, static_cast<size_t>(CalcFieldsSize()));
}

// ---- Field data ---------------------------------------------------------------------------

bool TMemDataSet::GetFieldData(TField* field, void* buffer) {
  TRecordBuffer record = CurrentFieldBuffer();
  if (!record) return false;
  const uint8_t* slot;
  TFieldType stored;
  int size;
  if (field->FieldNo() > 0) {
    int column = field->FieldNo() - 1;
    slot = record + HeaderSize + ColumnOffset(column);
    stored = FColumns[column].Type;
    size = ColumnSize(column);
  } else {
    slot = record + HeaderSize + RecordSize() + field->Offset();
    stored = field->DataType();
    size = field->DataSize();
  }
  if (!slot[0]) return false;
  if (!buffer) return true;
  // Integers pass through int64, so a field of another width in the integer family can read the
  // column.
  if (IsInteger(stored))
    WriteInt(static_cast<uint8_t*>(buffer), field->DataType(), ReadInt(slot + 1, stored));
  else if (stored == ftString)
    std::strcpy(static_cast<char*>(buffer), reinterpret_cast<const char*>(slot + 1));
  else
    std::memcpy(buffer, slot + 1, static_cast<size_t>(size));
  return true;
}

// Writes the value the same way GetFieldData reads it; a null buffer clears the flag and zeroes
// the slot.
void TMemDataSet::SetFieldData(TField* field, const void* buffer) {
  TRecordBuffer record = CurrentFieldBuffer();
  uint8_t* slot;
  TFieldType stored;
  int size;
  if (field->FieldNo() > 0) {
    int column = field->FieldNo() - 1;
    slot = record + HeaderSize + ColumnOffset(column);
    stored = FColumns[column].Type;
    size = ColumnSize(column);
  } else {
    slot = record + HeaderSize + RecordSize() + field->Offset();
    stored = field->DataType();
    size = field->DataSize();
  }
  slot[0] = buffer != nullptr;
  std::memset(slot + 1, 0, static_cast<size_t>(size));
  if (buffer) {
    if (IsInteger(stored))
      WriteInt(slot + 1, stored, ReadInt(static_cast<const uint8_t*>(buffer), field->DataType()));
    else if (stored == ftString)
      std::strncpy(reinterpret_cast<char*>(slot + 1), static_cast<const char*>(buffer),
                   static_cast<size_t>(size - 1));
    else
      std::memcpy(slot + 1, buffer, static_cast<size_t>(size));
  }
  // Writes made while calculating, filtering or setting a new value send no field-change event.
  TDataSetState state = State();
  if (state != dsCalcFields && state != dsFilter && state != dsNewValue)
    DataEvent(deFieldChange, reinterpret_cast<intptr_t>(field));
}

// Writing needs edit or insert state. Read and read-write streams start with the field's current
// blob copied in; a write-only stream or a null field starts empty. The position is reset so
// reading begins at the first byte.
TBlobStreamPtr TMemDataSet::CreateBlobStream(TField* field, TBlobStreamMode mode) {
  if (mode != bmRead && State() != dsEdit && State() != dsInsert)
    DatabaseError(SNotEditing, Name());
  TBlobStreamPtr stream(new TMemBlobStream(this, field, mode));
  int32_t index;
  if (mode != bmWrite && GetFieldData(field, &index))
    stream->WriteBuffer(FBlobs[index].data(), static_cast<int64_t>(FBlobs[index].size()));
  stream->SetPosition(0);
  return stream;
}
