// TDataSet: the framework's dataset. It owns the states, the ring of record buffers the data
// links look at, navigation, editing, events, bookmarks and the field list; a subclass
// (TDbf, or a test dataset) supplies the records through the protected virtual protocol below.
// One thread; every call comes from the user-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/blobstream.h"
#include "platform/db/dbconsts.h"
#include "platform/db/fields.h"
#include "platform/db/variant.h"

class TDataSource;
class TDataLink;

enum TDataSetState {
  dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter, dsNewValue
};

// What a dataset tells its data sources and links. Info: deFieldChange and deFocusControl
// carry the TField* (reinterpret_cast); deDataSetScroll the number of buffers the ring moved
// (a record that was in buffer i is now in buffer i + Info); deUpdateState the prior state.
enum TDataEvent {
  deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll, deLayoutChange,
  deUpdateRecord, deUpdateState, deCheckBrowseMode, dePropertyChange, deFieldListChange,
  deFocusControl
};

enum TGetMode { gmCurrent, gmNext, gmPrior };
enum TGetResult { grOK, grBOF, grEOF, grError };
// A buffer's place: a record (bfCurrent), the crack before the first or after the last
// record (bfBOF, bfEOF), or a record being inserted (bfInserted). Ordinals 0..3 are stored.
enum TBookmarkFlag : uint8_t { bfCurrent, bfBOF, bfEOF, bfInserted };

enum TResyncModeFlag : unsigned { rmExact = 1, rmCenter = 2 };
using TResyncMode = unsigned;
enum TLocateOption : unsigned { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = unsigned;
enum TFilterOption : unsigned { foCaseInsensitive = 1, foNoPartialCompare = 2 };
using TFilterOptions = unsigned;

using TRecordBuffer = uint8_t*;
// BookmarkSize bytes; empty means "no bookmark".
using TBookmark = std::vector<uint8_t>;

class TDataSet {
public:
  using TDataSetNotifyEvent = std::function<void(TDataSet* DataSet)>;
  using TFilterRecordEvent = std::function<void(TDataSet* DataSet, bool& Accept)>;

  explicit TDataSet(std::string name = {});
  // REQUIRES: the dataset is closed. The base destructor cannot reach the subclass's
  // InternalClose or FreeRecordBuffer, so every subclass destructor calls Close() first.
  virtual ~TDataSet();
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;

  // Prefix of the dataset's error messages ("DSKWOR1: Field 'X' not found").
  const std::string& Name() const { return FName; }
  void SetName(std::string name) { FName = std::move(name); }

  // -- Open and close. Open: BeforeOpen, InternalOpen, buffers filled, browse, AfterOpen,
  // AfterScroll (when not empty). An EAbort from BeforeOpen or InternalOpen leaves the dataset
  // closed, silently. Close: BeforeClose, inactive, InternalClose, AfterClose; a pending edit
  // is dropped, not posted.
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  bool Active() const { return FState != dsInactive; }
  void SetActive(bool value);
  TDataSetState State() const { return FState; }

  // -- Fields. Persistent fields are added before opening and bound by name at open; a
  // dataset without them gets default fields, one per definition, destroyed at close.
  TFields& Fields() { return FFields; }
  const TFields& Fields() const { return FFields; }
  int FieldCount() const { return FFields.Count(); }
  TField* FindField(std::string_view name) const { return FFields.FindField(name); }
  TField* FieldByName(std::string_view name) const { return FFields.FieldByName(name); }
  TFieldDefs& FieldDefs() { return FFieldDefs; }
  // Rebuilds the definitions when out of date (InitFieldDefs), opening the table briefly
  // if the subclass needs to.
  void UpdateFieldDefs();
  bool DefaultFields() const { return FDefaultFields; }

  // -- Navigation (check browse mode first: a pending edit is posted when modified, else
  // cancelled). Each fires BeforeScroll/AfterScroll.
  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  // Returns the distance actually moved.
  int MoveBy(int distance);
  bool Bof() const { return FBOF; }
  bool Eof() const { return FEOF; }
  bool IsEmpty() const { return FActiveRecord >= FRecordCount; }
  int RecNo() { return GetRecNo(); }
  // Default: nothing. A dataset that can position by number does CheckBrowseMode,
  // BeforeScroll, positions, CursorPosChanged, Resync(0), AfterScroll.
  virtual void SetRecNo(int) {}
  int RecordCount() { return GetRecordCount(); }

  // -- Editing. Edit of an empty dataset inserts. Post in browse state raises SNotEditing.
  void Edit();
  void Insert();
  void Append();
  void Post();
  void Cancel();
  void Delete();
  void CheckBrowseMode();
  // Tells the links to write their pending control values into the fields (deUpdateRecord).
  // REQUIRES: edit or insert state (else SNotEditing).
  void UpdateRecord();
  bool Modified() const { return FModified; }
  bool CanModify() { return GetCanModify(); }

