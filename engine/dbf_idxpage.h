// Index file layouts and B-tree pages: the constants of the three kinds (NDX, MDX in the
// dBase IV and dBase 7 layouts), the tag-header fields every kind shares, and a bounded view
// over one page buffer. A view only answers for entries inside its page; whether a page's key
// count fits the page is checked once, when the page is read (Fits).
//
// Kinds:
//   KIND | HEADER | PAGE | UNIT | PAGE HEADER | ENTRY PREFIX
//   NDX  |    512 |  512 |  512 |           4 | 8: lower page, record number
//   MDX4 |   2048 | 1024 |  512 |           8 | 4: record number (leaf) or lower block (inner)
//   MDX7 |   2048 | 1024 |  512 |           8 | 4
// Page n (NDX) or block n (MDX) starts at n * 512; an MDX page is two blocks.
//
// Tag header (the NDX file header, or the MDX page its tag entry names):
//   OFFSET | SIZE | MEANING
//        0 |    4 | root page (NDX) or block (MDX)
//        4 |    4 | NDX: pages in the file (= next free page); MDX: the tag's page counter
//        8 |    1 | flags: 0x08 descending, 0x10 character key, 0x40 unique, 0x20 distinct
//        9 |    1 | key type "C", "N", "F", "D" (some NDX writers leave 0: see offset 16)
//       12 |    2 | key length
//       14 |    2 | most keys a page holds
//       16 |    2 | key type code: 0 character, 1 date (and numeric in NDX)
//       18 |    2 | entry size
//       23 |    1 | 0x21 distinct, 1 unique, 0 otherwise
//       24 |  220 | key expression, zero-terminated
//
// Page: key count (4 bytes), in MDX 4 bytes not maintained, then the entries. An inner page
// holds one more pointer than keys (entries 0..n); each key is the highest key below it.
#pragma once

#include <cstdint>

enum class TIndexKind : uint8_t { Ndx, Mdx4, Mdx7 };

inline constexpr int32_t kIndexUnit = 512;
inline constexpr int32_t kNdxPageSize = 512;
inline constexpr int32_t kMdxPageSize = 1024;
inline constexpr int32_t kMdxHeaderSize = 2048;
inline constexpr int32_t kMdxFirstBlock = kMdxHeaderSize / kIndexUnit;
inline constexpr int32_t kNdxPageHeader = 4;
inline constexpr int32_t kMdxPageHeader = 8;
inline constexpr int32_t kNdxEntryPrefix = 8;
inline constexpr int32_t kMdxEntryPrefix = 4;

// MDX file header fields (table in engine/dbf_idxfile.h) and the tag table after it.
inline constexpr int32_t kMdxLayout = 0;
inline constexpr uint8_t kMdxLayoutDbase4 = 2;
inline constexpr uint8_t kMdxLayoutDbase7 = 3;
inline constexpr int32_t kMdxCreated = 1;
inline constexpr int32_t kMdxTableName = 4;
inline constexpr int32_t kMdxTableNameSize = 15;
inline constexpr int32_t kMdxBlocksPerPage = 20;
inline constexpr int32_t kMdxPageSizeField = 22;
inline constexpr int32_t kMdxProduction = 24;
inline constexpr int32_t kMdxTagSlots = 25;
inline constexpr int32_t kMdxTagEntrySize = 26;
inline constexpr int32_t kMdxTagCount = 28;
inline constexpr int32_t kMdxLanguageId = 31;
inline constexpr int32_t kMdxNextBlock = 32;
inline constexpr int32_t kMdxChanged = 44;
inline constexpr int32_t kMdxTagTable = 512;
inline constexpr int32_t kMdxTagTableMark = kMdxTagTable + 17;
// Tag entry fields per layout: name, key format, the byte fixed at 2, key type letter.
inline constexpr int32_t kTagEntryName = 4;
inline constexpr int32_t kTagEntryNameSize4 = 11;
inline constexpr int32_t kTagEntryNameSize7 = 33;
inline constexpr int32_t kTagEntryKeyFormat4 = 15;
inline constexpr int32_t kTagEntryKeyFormat7 = 37;
inline constexpr int32_t kTagEntryKeyType4 = 20;
inline constexpr int32_t kTagEntryKeyType7 = 42;
// Entry sizes we write: dBase IV's 32; for dBase 7 the 43 bytes its fields take, rounded up to
// a multiple of 4 (the 2048-byte header then holds 33 tags).
inline constexpr int32_t kTagEntrySize4 = 32;
inline constexpr int32_t kTagEntrySize7 = 44;

