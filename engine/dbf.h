// TDbf: the dataset over one dBase-family table file. It implements the dataset framework's
// record protocol (buffers, cursor moves, field data, editing) over TDbfFile, and owns the
// table file, the cursor, the filter expression and the memo streams while open.
//
// Record buffers handed to the framework (one layout for every buffer of this dataset):
//   OFFSET                        | SIZE           | MEANING
//   0                             | header         | TDbfRecordHeader: PhysRecordNo, BookmarkFlag,
//                                 |                | SeqPosition
//   sizeof(TDbfRecordHeader)      | RecordSize     | the record bytes as stored (flag byte first)
//   ... + RecordSize              | CalcFieldsSize | calculated fields: per field a has-value
//                                 |                | byte and its data
//   ... + CalcFieldsSize          | 5              | spare
// The bookmark is the 4-byte PhysRecordNo. Whatever is handed to the table file or the
// expression engine is the record bytes, never the header.
//
// One thread (the user interface's). Other processes share the table through the table
// file's record and header locks; an edit holds its record's lock from Edit to Post/Cancel.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dbf_cursor.h"
#include "engine/dbf_dbffile.h"
#include "platform/db/dataset.h"

class TDbf;
class TDbfBlobStream;
class TDbfMasterLink;
class TDbfParser;
class TIndexCursor;
class TIndexFile;
struct TIndexTag;

enum TDbfOpenMode { omNormal, omAutoCreate, omTemporary };
enum TDbfStorage { stoMemory, stoFile };
enum TDbfLanguageAction { laReadOnly, laForceOEM, laForceANSI, laDefault };

// Text translation of the open table, from its code page in use.
enum TDbfTextTranslation : uint8_t {
  ttNone = 0,   // code page unusable: readable, not modifiable
  ttAnsi = 1,   // the system ANSI code page: bytes pass unchanged
  ttOem = 2,    // the OEM code page
  ttOther = 3   // another installed code page
};

using TBeforeAutoCreateEvent = std::function<void(TDbf* Dbf, bool& DoCreate)>;
using TLanguageWarningEvent = std::function<void(TDbf* Dbf, TDbfLanguageAction& Action)>;
// Replaces the built-in translation; a result of -1 stands for the length of Dest's text.
using TTranslateEvent = std::function<int(TDbf* Dbf, const char* Src, char* Dest, bool ToOem)>;

// One index a dataset opens with its table: an index file of its own (a name with an
// extension, NDX) or a tag of the production MDX (a name without).
class TDbfIndexDef {
 public:
  // Trimmed; a tag name in upper case (a file name keeps its letters, which tell files apart).
  const std::string& IndexFile() const { return FIndexFile; }
  void SetIndexFile(const std::string& value);
  // The key expression; trimmed, upper case.
  const std::string& SortField() const { return FSortField; }
  void SetSortField(const std::string& value);
  uint8_t Options = 0;  // TIndexOptions (engine/dbf_idxfile.h)
  // Added by the open from the production MDX, and removed again at close.
  bool FromProductionIndex = false;
  // Copies IndexFile, SortField and Options.
  void Assign(const TDbfIndexDef& other);

 private:
  std::string FIndexFile;
  std::string FSortField;
};

class TDbfIndexDefs {
 public:
  TDbfIndexDef& Add();
  int Count() const { return static_cast<int>(FItems.size()); }
  TDbfIndexDef& Items(int i) const { return *FItems[static_cast<size_t>(i)]; }
  // The first definition of this IndexFile (exactly), or of this SortField (trimmed, any case;
  // an empty text finds none); nullptr when none.
  TDbfIndexDef* GetIndexByName(const std::string& name) const;
  TDbfIndexDef* GetIndexByField(const std::string& field) const;
  void Assign(const TDbfIndexDefs& other);
  void Clear() { FItems.clear(); }
  void RemoveProductionDefs();

 private:
  std::vector<std::unique_ptr<TDbfIndexDef>> FItems;
};