  // -- Re-reading
  void Refresh();
  // Refills the buffers around the cursor. rmExact: the cursor's record must still be
  // readable ("Record not found"); otherwise the nearest acceptable record is taken, next
  // before prior. rmCenter puts the current record mid-window instead of keeping its row.
  void Resync(TResyncMode mode);

  // -- Controls: while disabled, links get no notifications; enabling sends one
  // deDataSetChange (and the state change when the state moved meanwhile).
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return FDisableCount != 0; }

  // -- Filtering. The framework keeps the settings; the subclass applies them in GetRecord
  // (OnFilterRecord in dsFilter state over FilterBuffer()). The setters store the value; a
  // dataset overrides them to recompile and refresh.
  const std::string& Filter() const { return FFilterText; }
  virtual void SetFilterText(const std::string& text) { FFilterText = text; }
  bool Filtered() const { return FFiltered; }
  virtual void SetFiltered(bool value) { FFiltered = value; }
  TFilterOptions FilterOptions() const { return FFilterOptions; }
  virtual void SetFilterOptions(TFilterOptions value) { FFilterOptions = value; }
  bool FindFirst() { return FindRecord(true, true); }
  bool FindLast() { return FindRecord(true, false); }
  bool FindNext() { return FindRecord(false, true); }
  bool FindPrior() { return FindRecord(false, false); }

  // -- Searching. KeyFields are names separated by ";"; several fields take a VarArrayOf.
  // Locate moves to the first matching record (filters apply); string fields compare with
  // loCaseInsensitive ignoring ASCII case, and with loPartialKey the last key field matches
  // a value that begins its text. Lookup answers the result field(s) of the first match
  // (Null when none) without moving.
  virtual bool Locate(std::string_view keyFields, const TVariant& keyValues,
                      TLocateOptions options);
  virtual TVariant Lookup(std::string_view keyFields, const TVariant& keyValues,
                          std::string_view resultFields);

  // -- Bookmarks
  TBookmark GetBookmark();
  // Empty bookmarks are ignored; one that no longer exists raises "Record not found".
  void GotoBookmark(const TBookmark& bookmark);
  virtual bool BookmarkValid(const TBookmark& bookmark);
  // Empty sorts after non-empty; two empty are equal. Default: byte order.
  virtual int CompareBookmarks(const TBookmark& a, const TBookmark& b);

  // -- Protocol entry points that are public in the platform's framework
  // Field data of the current record (see fields.h for buffer formats). The two-argument
  // forms are the native forms; the framework reads and writes through the three-argument
  // forms with NativeFormat false, whose default converts ftDate and ftTime between the
  // native form and a TDateTime and otherwise forwards to the two-argument forms.
  // GetFieldData answers whether the field has a value; Buffer may be nullptr (just ask).
  virtual bool GetFieldData(TField* field, void* buffer) = 0;
  virtual bool GetFieldData(TField* field, void* buffer, bool nativeFormat);
  // A large-integer field's stored number that its 64 bits cannot hold (other programs write
  // wider ones): true with its nearest double; false for any other value and for null.
  // Default: false.
  virtual bool GetFieldBeyondRange(TField* field, double& nearest);
  // Buffer nullptr stores null. REQUIRES: the framework's checks done (TField::SetData).
  // A dataset calls DataEvent(deFieldChange, field) afterwards unless the state is
  // dsCalcFields, dsFilter or dsNewValue.
  virtual void SetFieldData(TField* field, const void* buffer) = 0;
  virtual void SetFieldData(TField* field, const void* buffer, bool nativeFormat);
  // The blob field's bytes in the current record. bmWrite and bmReadWrite REQUIRE edit or
  // insert state (SNotEditing). Default: raises SFieldAccessError (no blob support).
  virtual TBlobStreamPtr CreateBlobStream(TField* field, TBlobStreamMode mode);
  // Translates zero-terminated text between the program's code page and the table's
  // (toOem: towards the table). Dest may equal Src and has room for strlen(Src) + 1 bytes.
  // Returns the bytes written without the 0. Default: plain copy.
  virtual int Translate(const char* src, char* dest, bool toOem);
  virtual uint16_t GetRecordSize() { return 0; }
  // The source a detail dataset follows (master link), for circular-link checks.
  virtual TDataSource* GetDataSource() const { return nullptr; }

  // Notifies the data sources (and so the links) of an event; used by subclasses and fields.
  void DataEvent(TDataEvent event, intptr_t info);

