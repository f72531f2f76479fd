// TDbfFile: one dBase-family table file (levels 3, 4, 7, 25) over TPagedFile. Owns the header
// and its field definitions, decodes and encodes field values in record buffers, appends,
// locks and writes records, and keeps its companions (memo file, index files) in step.
//
// The memo file and index files are made by their own units through factories installed on
// the object (SetMemoFileFactory, SetIndexFileFactory); without a factory a table opens with no
// such companion. One object is used from one thread; other processes share the file through
// the byte-range locks of TPagedFile (header = slot 0, record n = slot n).
//
// Header, levels 3, 4, 25 (32 bytes) and 7 (68 bytes), little-endian:
//   OFFSET | SIZE | MEANING
//        0 |    1 | version byte (level recognition, memo bit 0x80)
//        1 |    3 | last update: year - 1900, month, day
//        4 |    4 | record count
//        8 |    2 | header length (everything before record 1)
//       10 |    2 | record length (deletion flag included)
//       28 |    1 | production index (.mdx) present
//       29 |    1 | language driver id (levels 3, 4, 25)
//       32 |   32 | level 7: language driver name
// Descriptors follow (32 bytes; 48 at level 7), closed by 0x0D; records at the header length;
// one 0x1A after the last record.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/dbf_common.h"
#include "engine/dbf_fields.h"
#include "engine/dbf_pgfile.h"

class TDbfFile;
class TMemoFile;  // engine/dbf_memo.h

enum TDateTimeHandling { dtDateTime, dtBDETimeStamp };
enum TLocaleError { leNone, leUnknown, leTableIndexMismatch, leNotAvailable };
// What becomes of an MDX file made for another language driver than its table's, as the
// table's OnLocaleError answers (lsNotOpen without a handler). No answer lets a write go around
// the file while the table's header still links it:
//   lsNotOpen  the file is left out; the table refuses every write (RefusesWrites).
//   lsNoEdit   the file opens for walks and searches, keys compared as bytes, and is never
//              changed; the table refuses every write.
//   lsBinary   the file opens and its keys are compared as bytes, in searches and where the
//              table's writes place new keys; its header keeps the other driver's id. The tags
//              stay in order for a program that orders keys by bytes (as Xbase64 does under
//              any driver); tags in a weighted order are then out of order for both, which
//              the index check finds and a rebuild mends.
//   lsRebuild  the production MDX of a table opened for writing: the open rebuilds every tag
//              from the records in the table's collation, under exclusive access (EDbfError
//              "Exclusive access is required ..." when another process writes the table), and
//              writes the table's driver id into the file's header.
//   lsDrop     the production MDX of a table opened for writing: the open clears the table
//              header's link (offset 28) and deletes the file.
// A read-only open changes no file: lsRebuild then reads as lsNoEdit and lsDrop as lsNotOpen,
// and so does any index file that is not the table's production MDX.
enum TLocaleSolution { lsNotOpen, lsNoEdit, lsBinary, lsRebuild, lsDrop };
// What OnLocaleError is told: the index file and the two language driver ids.
struct TLocaleMismatch {
  std::string IndexFile;
  uint8_t TableLanguage = 0;
  uint8_t IndexLanguage = 0;
};
using TDbfLocaleErrorEvent =
    std::function<void(TLocaleError error, const TLocaleMismatch& mismatch, TLocaleSolution& solution)>;
using TDbfIndexMissingEvent = std::function<void(bool& deleteLink)>;