struct TDbfRecordHeader {
  int32_t PhysRecordNo;  // 1-based; the bookmark; -1 when GetRecord failed
  uint8_t BookmarkFlag;  // TBookmarkFlag
  int32_t SeqPosition;   // the cursor's sequence number: what RecNo reports
};

class TDbf : public TDataSet {
 public:
  explicit TDbf(std::string name = {});
  ~TDbf() override;

  // ---- Where the table is. Relative paths are relative to the program's folder. ----
  const std::string& FilePath() const { return FFilePath; }
  // REQUIRES: inactive.
  void SetFilePath(const std::string& value);
  const std::string& FilePathFull() const { return FFilePathFull; }
  void SetFilePathFull(const std::string& value) { SetFilePath(value); }
  const std::string& TableName() const { return FTableName; }
  // A folder part of the value becomes FilePath. REQUIRES: inactive.
  void SetTableName(const std::string& value);
  // FilePathFull + TableName.
  std::string TableFileName() const { return FFilePathFull + FTableName; }
  TDbfStorage Storage() const { return FStorage; }
  void SetStorage(TDbfStorage value) { FStorage = value; }
  // The memory stream of a table kept in memory (Storage() == stoMemory); made by creation.
  const std::shared_ptr<TStream>& UserStream() const { return FUserStream; }
  void SetUserStream(std::shared_ptr<TStream> stream) { FUserStream = std::move(stream); }

  // ---- How it is opened (read at open) ----
  TDbfOpenMode OpenMode() const { return FOpenMode; }
  void SetOpenMode(TDbfOpenMode value) { FOpenMode = value; }
  bool Exclusive() const { return FExclusive; }
  void SetExclusive(bool value) { FExclusive = value; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value) { FReadOnly = value; }
  // Whether a table cut short (TDbfFile::CutShort) may be written, its first write then storing
  // the count the file holds; without it every write to such a table raises EDbfError. Also
  // taken by an open table.
  bool RepairCutShort() const { return FRepairCutShort; }
  void SetRepairCutShort(bool value);
  TDateTimeHandling DateTimeHandling() const { return FDateTimeHandling; }
  void SetDateTimeHandling(TDateTimeHandling value) { FDateTimeHandling = value; }
  // 3, 4, 7 or 25; other values are ignored. Opening sets it from the file. REQUIRES: inactive.
  int TableLevel() const { return FTableLevel; }
  void SetTableLevel(int value);
  // Deleted records are shown when on; changing it refreshes an open dataset.
  bool ShowDeleted() const { return FShowDeleted; }
  void SetShowDeleted(bool value);
  std::string Version() const;

  // ---- The open table ----
  // nullptr while closed (and when an auto-create was declined).
  TDbfFile* DbfFile() const { return FDbfFile.get(); }
  uint8_t LanguageId() const { return FLanguageId; }
  TDbfTextTranslation TextTranslation() const { return FTextTranslation; }
  // The physical record number of the current record; 0 when there is none.
  int32_t PhysicalRecNo();
  // Whether the current record carries the deletion mark (seen with ShowDeleted on).
  bool IsDeleted();

  // ---- Index order ----
  // The index the dataset walks: an NDX file name or a tag of the production MDX; empty for
  // physical order, and a name no open index answers to reads back empty. Changing it keeps
  // the current record.
  const std::string& IndexName() const { return FIndexName; }
  void SetIndexName(const std::string& value);
  // The key expression of IndexName's definition; writing selects the index whose definition
  // has that expression (physical order when none has).
  std::string IndexFieldNames() const;
  void SetIndexFieldNames(const std::string& value);
  // The indexes opened with the table; the production MDX's tags join them while open.
  TDbfIndexDefs& IndexDefs() { return FIndexDefs; }
  void SetIndexDefs(const TDbfIndexDefs& defs) { FIndexDefs.Assign(defs); }
  // Searches through an index whose expression is the key-field text (the current one first)
  // and walks the table otherwise. Through an index: one key value, compared with the index's
  // keys (text cut to the key length); deleted records are passed over unless shown.
  bool Locate(std::string_view keyFields, const TVariant& keyValues, TLocateOptions options) override;
  // Answers what a walk in the dataset's order would find first (the framework's Lookup),
  // through an index whose expression is the key-field text when the dataset walks that index
  // or the table's own order; the cursor and the buffers stay where they are.
  TVariant Lookup(std::string_view keyFields, const TVariant& keyValues, std::string_view resultFields) override;

