// TIndexCursor: the dataset's walk over a table in the order of one index tag, optionally
// limited to a range of keys. Positions are entries of the tag; the physical record number is
// the current entry's.
//
// Sequence positions are exact: 1 for the first entry of the range, the entry count + 1 after
// the last, 0 before the first. They are counted as the walk goes, and counted afresh (a walk
// from the first entry) only after a jump (a record searched by its key, a changed index).
// In shared modes the count is taken again whenever the walk starts over (First, Last).
//
// The cursor keeps its own path through the tree. A change of the index through the table
// (the dataset's own post or delete) leaves that path stale: the dataset calls Changed(), and
// the next move finds the current entry again by its key and record number. In shared modes
// another process may change the index at any time, so every step does that first; an entry
// that is gone is looked for under the key its record has now, and when the record has left
// the tag (or the range) the step goes on from where the entry was.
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
  // The number of entries in the range (the tag without one).
  int32_t GetSeqCount() override;
  // The entry of record `recNo`, found by the key its record gives now; nothing changes when
  // the table has no such record or the range no such entry.
  void SetPhysRecordNo(int32_t recNo) override;
  void SetSeqPosition(int32_t seqPos) override;
  bool Next() override;
  bool Prev() override;
  void First() override;
  void Last() override;

  // Moves to the first entry at or after `key` (a key of the tag's format) and answers whether
  // it counts as found in `mode`; an entry outside the range is not found. Not found, the
  // cursor stands after the last entry.
  bool Search(const uint8_t* key, TIndexSearchMode mode);
  // The current entry's key; null at either end.
  const uint8_t* Key();
  // The index changed under the cursor: the next move finds its entry again.
  void Changed();

  // ---- Range ----
  // Limits the walk to the entries whose keys lie from `low` to `high` (keys of the tag's
  // format, in the tag's order). The current entry stays when it lies in the range; otherwise
  // the cursor goes before the first entry.
  void SetRange(const std::vector<uint8_t>& low, const std::vector<uint8_t>& high);
  // A range no entry lies in (a master with no record).
  void SetEmptyRange();
  void CancelRange();
  // Whether an entry of this key lies in the range (always, without one).
  bool InRange(const uint8_t* key) const;

 private:
  enum class TPlace : uint8_t { BeforeFirst, Entry, AfterLast };
  // Takes the entry the tree stands on when `onEntry` and it lies in the range, with sequence
  // position `position` (-1: not known); otherwise the cursor stands at `otherwise`.
  bool Land(bool onEntry, TPlace otherwise, int32_t position);
  // Puts the tree on the first (last) entry of the range; false when it has none.
  bool StartOfRange(TTagTree& tree) const;
  bool EndOfRange(TTagTree& tree) const;
  // Puts the tree back on the cursor's entry (a stale path, or `always` in shared modes);
  // false when the entry and its record are gone, leaving the tree on the entry after where
  // the cursor stood (or at the end).
  bool Revalidate(bool always);
  // Places the tree on the entry of this key and record; false when there is none, leaving
  // the tree on the first entry after the key's (or at the end).
  bool Find(const uint8_t* key, int32_t recNo);
  // Places the cursor on record `recNo`'s entry under the key the record has now.
  bool FollowRecord(int32_t recNo);
  int32_t CountFromFirst();
  bool SharedIndex() const;

  TDbfFile& FTable;
  TIndexFile& FIndex;
  const TIndexTag& FTag;
  TTagTree FTree;
  TPlace FPlace = TPlace::BeforeFirst;
  std::vector<uint8_t> FKey;  // the current entry's key and record number
  int32_t FRecNo = -1;
  int32_t FPosition = 0;      // the current entry's sequence position; -1 when not yet counted
  int32_t FCount = -1;        // entries in the range; -1 when not yet counted
  bool FStale = false;
  bool FRange = false;
  bool FRangeEmpty = false;
  std::vector<uint8_t> FLow, FHigh;
};
