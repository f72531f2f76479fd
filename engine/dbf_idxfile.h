// TIndexFile: one open index file of a table, an NDX file (one tag) or an MDX file (up to 47
// tags, dBase IV layout; 33 in the dBase 7 layout), over TPagedFile. Owns the file header, the
// tags' headers and key expressions, and a cursor over the selected tag; creates files and
// tags, and keeps every tag's entries in step with the records (keys from each tag's key
// expression). The trees themselves are walked and changed by TTagTree (engine/dbf_idxtree.h);
// byte layouts are in engine/dbf_idxpage.h (pages, tag headers) and engine/dbf_idxkey.h (keys).
//
// A damaged file is met with EDbfError STRING_INDEX_DAMAGED, never a read outside a buffer:
// every page number is checked against the file and the tag headers before it is read, every
// page's key count against its room and its entries for pointers, and a walk may not meet the
// same page twice (links that cycle, or that two parents share).
//
// MDX file header (the first 512 bytes of the 2048-byte header; the rest is the tag table):
//   OFFSET | SIZE | MEANING
//        0 |    1 | layout: 3 dBase 7, anything else dBase IV
//       20 |    2 | blocks per page, 2
//       22 |    2 | page size, 1024
//       26 |    1 | tag entry size
//       28 |    2 | tags in use (0 to 47)
//       31 |    1 | language driver id of the table the file was made for
//       32 |    4 | next free block
// Tag entry i (0 to 46) at 512 + entry size * (i + 1):
//   FIELD                  | dBase IV (OFFSET, SIZE) | dBase 7 (OFFSET, SIZE)
//   block of the tag header| 0, 4                    | 0, 4
//   name, zero-terminated  | 4, 11                   | 4, 33
//   key type letter        | 20, 1                   | 42, 1
//
// The table file (engine/dbf_dbffile.h) makes these objects through NewIndexOfTable, opens its
// production MDX with them and hands every record change to each open file. To walk or search
// an index: IndexFileOf(table, name), SelectTag(name), then Cursor() (engine/dbf_idxtree.h).
//
// One object is used from one thread. Every change is written to the file at once.
//
// Shared modes (several processes writing one index): every change of the keys (Insert,
// Update, Delete, KeyRefusal's look) holds the bytes of the file's first page
// (the NDX header, the MDX file header) locked, waiting, from before it reads the headers again
// until its last page is written; page allocation happens under the same lock. So changes of
// different processes never interleave, and each starts from the tree the last one left. A
// walk or search reads the headers again at each start from the root (First, Last, Search),
// which waits while a change is under way; a walk that goes on while another process changes
// the tag sees each page as it is when it reaches it.
//
// A process killed half-way through a change (engine/dbf_idxmark.cpp): every change that writes
// first marks the file as being changed, "CHNG" at byte 504 of the file header (reserved bytes
// in both kinds, which other programs leave alone), written through to the disk before the
// first page changes, and cleared once its pages and the table's record are written. The
// table holds the mark over its whole write (BeginChange), so that the mark also covers the
// record. Whoever next holds the file for a change, or opens it for writing, and finds the mark
// knows its writer is gone (a live one holds the first page locked meanwhile): it rebuilds
// every tag from the table before anything else and says so (TDbfGlobals::Notice). A read-only
// open that finds it leaves the file alone and searches a copy in memory rebuilt from the table.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/dbf_dbffile.h"
#include "engine/dbf_idxkey.h"
#include "engine/dbf_idxpage.h"
#include "engine/dbf_idxtree.h"
#include "engine/dbf_prsdef.h"

class TDbfIndexParser;

inline constexpr int32_t kMaxMdxTags = 47;

enum class TIndexUniqueKind : uint8_t { None, Unique, Distinct };

// Options of a new tag.
enum TIndexOption : uint8_t {
  ixPrimary = 0x01,     // distinct: a second record with a key already present is refused
  ixUnique = 0x02,      // unique: only the first record of a key is in the tag
  ixDescending = 0x04,
  ixExpression = 0x08,  // MDX key format 0 instead of 16
};
using TIndexOptions = uint8_t;

// One tag: the NDX file's only one, or an MDX tag.
struct TIndexTag {
  TIndexTag();
  ~TIndexTag();
  TIndexTag(TIndexTag&&) noexcept;
  TIndexTag& operator=(TIndexTag&&) noexcept;

  std::string Name;            // MDX: the tag name; NDX: the file name
  int32_t HeaderPage = 0;      // MDX: block of the tag header; NDX: 0 (the file header)
  std::vector<uint8_t> Header; // the tag header page
  char KeyType = 'C';          // "C", "N", "F" or "D"
  TTagGeometry Geometry;
  TIndexKeyOrder Order;
  TIndexUniqueKind Unique = TIndexUniqueKind::None;
  std::string Expression;
  std::unique_ptr<TDbfIndexParser> Parser;  // compiled over the table

