// TIndexFile: one open index file of a table, an NDX file (one tag) or an MDX file (up to 47
// tags, dBase IV or dBase 7 layout), over TPagedFile. Owns the file header, the tags' headers
// and key expressions, and the path of pages from the selected tag's root to its current leaf
// entry; walks a tag in key order and searches it by key. Byte layouts are in
// engine/dbf_idxpage.h (pages, tag headers) and engine/dbf_idxkey.h (keys).
//
// A damaged file is met with EDbfError STRING_INDEX_DAMAGED, never a read outside a buffer:
// every page number is checked against the file before it is read, every page's key count
// against its room, a path may not meet the same page twice, and a walk in one direction may
// not meet more leaves than the file has pages (links that cycle through other branches).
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
// One object is used from one thread; other processes share the file through real byte-range
// locks on its pages (engine/dbf_pgfile.h), which every read here waits out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/dbf_idxkey.h"
#include "engine/dbf_idxpage.h"
#include "engine/dbf_pgfile.h"

class TDbfFile;
class TDbfIndexParser;

inline constexpr int32_t kMaxMdxTags = 47;

enum class TIndexUniqueKind : uint8_t { None, Unique, Distinct };

// How Search places the position.
enum class TIndexSearchMode : uint8_t {
  Exact,    // found on the first entry whose key equals the search key
  Partial,  // found on the first entry whose key is at or after the search key
};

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

class TIndexFile : public TPagedFile {
 public:
  // The kind follows from the name: ".MDX" in any case is an MDX file, anything else NDX.
  TIndexFile(TDbfFile& table, const std::string& fileName);
  ~TIndexFile() override;

  // ---- Open and close ----
  // Opens the file in the mode set on it and reads its tags, compiling each key expression
  // over the table. An MDX file made for another language than the table's asks the table's
  // OnLocaleError; refused (lsNotOpen), the file is closed again and ForceClose() answers true.
  // EDbfError STRING_INDEX_DAMAGED when the header or a tag header cannot be sound.
  void OpenIndex();
  void CloseIndex();
  bool ForceClose() const { return FForceClose; }
  TIndexKind Kind() const { return FKind; }
  // Key updates switched off after a language mismatch (lsNoEdit).
  bool UpdatesDisabled() const { return FNoEdit; }

  // ---- Tags ----
  int TagCount() const { return static_cast<int>(FTags.size()); }
  const TIndexTag& Tag(int i) const { return FTags[static_cast<size_t>(i)]; }
  // The tag of that name, compared without regard to case; -1 when none.
  int FindTag(const std::string& name) const;
  // Makes a tag the one walked and searched (NDX: always its one tag); false when no tag has
  // that name, leaving the selection as it was.
  bool SelectTag(const std::string& name);
  int SelectedTag() const { return FSelected; }

  // ---- Walking the selected tag ----
  // Before the first entry, after the last one.
  void First();
  void Last();
  // Moves one entry on; false at the end, where the position stays.
  bool Next();
  bool Prev();
  // The record number of the current entry; -1 before the first or after the last.
  int32_t PhysicalRecNo() const;
  // The current entry's key (KeyLength bytes); null before the first or after the last.
  const uint8_t* CurrentKey() const;

  // ---- Search ----
  // Places the position at the first entry whose key is at or after `key` (KeyLength bytes of
  // the tag's key format) and answers whether it counts as found in `mode`.
  bool Search(const uint8_t* key, TIndexSearchMode mode);

 private:
  // One page on the path from the root to the current leaf entry.
  struct TPathStep {
    int32_t Page = 0;
    std::vector<uint8_t> Buffer;
    int32_t Entry = 0;  // leaf: -1 before the first entry, KeyCount() after the last
  };
  enum class TWalk : uint8_t { None, Forward, Backward };

  void ReadMdxHeader();
  void ReadTagHeader(TIndexTag& tag);
  void CheckLocale();
  [[noreturn]] void RaiseDamaged(const std::string& reason) const;
  TIndexTag& Selected() { return FTags[static_cast<size_t>(FSelected)]; }
  const TIndexTag& Selected() const { return FTags[static_cast<size_t>(FSelected)]; }
  TIndexPageView View(const TPathStep& step) const;
  // Reads a page of the selected tag onto the end of the path.
  void PushPage(int32_t page);
  // From the path's last page down to a leaf, through the first (or last) pointers.
  void DescendEdge(bool first);
  // Moves the path to the neighbouring leaf; false at the tree's edge.
  bool StepLeaf(bool forward);
  void CountLeafVisit(TWalk direction);

  TDbfFile& FTable;
  TIndexKind FKind;
  bool FForceClose = false;
  bool FNoEdit = false;
  const uint8_t* FCollation = nullptr;  // character keys: weights, null for binary
  std::vector<TIndexTag> FTags;
  int FSelected = -1;
  std::vector<TPathStep> FPath;
  TWalk FWalk = TWalk::None;
  int64_t FLeavesWalked = 0;
};