  // ---- Master link ----
  // The data source of a master TDbf whose current record limits this dataset (in index order)
  // to the records whose index key equals what MasterFields, an expression over the master's
  // table, gives for it; the dataset moves to its first such record whenever the master moves.
  // Without a current index the link limits nothing. EDatabaseError "Circular datalinks are
  // not allowed" when the master follows this dataset (directly or through its masters).
  TDataSource* MasterSource() const;
  void SetMasterSource(TDataSource* source);
  const std::string& MasterFields() const;
  // A different text is compiled again when the link is active; EInvalidCast when the master
  // is no TDbf, the expression engine's errors when the text does not compile.
  void SetMasterFields(const std::string& value);
  TDataSource* GetDataSource() const override { return MasterSource(); }

  // ---- Whole-table operations ----
  // Writes a new table at TableFileName() from `fields`, or (when null) from FieldDefs(),
  // which are first filled from the persistent fields when empty. A half-written disk file
  // is deleted on failure. REQUIRES: inactive.
  void CreateTableFile(TDbfFieldDefs* fields = nullptr);
  // Reopens the table denying others write access; refused quietly (Exclusive() stays
  // false) while another process has it open for writing. Closed: the next open is
  // exclusive and writable.
  void RequestExclusive();
  void ReleaseExclusive();
  // Rewrites the table without its deleted records. EDbfError "Exclusive access is
  // required for this operation." unless exclusive access is held.
  void PurgeDeleted();

  // ---- Framework operations this dataset answers itself ----
  void SetRecNo(int value) override;
  int CompareBookmarks(const TBookmark& a, const TBookmark& b) override;
  void SetFilterText(const std::string& text) override;
  void SetFiltered(bool value) override;
  bool GetFieldData(TField* field, void* buffer) override;
  using TDataSet::GetFieldData;
  bool GetFieldBeyondRange(TField* field, double& nearest) override;
  void SetFieldData(TField* field, const void* buffer) override;
  using TDataSet::SetFieldData;
  TBlobStreamPtr CreateBlobStream(TField* field, TBlobStreamMode mode) override;
  int Translate(const char* src, char* dest, bool toOem) override;
  uint16_t GetRecordSize() override;

  // ---- Events ----
  TBeforeAutoCreateEvent BeforeAutoCreate;
  TLanguageWarningEvent OnLanguageWarning;
  TTranslateEvent OnTranslate;
  // Handed to the table file at open.
  TDbfLocaleErrorEvent OnLocaleError;
  TDbfIndexMissingEvent OnIndexMissing;