  int32_t Root() const;
};

class TIndexFile : public TTableIndexFile {
 public:
  // The kind follows from the name: ".MDX" in any case is an MDX file, anything else NDX.
  TIndexFile(TDbfFile& table, const std::string& fileName);
  ~TIndexFile() override;

  // ---- Open and close ----
  // Opens the file in the mode set on it. In a create mode it starts a new file: an MDX file
  // gets its header (dBase 7 layout for a level-7 table), an NDX file is written by CreateTag.
  // Otherwise it reads the tags, compiling each key expression over the table. An MDX file
  // made for another language than the table's asks the table's OnLocaleError; refused
  // (lsNotOpen, lsDrop), the file is closed again and ForceClose() answers true; lsNoEdit and
  // lsRebuild open it unkept until AdoptTableLanguage (engine/dbf_dbffile.h has the answers).
  // EDbfError STRING_INDEX_DAMAGED when the header or a tag header cannot be sound.
  void OpenIndex() override;
  void CloseIndex() override;
  bool ForceClose() const override { return FForceClose; }
  TIndexKind Kind() const { return FKind; }
  // Key updates switched off after a language mismatch (lsNoEdit, lsRebuild not yet carried out).
  bool UpdatesDisabled() const { return FNoEdit; }
  const TLocaleMismatch* LocaleMismatch() const override { return FMismatch ? &*FMismatch : nullptr; }
  TLocaleSolution LocaleAnswer() const override { return FLocaleAnswer; }
  void AdoptTableLanguage() override;
  // The tag names (MDX) or the file name (NDX).
  std::vector<std::string> IndexNames() const override;

  // ---- Tags ----
  int TagCount() const { return static_cast<int>(FTags.size()); }
  const TIndexTag& Tag(int i) const { return FTags[static_cast<size_t>(i)]; }
  // The tag of that name, compared without regard to case; -1 when none.
  int FindTag(const std::string& name) const;
  // Makes a tag the one walked and searched (NDX: always its one tag); false when no tag has
  // that name, leaving the selection as it was.
  bool SelectTag(const std::string& name);
  int SelectedTag() const { return FSelected; }
  // Adds a tag with no entries and selects it; an NDX file is written anew with it. Any cursor
  // or tree over the file's tags is stale afterwards. Raises the
  // expression engine's errors, EDbfError for a key longer than 100 bytes, a key that is neither
  // text nor number, an expression text too long to store, and, in a full MDX file,
  // STRING_TOO_MANY_INDEXES; nothing is written then.
  // REQUIRES: open for writing.
  void CreateTag(const std::string& expression, const std::string& name, TIndexOptions options);
  // The most tags an MDX file of this layout holds.
  int MaxTags() const;
  // Removes a tag. MDX: its entry leaves the tag table, later tags move up one place, its pages
  // stay unused until the file is rebuilt; NDX: the file is closed and deleted. Any cursor or
  // tree over the file's tags is stale afterwards (as after CreateTag). REQUIRES: exclusive use.
  void DeleteTag(const std::string& name);
  // The options a tag was made with (ixExpression from the MDX tag entry's key format).
  TIndexOptions TagOptions(int i) const;
  // Names the table an MDX file belongs to in its header (a pack's copy takes the name of the
  // table it replaces); nothing for NDX.
  void SetTableName(const std::string& tableFileName);

  // ---- Record changes (every tag; none after lsNoEdit) ----
  // Adds the keys of a new record. False when a distinct tag refuses the key: the message is
  // then pending (TakeKeyViolation) and no tag holds a key of the record. A failed write
  // (EDbfWriteError) takes the keys out of the tags again as far as it can.
  [[nodiscard]] bool Insert(int32_t recNo, const uint8_t* record) override;
  // Moves the entries of a changed record where their keys changed. False when a distinct tag
  // refuses the new key: every tag then holds the old keys again (after a failed write, as far
  // as it can).
  [[nodiscard]] bool Update(int32_t recNo, const uint8_t* oldRecord, const uint8_t* newRecord) override;
  // Removes the keys of a record (an insert taken back).
  void Delete(int32_t recNo, const uint8_t* record) override;
  std::string KeyRefusal(int32_t recNo, const uint8_t* oldRecord, const uint8_t* newRecord) override;
  std::string TakeKeyViolation() override;
  void BeginChange(bool marks) override;
  void EndChange(bool settled) override;
  // Empties tag i and enters the keys of every record of the table, sorted and packed into
  // pages bottom-up; the tag's old pages stay unused in the file. EDbfError with the
  // key-violation message when a distinct tag meets a key twice (the tag is then as before).
  void RebuildTag(int i);
  // Whether a tag holds a key of this record: not when its keys are empty, nor a deleted
  // record in a distinct tag.
  static bool TakesPart(const TIndexTag& tag, const uint8_t* record);
  // The key a tag's expression gives for a record, in the tag's key format.
  std::vector<uint8_t> RecordKey(const TIndexTag& tag, const uint8_t* record) const;
  // The key an expression's result gives in a tag's format: text (`textLength` bytes) cut or
  // padded with blanks to the key length, numbers and dates as the tag stores them.
  static std::vector<uint8_t> ResultKey(const TIndexTag& tag, ExprValueType type, const char* result,
                                        size_t textLength);

