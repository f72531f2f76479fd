// TIndexCursor: the dataset's walk over a table in the order of one index tag. Positions are entries of the tag; the physical
// record number is the current entry's.
//
// Sequence positions are exact: 1 for the first entry, the entry count + 1 after the last, 0
// before the first. They are counted as the walk goes, and counted afresh (a walk from the
// first entry) only after a jump (a record searched by its key, a changed index).
//
// The cursor keeps its own path through the tree. A change of the index through the table
// (the dataset's own post or delete) leaves that path stale: the dataset calls Changed(), and
// the next move finds the current entry again by its key and record number.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/dbf_cursor.h"
#include "engine/dbf_idxfile.h"

class TIndexCursor : public TVirtualCursor {
 public:
  // Walks `tag` of `index`, an index of `table`. REQUIRES: both open and outliving the cursor.
  TIndexCursor(TDbfFile& table, TIndexFile& index, const TIndexTag& tag);

  TIndexFile& IndexFile() const { return FIndex; }
  const TIndexTag& Tag() const { return FTag; }

  // -1 before the first entry and after the last.
  int32_t GetPhysRecordNo() override;
  int32_t GetSeqPosition() override;
  // The number of entries in the tag.
  int32_t GetSeqCount() override;
  // The entry of record `recNo`, found by the key its record gives now; nothing changes when
  // the table has no such record or the tag no such entry.
  void SetPhysRecordNo(int32_t recNo) override;
  void SetSeqPosition(int32_t seqPos) override;
  bool Next() override;
  bool Prev() override;
  void First() override;
  void Last() override;

  // Moves to the first entry at or after `key` (a key of the tag's format) and answers whether
  // it counts as found in `mode`; at the end, after the last entry.
  bool Search(const uint8_t* key, TIndexSearchMode mode);
  // The current entry's key; null at either end.
  const uint8_t* Key();
  // The index changed under the cursor: the next move finds its entry again.
  void Changed();

 private:
  enum class TPlace : uint8_t { BeforeFirst, Entry, AfterLast };
  // Remembers the entry the tree stands on (or the end it reached).
  void Took(bool onEntry, TPlace otherwise);
  // Puts the tree back on the remembered entry after a change; false when the entry is gone,
  // leaving the tree on the first entry after where it was (or at the end).
  bool Refind();
  int32_t CountFromFirst();

  TDbfFile& FTable;
  TIndexFile& FIndex;
  const TIndexTag& FTag;
  TTagTree FTree;
  TPlace FPlace = TPlace::BeforeFirst;
  std::vector<uint8_t> FKey;  // the current entry's key and record number
  int32_t FRecNo = -1;
  int32_t FPosition = 0;      // the current entry's sequence position; -1 when not yet counted
  int32_t FCount = -1;        // entries in the tag; -1 when not yet counted
  bool FStale = false;
};