// Header layout constants shared with table creation.
inline constexpr int32_t kDbfHeaderBase = 32;
inline constexpr int32_t kDbfHeaderBaseLevel7 = 68;
inline constexpr int32_t kDbfDescriptorSize = 32;
inline constexpr int32_t kDbfDescriptorSizeLevel7 = 48;
inline constexpr int32_t kDbfHeaderRecordCount = 4;
inline constexpr int32_t kDbfHeaderLength = 8;
inline constexpr int32_t kDbfHeaderRecordLength = 10;
inline constexpr int32_t kDbfHeaderMdxFlag = 28;
inline constexpr int32_t kDbfHeaderLanguageId = 29;
inline constexpr int32_t kDbfHeaderLanguageName = 32;
inline constexpr int32_t kDbfLanguageNameSize = 32;
inline constexpr int32_t kDbfDescriptorAutoIncLevel7 = 42;
// Field descriptor offsets, levels 3, 4 and 25; then level 7's.
inline constexpr int32_t kDbfDescNameSize = 11;  // 10 characters and a zero byte
inline constexpr int32_t kDbfDescType = 11;
inline constexpr int32_t kDbfDescFoxProOffset = 12;
inline constexpr int32_t kDbfDescLength = 16;
inline constexpr int32_t kDbfDescDecimals = 17;
inline constexpr int32_t kDbfDescFoxProFlags = 18;
inline constexpr uint8_t kDbfFoxProNullableFlag = 0x02;
inline constexpr int32_t kDbfDescNameSizeLevel7 = 32;  // 31 characters and a zero byte
inline constexpr int32_t kDbfDescTypeLevel7 = 32;
inline constexpr int32_t kDbfDescLengthLevel7 = 33;
inline constexpr int32_t kDbfDescDecimalsLevel7 = 34;
inline constexpr uint8_t kDbfTerminator = 0x0D;
// After the terminator a level-25 header may reserve room for the database container's path.
inline constexpr int32_t kFoxProBacklinkSize = 263;
inline constexpr uint8_t kDbfEndOfFile = 0x1A;
inline constexpr uint8_t kDbfMemoBit = 0x80;
inline constexpr uint8_t kDbfDeletedFlag = '*';
// The level-25 field whose bits say which fields hold no value; no field a user reads or writes.
inline constexpr char kDbfNullFieldName[] = "_NULLFLAGS";

// The table file's view of one open index file; the index unit's TIndexFile derives from it.
class TTableIndexFile : public TPagedFile {
 public:
  // Opens the file in the mode set on it; ForceClose() then tells whether it is unusable.
  virtual void OpenIndex() = 0;
  virtual void CloseIndex() = 0;  // flushes first
  virtual bool ForceClose() const = 0;
  // After OpenIndex: the language mismatch the file met and OnLocaleError's answer; nullptr
  // when the file was made for the table's language.
  virtual const TLocaleMismatch* LocaleMismatch() const = 0;
  virtual TLocaleSolution LocaleAnswer() const = 0;
  // Rebuilds every tag from the records in the table's collation, then gives the file the
  // table's language driver id. REQUIRES: exclusive use.
  virtual void AdoptTableLanguage() = 0;
  // The names it answers to: its tag names (MDX) or its file name (NDX).
  virtual std::vector<std::string> IndexNames() const = 0;
  // Record changes. Insert and Update answer false when a key is refused; the message is then
  // pending in TakeKeyViolation(), and the file holds the keys it held before. Delete removes
  // the keys of a record that was inserted. A failed write raises EDbfWriteError after putting
  // back what it can.
  [[nodiscard]] virtual bool Insert(int32_t recNo, const uint8_t* record) = 0;
  [[nodiscard]] virtual bool Update(int32_t recNo, const uint8_t* oldRecord,
                                    const uint8_t* newRecord) = 0;
  virtual void Delete(int32_t recNo, const uint8_t* record) = 0;
  // The key-violation message Insert (oldRecord null) or Update would give for the record now,
  // empty when its keys would be taken; changes nothing.
  virtual std::string KeyRefusal(int32_t recNo, const uint8_t* oldRecord,
                                 const uint8_t* newRecord) = 0;
  // The pending key-violation message, cleared by taking it.
  virtual std::string TakeKeyViolation() = 0;
  // A change of the file's keys that a kill may cut short at any call: the table opens one over
  // every index file before the first key moves and closes it after the record is written, so
  // that the file is marked as being changed for exactly that span. Changes nest; only the
  // outermost does anything. `marks` false opens one that only looks (holds the file against
  // other changers). EDbfWriteError when the mark cannot be written: nothing has changed then.
  virtual void BeginChange(bool marks) = 0;
  // `settled`: the file holds the keys of the records as the table now holds them. The mark of
  // a change that did not settle stays, and the next change or open for writing rebuilds the
  // file. Never raises.
  virtual void EndChange(bool settled) = 0;
};