  // ---- Walking and searching the selected tag ----
  TTagTree& Cursor() { return *FCursor; }

  // ---- Pages, for the trees ----
  // Reads a page (NDX) or block (MDX) of the page size; EDbfError when it lies outside the file.
  void ReadPage(int32_t page, std::vector<uint8_t>& buffer);
  void WritePage(int32_t page, const std::vector<uint8_t>& buffer);
  // `count` new pages at the end of the file, counted in the file and tag headers; the first's
  // number. The caller writes each page before anything points to it.
  int32_t AllocatePages(const TIndexTag& tag, int32_t count);
  void SetTagRoot(const TIndexTag& tag, int32_t root);
  [[noreturn]] void RaiseDamaged(const std::string& reason) const;
  // Before a walk or search starts from a root, in shared modes: the headers as they are now,
  // waiting while another process changes the file (nothing inside a change of our own).
  void RefreshBeforeDescent(const TIndexTag& tag);

 private:
  void ReadMdxHeader();
  void WriteNewMdxHeader();
  // Writes the file header at once; EDbfWriteError when it could not be.
  void WriteHeader();
  // Derives a tag's state from its header bytes.
  void ReadTagHeader(TIndexTag& tag);
  void WriteTagHeader(const TIndexTag& tag);
  void CheckLocale();
  // Reads the file header and every tag header (or only one) again, as other processes left
  // them.
  void RefreshHeaders(const TIndexTag* only = nullptr);
  // Holds a change of this file open for a scope (BeginChange, EndChange).
  class TSharedChange;
  // ---- The mark of a change under way (engine/dbf_idxmark.cpp) ----
  bool ChangeMarked() const;
  // Writes the mark (forced to the disk) or clears it; false when it could not be written.
  [[nodiscard]] bool WriteMark(bool on);
  // The mark of a stopped change met: each tag anew from the table. REQUIRES: the change held.
  void RebuildAfterStop();
  // A read-only open met the mark: from now on a copy in memory, rebuilt from the table.
  void StandInFromTable();
  // What an open or a walk does about a mark it finds.
  void SettleMark();
  // A new NDX header written over the file's keeps the mark the file has.
  void CarryMark(std::vector<uint8_t>& ndxHeader) const;
  TIndexTag& TagOf(const TIndexTag& tag);
  // The tag entry of MDX tag i in the header.
  uint8_t* TagEntry(int i);
  const uint8_t* TagEntry(int i) const;
  int32_t TagEntrySize() const;
  bool InsertKeys(int32_t recNo, const uint8_t* record, size_t& done);
  // Removes the record's keys from the first `count` tags.
  void RemoveKeys(size_t count, int32_t recNo, const uint8_t* record);
  // Moves one tag's entry of the record from one image's key to the other's; false when a
  // distinct tag already holds the key it goes to (the entry then stays where it was).
  bool MoveKey(const TIndexTag& tag, int32_t recNo, const uint8_t* from, const uint8_t* to);
  void BuildKeyViolation(const TIndexTag& tag, const uint8_t* key, int32_t heldBy);

  TDbfFile& FTable;
  TIndexKind FKind;
  bool FForceClose = false;
  bool FNoEdit = false;
  std::optional<TLocaleMismatch> FMismatch;
  TLocaleSolution FLocaleAnswer = lsNotOpen;
  PCollationTable FCollation = BINARY_COLLATION;  // of character keys
  std::vector<TIndexTag> FTags;
  int FSelected = -1;
  std::unique_ptr<TTagTree> FCursor;
  std::string FKeyViolation;
  int FChanging = 0;  // nested changes in progress
  bool FChangeLocked = false;  // the outermost change holds the first page locked
  bool FChangeMarked = false;  // the outermost change wrote the mark
  bool FStandIn = false;       // a copy in memory stands in for the file
  // What the outermost change wrote over: the file header as it was before the mark and each
  // page before its first write. A change that fails (a damaged page met half-way, a failed
  // write) puts them back, so that it leaves the file as it found it; false when a write of
  // that failed too, and the mark stays.
  std::vector<uint8_t> FHeaderBefore;
  std::map<int32_t, std::vector<uint8_t>> FPagesBefore;
  bool PutBackChange();
};

// The index file of a table that answers to a name (tag or NDX file name), as the index unit's
// object; nullptr when no open index answers to it.
TIndexFile* IndexFileOf(const TDbfFile& table, const std::string& name);