  // -- Events. An EAbort from a Before* handler (Abort()) stops the operation silently: the
  // dataset stays as it was and the EAbort reaches the caller, whose handler shows nothing.
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  TDataSetNotifyEvent BeforeRefresh, AfterRefresh;
  TDataSetNotifyEvent OnNewRecord;   // insert state; may set field values
  TDataSetNotifyEvent OnCalcFields;  // dsCalcFields state; sets calculated fields
  TFilterRecordEvent OnFilterRecord;
  bool AutoCalcFields = true;

protected:
  // ================= The protocol a dataset implements =====================================
  // Record buffers: the framework asks for BufferCount()+1 of them (one spare for inserts and
  // searches) after InternalOpen, and never looks inside except through the calls below.
  virtual TRecordBuffer AllocRecordBuffer() = 0;
  // Sets buffer to nullptr.
  virtual void FreeRecordBuffer(TRecordBuffer& buffer) = 0;
  // Reads the next/prior/current acceptable record (filters and deleted records are the
  // dataset's to skip) into buffer and sets its bookmark data and flag bfCurrent. gmCurrent
  // answers grError when the cursor's record is not acceptable; gmNext/gmPrior answer grEOF/
  // grBOF at the ends (the cursor then stays past that end). DoCheck: raise on read errors.
  virtual TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) = 0;

  // Opens the table; builds FieldDefs (UpdateFieldDefs), creates default fields when
  // DefaultFields(), BindFields(true); leaves the cursor before the first record.
  // Raise EAbort to refuse silently.
  virtual void InternalOpen() = 0;
  // Releases everything InternalOpen made: BindFields(false); DestroyFields() when
  // DefaultFields().
  virtual void InternalClose() = 0;
  virtual bool IsCursorOpen() const = 0;
  // Fills FieldDefs() from the table (opening it briefly when closed).
  virtual void InternalInitFieldDefs() = 0;
  virtual void InitFieldDefs() { InternalInitFieldDefs(); }

  // Cursor positioning: before the first / after the last record.
  virtual void InternalFirst() = 0;
  virtual void InternalLast() = 0;
  // Data: BookmarkSize() bytes.
  virtual void InternalGotoBookmark(const void* bookmark) = 0;
  // Puts the cursor on the record held in buffer (not for bfInserted buffers).
  virtual void InternalSetToRecord(TRecordBuffer buffer) = 0;

  // Blank new record (calc area is cleared by the framework through ClearCalcFields).
  virtual void InternalInitRecord(TRecordBuffer buffer) = 0;
  // Adds the record held in buffer straight to the table (bulk loaders); Insert/Append go
  // through InternalInsert + InternalPost instead.
  virtual void InternalAddRecord(TRecordBuffer buffer, bool append) = 0;
  // Called in edit state for edit, in insert state for a new record; writes the active
  // buffer. After it the framework resyncs, so the cursor must be on the written record.
  virtual void InternalPost() = 0;
  virtual void InternalCancel() {}
  // Prepares editing of the active record (locking, re-reading). The cursor is on it.
  virtual void InternalEdit() {}
  virtual void InternalInsert() {}
  // Removes the active record; the cursor is on it, and the framework resyncs afterwards.
  virtual void InternalDelete() = 0;
  // Drops caches so that the next reads see the table as it is.
  virtual void InternalRefresh() {}

  // Record numbers: -1 when unknown.
  virtual int GetRecNo() { return -1; }
  virtual int GetRecordCount() { return -1; }

  virtual void GetBookmarkData(TRecordBuffer buffer, void* data) = 0;
  virtual void SetBookmarkData(TRecordBuffer buffer, const void* data) = 0;
  virtual TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) = 0;
  virtual void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag value) = 0;

  virtual bool GetCanModify() { return true; }
  // Empties the calc area of a buffer (CalcFieldsSize() bytes).
  virtual void ClearCalcFields(TRecordBuffer) {}

  // Find next/prior record that passes the filter (even when not Filtered). Default: none.
  virtual bool FindRecord(bool, bool) { return false; }

  // ================= Services for the dataset implementation ===============================
  // The buffer of the current record; REQUIRES records present (or edit/insert state).
  TRecordBuffer ActiveBuffer() const { return FBuffers[FActiveRecord]; }
  // The buffer OnCalcFields works on (dsCalcFields): one of the ring's, not a separate one.
  TRecordBuffer CalcBuffer() const { return FCalcBuffer; }
  // The spare buffer, free for searches; its content does not survive navigation.
  TRecordBuffer TempBuffer() const { return FBuffers[FRecordCount]; }
  // The buffer fields read in dsFilter state; set by whoever enters that state.
  TRecordBuffer FilterBuffer() const { return FFilterBuffer; }
  void SetFilterBuffer(TRecordBuffer buffer) { FFilterBuffer = buffer; }
  // The buffer fields read now: calc buffer, filter buffer, or the active buffer; nullptr
  // when the dataset is empty in browse state.
  TRecordBuffer CurrentFieldBuffer() const;
  int BufferCount() const { return FBufferCount; }
  int BookmarkSize() const { return FBookmarkSize; }
  void SetBookmarkSize(int size) { FBookmarkSize = size; }
  // Bytes of the calc area: per calculated field one flag byte + DataSize().
  int CalcFieldsSize() const { return FCalcFieldsSize; }

  // The cursor no longer matches the buffers (after moving it behind the framework's back).
  void CursorPosChanged() { FCurrentRecord = -1; }
  // Brings the cursor to the active record.
  void UpdateCursorPos();
  void SetState(TDataSetState value);
  // A short-lived state (dsFilter, dsCalcFields, dsNewValue) that sends no notifications.
  TDataSetState SetTempState(TDataSetState value);
  void RestoreState(TDataSetState saved);
  void SetModified(bool value) { FModified = value; }
  // Runs OnCalcFields for buffer in dsCalcFields (ClearCalcFields first); no-op without
  // calculated fields.
  void GetCalcFields(TRecordBuffer buffer);

  void CreateFields();
  void DestroyFields();
  // Binding: each data field finds its definition by name (SFieldNotFound), checks the type
  // (SFieldTypeMismatch; the integer family binds across sizes) and takes its FieldNo;
  // calculated fields get their calc-area offsets.
  void BindFields(bool binding);
  // The fields named in "A;B;C" (SFieldNotFound for an unknown name).
  std::vector<TField*> GetFieldList(std::string_view fieldNames) const;
  // Whether the fields, read as they read now, match the values as Locate compares them (one
  // value per field; loPartialKey on the last field only).
  bool KeyFieldsMatch(const std::vector<TField*>& fields, const std::vector<TVariant>& values,
                      TLocateOptions options) const;
  // The fields' values as Lookup answers them: one value, or an array of them.
  TVariant FieldValues(const std::vector<TField*>& fields) const;

  void CheckActive() const;
  void CheckInactive() const;
  void CheckCanModify();
  void DoBeforeScroll() { Fire(BeforeScroll); }
  void DoAfterScroll() { Fire(AfterScroll); }