// Make (and open) the memo file of a table with memo fields, whose mode and level it takes
// from the table; the memo unit provides it.
using TMemoFileFactory = std::function<std::unique_ptr<TPagedFile>(TDbfFile& table)>;
// Make (not open) an index file object for a file name, with the table's code page and
// locale-error handler; the index unit provides it.
using TIndexFileFactory =
    std::function<std::unique_ptr<TTableIndexFile>(TDbfFile& table, const std::string& fileName)>;
// The index unit's factory (engine/dbf_idxfile.cpp), which every table file starts with: no
// user of a table writes around the indexes its header declares.
std::unique_ptr<TTableIndexFile> NewIndexOfTable(TDbfFile& table, const std::string& fileName);

class TDbfFile : public TPagedFile {
 public:
  TDbfFile();
  ~TDbfFile() override;

  // ---- Configuration (before OpenTable; table creation sets level and language) ----
  int TableLevel() const { return FTableLevel; }
  // 3, 7 and 25 are kept; anything else means level 4.
  void SetTableLevel(int level);
  uint8_t LanguageId() const { return FLanguageId; }
  void SetLanguageId(uint8_t id) { FLanguageId = id; }
  TDateTimeHandling DateTimeHandling() const { return FDateTimeHandling; }
  void SetDateTimeHandling(TDateTimeHandling handling) { FDateTimeHandling = handling; }
  // New tables store date-time fields as text (the dataset decides at creation).
  bool CopyDateTimeAsString() const { return FCopyDateTimeAsString; }
  void SetCopyDateTimeAsString(bool value) { FCopyDateTimeAsString = value; }
  const TDbfLocaleErrorEvent& OnLocaleError() const { return FOnLocaleError; }
  void SetOnLocaleError(TDbfLocaleErrorEvent handler) { FOnLocaleError = std::move(handler); }
  void SetOnIndexMissing(TDbfIndexMissingEvent handler) { FOnIndexMissing = std::move(handler); }
  void SetMemoFileFactory(TMemoFileFactory factory) { FMemoFileFactory = std::move(factory); }
  // Every table file starts with NewIndexOfTable; a table file without one opens no index, and
  // a production index left out that way is unlinked before the first write (see below).
  void SetIndexFileFactory(TIndexFileFactory factory) { FIndexFileFactory = std::move(factory); }

  // Whether the first write may repair a table cut short (see CutShort): it then stores the
  // count the file holds. Off by default: such a table refuses every write.
  bool RepairCutShort() const { return FRepairCutShort; }
  void SetRepairCutShort(bool repair) { FRepairCutShort = repair; }

  // ---- Open and close ----
  // Opens the file; outside the create modes reads and checks header and descriptors (EDbfError
  // "Invalid DBF file." for what cannot be a table) and opens the companions. Writes nothing:
  // what the header needs (count, memo bit, index link, date) waits for the first write. Does
  // nothing while open. A table that cannot be used sets ForceClose() instead.
  void OpenTable();
  void CloseTable();
  bool ForceClose() const { return FForceClose; }
  // The open found the header counting more records than the file holds (a copy cut short),
  // other than by an append in flight. Every record the file holds reads as usual.
  bool CutShort() const { return FCutShort; }
  // Whether writes are refused: cut short, and no repair asked for.
  bool WritesRefused() const { return FCutShort && !FRepairCutShort; }
  // Why the table or its memo file cannot be as their headers say (EDbfError text naming the
  // file and what is wrong); empty when sound. A damaged table reads as its header says, and
  // every write, a pack included, raises this error before it changes a byte (RefusesWrites).
  const std::string& Damage() const { return FDamage; }
  // A companion's factory tells of its file's damage here (the first told is kept).
  void NoteDamage(const std::string& message) {
    if (FDamage.empty()) FDamage = message;
  }