// Tag header fields.
inline constexpr int32_t kTagRoot = 0;
inline constexpr int32_t kTagPageCounter = 4;
inline constexpr int32_t kTagFlags = 8;
inline constexpr int32_t kTagKeyType = 9;
inline constexpr int32_t kTagKeyLength = 12;
inline constexpr int32_t kTagMaxKeys = 14;
inline constexpr int32_t kTagKeyTypeCode = 16;
inline constexpr int32_t kTagEntrySize = 18;
inline constexpr int32_t kTagUniqueByte = 23;
inline constexpr int32_t kTagExpression = 24;
inline constexpr int32_t kTagExpressionSize = 220;
inline constexpr int32_t kTagFixedOne = 246;
inline constexpr uint8_t kTagFlagDescending = 0x08;
inline constexpr uint8_t kTagFlagCharacter = 0x10;
inline constexpr uint8_t kTagFlagDistinct = 0x20;
inline constexpr uint8_t kTagFlagUnique = 0x40;

inline constexpr bool IsMdx(TIndexKind kind) { return kind != TIndexKind::Ndx; }
inline constexpr int32_t PageSizeOf(TIndexKind kind) { return IsMdx(kind) ? kMdxPageSize : kNdxPageSize; }
inline constexpr int32_t PageHeaderOf(TIndexKind kind) { return IsMdx(kind) ? kMdxPageHeader : kNdxPageHeader; }
inline constexpr int32_t EntryPrefixOf(TIndexKind kind) { return IsMdx(kind) ? kMdxEntryPrefix : kNdxEntryPrefix; }
// The first page number that is not header.
inline constexpr int32_t FirstPageOf(TIndexKind kind) { return IsMdx(kind) ? kMdxFirstBlock : 1; }

// The shape of a tag's entries.
struct TTagGeometry {
  int32_t KeyLength = 0;
  int32_t EntrySize = 0;
  int32_t MaxKeys = 0;

  // Entry size and keys per page that follow from a key length.
  static TTagGeometry ForKeyLength(TIndexKind kind, int32_t keyLength);
};

// One page buffer of a tag, read through its kind's layout.
// REQUIRES: the buffer holds PageSizeOf(kind) bytes and outlives the view.
class TIndexPageView {
 public:
  TIndexPageView(TIndexKind kind, const TTagGeometry& geometry, const uint8_t* page)
      : FKind(kind), FGeometry(geometry), FPage(page) {}

  // Whether the page's entries (keys, and an inner page's extra pointer) fit in the page.
  bool Fits() const;
  // Whether each entry points somewhere: an inner page's to a lower page, a leaf's to a record
  // (and, in an NDX leaf, to no lower page). REQUIRES: Fits().
  bool EntriesPointSomewhere() const;

  int32_t KeyCount() const;
  bool IsInner() const;
  // The entries an inner page points through: keys + 1; a leaf's: keys.
  int32_t PointerCount() const { return KeyCount() + (IsInner() ? 1 : 0); }
  // REQUIRES for the entry accessors: 0 <= i < the entries that fit the page.
  const uint8_t* Key(int32_t i) const { return Entry(i) + EntryPrefixOf(FKind); }
  int32_t RecNo(int32_t i) const;
  int32_t LowerPage(int32_t i) const;

 private:
  const uint8_t* Entry(int32_t i) const;
  int32_t EntriesThatFit() const;

  TIndexKind FKind;
  TTagGeometry FGeometry;
  const uint8_t* FPage;
};

// ---- Writing pages ----

// Sets an entry's pointer: an inner entry's lower page or a leaf entry's record number (MDX
// entries hold one of them, NDX entries both, the other 0).
void SetEntryPointer(TIndexKind kind, uint8_t* entry, int32_t pointer, bool inner);
// Fills a page buffer (page size) with a run of entries, inner pages with their last pointer,
// and the key count; the rest of the page is zeroed, so that an MDX leaf shows no pointer after
// its last key.
void FillPage(TIndexKind kind, int32_t entrySize, uint8_t* page, const uint8_t* entries, int32_t pointers,
              bool inner);