private:
  friend class TDataLink;
  friend class TDataSource;
  friend class TField;

  void Fire(const TDataSetNotifyEvent& event) { if (event) event(this); }
  void OpenCursor();
  void CloseCursor();
  void SetBufListSize(int size);
  void UpdateBufferCount();
  void SetBufferCount(int value);
  void AdjustFirstRecord(int delta);
  void MoveBuffer(int curIndex, int newIndex);
  void ActivateBuffers();
  void ClearBuffers();
  void SetCurrentRecord(int index);
  bool GetNextRecord();
  bool GetPriorRecord();
  int GetNextRecords();
  int GetPriorRecords();
  void BeginInsertAppend();
  void EndInsertAppend();
  void InitRecord(TRecordBuffer buffer);
  void CheckRequiredFields();
  bool BookmarkAvailable();
  // Walks the records from the first into TempBuffer() until one matches; the cursor stays
  // on it and onFound runs with the fields reading it (dsFilter). The buffers do not move.
  bool LocateRecord(std::string_view keyFields, const TVariant& keyValues,
                    TLocateOptions options, const std::function<void()>& onFound);
  // Open with a cursor: buffers exist. A dataset can be open without (a declined table).
  void CheckBuffers() const;

  std::string FName;
  TDataSetState FState = dsInactive;
  TFields FFields{this};
  TFieldDefs FFieldDefs;
  bool FDefaultFields = false;
  std::vector<TDataSource*> FDataSources;

  std::vector<TRecordBuffer> FBuffers;  // FBufferCount + 1 once open
  TRecordBuffer FCalcBuffer = nullptr;
  TRecordBuffer FFilterBuffer = nullptr;
  int FBufferCount = 0;
  int FRecordCount = 0;     // buffers holding records
  int FActiveRecord = 0;
  int FCurrentRecord = -1;  // buffer the cursor is on; -1 unknown
  bool FBOF = true, FEOF = true;
  bool FModified = false;
  int FBookmarkSize = 0;
  int FCalcFieldsSize = 0;
  bool FInternalOpenComplete = false;

  int FDisableCount = 0;
  TDataSetState FDisableState = dsInactive;
  TDataEvent FEnableEvent = deDataSetChange;

  std::string FFilterText;
  bool FFiltered = false;
  TFilterOptions FFilterOptions = 0;
};