  // ---- Header and field definitions ----
  void ReadDescriptors();
  // Today's date into the header, header marked modified, 0x1A after the last record.
  void StampHeader();
  // Once an open, before its first write (the record writes below call it; a caller that writes
  // the header itself calls it first): under the header lock, over the header as it is on
  // disk, stores the record count the file holds (unless an append is in flight), the memo bit,
  // the unlinking of a production index that is missing or was left out for want of a factory,
  // and today's date, and writes it. Every call first refuses a write around an index of another
  // language (RefusesWrites). EDbfError STRING_TABLE_CUT_SHORT for a table cut short without
  // RepairCutShort(); EDbfWriteError when the header cannot be written.
  void MendHeaderBeforeWrite();
  TDbfFieldDefs& FieldDefs() { return FFieldDefs; }
  const TDbfFieldDefs& FieldDefs() const { return FFieldDefs; }
  const TDbfFieldDef* LockField() const { return FLockField; }
  const TDbfFieldDef* NullField() const { return FNullField; }
  int LockUserLen() const { return FLockUserLen; }
  bool HasAutoIncField() const { return FAutoIncPresent; }
  // The code page the table declares (0 = none) and the one its text is read in.
  int FileCodePage() const { return FFileCodePage; }
  void SetFileCodePage(int codePage) { FFileCodePage = codePage; }
  int UseCodePage() const { return FUseCodePage; }
  void SetUseCodePage(int codePage) { FUseCodePage = codePage; }
  // Records the header's record count (offset 4) and marks the header modified.
  void SetHeaderRecordCount(int32_t count);
  int32_t HeaderRecordCount() const;

  // ---- Field values (field index is 0-based into FieldDefs()) ----
  // True when the field holds a value; with a destination also delivers it in the form of
  // `type` (see platform/db/fields.h for the value buffers). `record` may be null (false).
  bool DecodeField(int field, TFieldType type, const uint8_t* record, void* dest,
                   bool nativeFormat) const;
  // Whether a large-integer field holds, as text, a whole number beyond the 64-bit range (one of
  // 19 digits or more, which other programs write): then true with its nearest double in
  // `nearest`. DecodeField gives such a number to a large-integer buffer as 0.
  bool DecodeBeyondLargeint(int field, const uint8_t* record, double& nearest) const;
  // The bytes of a field stored as text, without its trailing blanks: a view into `record`.
  // For a text field this is DecodeField's ftString value (no value when empty) without the
  // copy, for readers that walk many records; the null flag is not looked at.
  std::string_view FieldText(int field, const uint8_t* record) const;
  // Writes the value in `src` (null: no value) into the record buffer.
  void EncodeField(int field, TFieldType type, const void* src, uint8_t* record,
                   bool nativeFormat) const;
  // Copies the blank record (RecordSize() bytes) into `buffer`.
  void BlankRecord(uint8_t* buffer);

  // ---- Records (buffers are RecordSize() bytes) ----
  // Every write below keeps every open index in step. The first write of an open mends the
  // header before anything else (MendHeaderBeforeWrite); a table cut short without a repair
  // asked for refuses it with EDbfError, STRING_TABLE_CUT_SHORT. A production index made for
  // another language and not kept (lsNotOpen, lsNoEdit) stops every write below, and a pack,
  // with EDbfError naming the file and both drivers; so does a damaged table (Damage()).
  bool RefusesWrites() const;
  //
  // Adds the record at the end; returns its record number. EDbfWriteError / EDbfError (key
  // violation) leave count, file and indexes as they were.
  int32_t AppendRecord(uint8_t* record);
  // Locks the record (one attempt: EDbfError "Record locked."), reads it into `buffer` and keeps
  // it as the previous record. Refused first when WritesRefused().
  void LockForEdit(int32_t recNo, uint8_t* buffer);
  // Updates the indexes, writes the record and unlocks it. A refused key leaves it locked and
  // unwritten; a failed write raises EDbfWriteError after unlocking.
  void CommitEdit(int32_t recNo, uint8_t* buffer);
  // Raises the key violation the next AppendRecord (recNo 0) or CommitEdit(recNo) of `record`
  // would raise, before the caller writes anything else for it (memos); changes nothing.
  void CheckKeys(int32_t recNo, const uint8_t* record);
  const uint8_t* PrevBuffer() const { return FPrevBuffer.data(); }
  // For an index file that found the mark of a change a stopped process left: a header that
  // counts exactly one record more than the file holds is that process's append, which counted
  // its record and never wrote it; the count goes back to what the file holds. REQUIRES: open
  // for writing, the index file's change held.
  void ForgetStoppedAppend();
  // Whether record `recNo`, as just read into `record`, is a slot another process's append has
  // taken and not written: its deletion flag is not there yet (zero, or the end-of-file byte the
  // count's stamp put there), and the appender holds the slot. Readers pass over it as a record
  // not there yet.
  bool UnwrittenSlot(int32_t recNo, const uint8_t* record);