 protected:
  TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(TRecordBuffer& buffer) override;
  TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) override;
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() const override { return FCursor != nullptr; }
  void InternalInitFieldDefs() override;
  void InternalFirst() override;
  void InternalLast() override;
  void InternalGotoBookmark(const void* bookmark) override;
  void InternalSetToRecord(TRecordBuffer buffer) override;
  void InternalInitRecord(TRecordBuffer buffer) override;
  void InternalAddRecord(TRecordBuffer buffer, bool append) override;
  void InternalPost() override;
  void InternalCancel() override;
  void InternalEdit() override;
  void InternalDelete() override;
  int GetRecNo() override;
  int GetRecordCount() override;
  void GetBookmarkData(TRecordBuffer buffer, void* data) override;
  void SetBookmarkData(TRecordBuffer buffer, const void* data) override;
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) override;
  void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag value) override;
  bool GetCanModify() override;
  void ClearCalcFields(TRecordBuffer buffer) override;
  bool FindRecord(bool restart, bool goForward) override;

 private:
  friend class TDbfBlobStream;

  static TDbfRecordHeader& Header(TRecordBuffer buffer);
  static uint8_t* RecordBytes(TRecordBuffer buffer);
  uint8_t* CalcArea(TRecordBuffer buffer) const;

  // Opening, in pieces.
  bool MustCreate() const;
  std::unique_ptr<TDbfFile> NewTableFile(TAccessMode mode) const;
  TAccessMode OpenAccessMode() const;
  void OpenTable();
  void SetupTranslation();
  void BuildFieldDefs();
  void FillFieldDefsFrom(TDbfFieldDefs& fields);
  void FreeOpenState();
  // Re-creates the cursor of IndexName (physical order when none) on `recNo` (after a pack,
  // at open, when the index changes).
  void ResetCursor(int32_t recNo);
  // Index order and search (engine/dbf_order.cpp).
  std::string ResolveIndexName(const std::string& name) const;
  TIndexFile* OpenIndexOf(const std::string& name) const;
  void OpenIndexDefs();
  void AddProductionIndexDefs();
  // The index and tag whose expression is `keyFields`: the current one, else one a definition
  // names with that sort field; nullptr when no open index has one.
  const TIndexTag* SearchTag(std::string_view keyFields, TIndexFile*& index) const;
  // The index cursor a search by `keyFields` can use: the dataset's own, or a temporary one
  // kept in `temporary`; nullptr when no open index has that expression.
  TIndexCursor* SearchCursor(std::string_view keyFields, std::unique_ptr<TIndexCursor>& temporary);
  // The record a search through `cursor` finds; -1 when none.
  int32_t IndexSearch(TIndexCursor& cursor, const TVariant& keyValues, TLocateOptions options);
  // The dataset's own write of record `recNo` changed the indexes under its cursor: the cursor
  // finds that record again, by its key as it is now.
  void IndexesChanged(int32_t recNo);
  // Reads record `recNo` into the spare buffer and answers whether a walk in the dataset's
  // order would take it (shown, past the filter) with its key field matching `value`.
  bool LookupCandidate(int32_t recNo, const std::vector<TField*>& fields, const TVariant& value);
  // Master link (engine/dbf_master.cpp).
  void MasterChanged();
  void MasterDisabled();
  // Limits an index cursor to the master's key.
  void ApplyMasterRange();

  // Reading.
  enum class TReadResult { Acceptable, Skipped, Error };
  TReadResult ReadCurrentRecord(TRecordBuffer buffer);
  bool RunRecordFilter(TRecordBuffer buffer);
  void CompileFilter(const std::string& text);

  // Editing.
  void PostEdited();
  void ResetBlobStreams();
  void WriteBlobStreams();
  void SyncExclusiveFlags();

  // Memo streams.
  void BlobChanged(TField* field);

  std::unique_ptr<TDbfFile> FDbfFile;
  std::unique_ptr<TVirtualCursor> FCursor;
  TDbfOpenMode FOpenMode = omNormal;
  TDbfStorage FStorage = stoFile;
  std::unique_ptr<TDbfParser> FParser;
  std::vector<TDbfBlobStream*> FBlobStreams;  // the dataset's own reference of each
  std::shared_ptr<TStream> FUserStream;
  std::string FTableName;
  std::string FFilePath;
  std::string FFilePathFull;
  bool FReadOnly = false;
  bool FRepairCutShort = false;
  TRecordBuffer FSpareRecordBuffer = nullptr;
  int32_t FLockedRecordNo = -1;
  uint8_t FLanguageId = 0;
  int FTableLevel = 4;
  bool FExclusive = false;
  bool FShowDeleted = false;
  bool FSearchFilterOn = false;
  TDateTimeHandling FDateTimeHandling = dtBDETimeStamp;
  TDbfTextTranslation FTextTranslation = ttNone;
  std::string FIndexName;
  TDbfIndexDefs FIndexDefs;
  TIndexFile* FIndexFile = nullptr;  // of the current index; owned by the table file
  std::unique_ptr<TDbfMasterLink> FMasterLink;
};

// Folder of the running program, with a trailing delimiter.
std::string ApplicationFolder();