  // ---- Creation and pack (engine/dbf_dbfcreate.cpp, engine/dbf_pack.cpp) ----
  // Writes the header and descriptors of a new, empty table from `fieldDefs` (copied, so they
  // may be this table's own) and creates its memo file with `memoBlockSize` when it has memo
  // fields. REQUIRES: open in a create mode, level and language id set.
  void WriteNewHeader(const TDbfFieldDefs& fieldDefs, int32_t memoBlockSize);
  // "NAME_n.EXT" beside `fileName`, n counting up from counter + 1 to the first n for which
  // neither that table nor its memo file exists; counter is left at n.
  static std::string FindFreeName(const std::string& fileName, int& counter);
  // Rebuilds the table without its deleted records and with a compacted memo file. At every
  // moment either the old or the packed table, each with its memo file, is whole on disk; a
  // failure leaves the old files as they were and raises. REQUIRES: exclusive access
  // (EDbfError otherwise).
  void PackFile();

  // ---- Indexes (engine/dbf_idxopen.cpp) ----
  // Opens the index `name` answers to, or makes it. A name with an extension is an index file
  // of its own (NDX); one without is a tag of the production MDX, which is made as the table's
  // name with ".mdx" when the table has none. The tag is made from `expression` and `options`
  // (TIndexOptions, engine/dbf_idxfile.h) and filled from every record when `create` is set (an
  // existing tag of that name is made anew) or when the production MDX has no such tag; a
  // shared table is held exclusive meanwhile (EDbfError "Exclusive access is required ..."
  // when another process holds it), and a new production MDX is linked in the header. Nothing
  // is done for an empty name, nor for a missing file without an expression. On an error the
  // index leaves the lists again, a file this call made is deleted, and the error goes on.
  void AddIndex(const std::string& name, const std::string& expression, uint8_t options, bool create);

  // ---- Exclusive access over the table and its companions ----
  void BeginExclusive() override;
  void LeaveExclusive() override;
  void SetRecordLength(int32_t bytes) override;

  // ---- Companions ----
  // The memo file (a TMemoFile), nullptr when the table has none. Callers that include
  // engine/dbf_memo.h get it typed.
  template <class T = TMemoFile>
  T* MemoFile() const {
    return static_cast<T*>(FMemoFile.get());
  }
  void SetMemoFile(std::unique_ptr<TPagedFile> memoFile) { FMemoFile = std::move(memoFile); }
  const TMemoFileFactory& MemoFileFactory() const { return FMemoFileFactory; }
  const TIndexFileFactory& IndexFileFactory() const { return FIndexFileFactory; }
  // Every index file the table owns, in opening order, and the names they answer to.
  // Index access for cursors and searches goes through the index unit (engine/dbf_idxfile.h:
  // IndexFileOf, TIndexFile::SelectTag, TIndexFile::Cursor).
  std::vector<std::unique_ptr<TTableIndexFile>>& IndexFiles() { return FIndexFiles; }
  std::vector<std::pair<std::string, TTableIndexFile*>>& IndexNames() { return FIndexNames; }
  // The index file that answers to a name (tag or NDX file name, without regard to case);
  // nullptr when none does.
  TTableIndexFile* FindIndexFile(const std::string& name) const;
  TTableIndexFile* MdxFile() const { return FMdxFile; }
  void SetMdxFile(TTableIndexFile* mdx) { FMdxFile = mdx; }

 private:
  void RecogniseTable();
  // The reason, for STRING_TABLE_DAMAGED, why descriptors, record length, header length and
  // file size disagree; empty when they agree.
  std::string StructureDamage();
  // Raises Damage(), then refuses a write around an index of another language.
  void RefuseWrite() const;
  void ReadLanguage();
  void ReadFieldProperties(int32_t blockStart);
  // EDbfError STRING_TABLE_CUT_SHORT with the counts as they are now.
  [[noreturn]] void RaiseCutShort();
  bool AppendInFlight();
  void UpdateMemoBit();
  void OpenMemoFile();
  void OpenProductionIndex();
  // Carries out OnLocaleError's lsRebuild or lsDrop for the production index.
  void SettleIndexLanguage();
  void RefuseWriteAroundIndex() const;
  void TakeAutoIncValues(uint8_t* record);
  void StampLockField(uint8_t* record) const;
  // Under the header lock, over the header as it is then: `counted` takes record `recNo` into
  // the header's count (which never goes down here); otherwise takes it back out when it is the
  // last one counted. False when the header could not be written: the file's count, and this
  // view's, stay.
  [[nodiscard]] bool CountAppendedRecord(int32_t recNo, bool counted);
  void StampDate();
  void WriteEndOfFile();
  // Whether slot n holds a record someone wrote (its deletion flag is there).
  bool SlotWritten(int32_t n);
  // Locks the first slot after the records that no other appender holds or has written.
  int32_t LockAppendSlot();
  // Removes the keys of `record` from the first `count` index files.
  void RemoveKeys(size_t count, int32_t recNo, const uint8_t* record);
  [[noreturn]] void RaiseWriteError(const char* message);
  // The bytes of a field that lie inside the record (a header may claim a shorter record).
  int32_t FieldSpan(const TDbfFieldDef& def) const;
  bool NullBitSet(const uint8_t* record, const TDbfFieldDef& def) const;
  void SetNullBit(uint8_t* record, const TDbfFieldDef& def, bool isNull) const;
  void BuildBlankRecord();

  int FTableLevel = kLevelDbase4;
  uint8_t FLanguageId = 0;
  int FFileCodePage = 0;
  int FUseCodePage = 0;
  TDateTimeHandling FDateTimeHandling = dtBDETimeStamp;
  bool FCopyDateTimeAsString = false;
  bool FForceClose = false;
  bool FHeaderMended = false;  // this open's first write has mended the header
  bool FCutShort = false;
  int32_t FDescribedRecordSize = 0;  // the deletion flag and the descriptors' stored lengths
  std::string FDamage;
  bool FRepairCutShort = false;
  bool FMdxLeftOut = false;    // the header links a production index no write keeps right
  // The production index's language mismatch, and the answer it was given.
  std::optional<TLocaleMismatch> FMdxMismatch;
  TLocaleSolution FMdxAnswer = lsNotOpen;
  int32_t FAppendSlot = -1;    // the slot AppendRecord holds locked, -1 outside it
  bool FAutoIncPresent = false;
  int FLockUserLen = 0;
  TDbfFieldDefs FFieldDefs;
  const TDbfFieldDef* FLockField = nullptr;
  const TDbfFieldDef* FNullField = nullptr;
  std::vector<uint8_t> FPrevBuffer;
  std::vector<uint8_t> FBlankRecord;  // built on first use
  std::unique_ptr<TPagedFile> FMemoFile;
  std::vector<std::unique_ptr<TTableIndexFile>> FIndexFiles;
  std::vector<std::pair<std::string, TTableIndexFile*>> FIndexNames;
  TTableIndexFile* FMdxFile = nullptr;
  TMemoFileFactory FMemoFileFactory;
  TIndexFileFactory FIndexFileFactory;
  TDbfLocaleErrorEvent FOnLocaleError;
  TDbfIndexMissingEvent FOnIndexMissing;
};
