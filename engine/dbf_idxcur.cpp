// TIndexCursor: walking a table in the order of one index tag, within a range of keys, with
// exact sequence positions.
#include "engine/dbf_idxcur.h"

#include <cstdlib>

#include "engine/dbf_dbffile.h"

TIndexCursor::TIndexCursor(TDbfFile& table, TIndexFile& index, const TIndexTag& tag)
    : TVirtualCursor(&index), FTable(table), FIndex(index), FTag(tag), FTree(index, tag) {}

bool TIndexCursor::SharedIndex() const { return FIndex.Shared(); }

bool TIndexCursor::InRange(const uint8_t* key) const {
  if (!FRange) return true;
  if (FRangeEmpty) return false;
  return FTag.Order.Compare(key, FLow.data()) >= 0 && FTag.Order.Compare(key, FHigh.data()) <= 0;
}

bool TIndexCursor::Land(bool onEntry, TPlace otherwise, int32_t position) {
  FStale = false;
  if (onEntry && FTree.RecNo() > 0 && InRange(FTree.Key())) {
    FPlace = TPlace::Entry;
    FRecNo = FTree.RecNo();
    FKey.assign(FTree.Key(), FTree.Key() + FTag.Geometry.KeyLength);
    FPosition = position;
    return true;
  }
  FPlace = otherwise;
  FRecNo = -1;
  FPosition = otherwise == TPlace::BeforeFirst ? 0 : -1;
  return false;
}

bool TIndexCursor::StartOfRange(TTagTree& tree) const {
  if (FRange && !FRangeEmpty) return tree.Search(FLow.data(), TIndexSearchMode::Partial);
  tree.First();
  return tree.Next();
}

bool TIndexCursor::EndOfRange(TTagTree& tree) const {
  // The entry before the first one after the range.
  if (FRange && !FRangeEmpty) {
    tree.Search(FHigh.data(), TIndexSearchMode::Upper);
  } else {
    tree.Last();
  }
  return tree.Prev();
}

bool TIndexCursor::Find(const uint8_t* key, int32_t recNo) {
  bool found = FTree.Search(key, TIndexSearchMode::Exact);
  while (found && FTree.RecNo() != recNo) found = FTree.Next() && FTag.Order.Compare(FTree.Key(), key) == 0;
  return found;
}

bool TIndexCursor::FollowRecord(int32_t recNo) {
  if (recNo <= 0 || !FTable.RecordExists(recNo)) return false;
  std::vector<uint8_t> record(static_cast<size_t>(FTable.RecordSize()));
  if (FTable.ReadRecordAt(recNo, record.data()) != FTable.RecordSize()) return false;
  if (!TIndexFile::TakesPart(FTag, record.data())) return false;
  const std::vector<uint8_t> key = FIndex.RecordKey(FTag, record.data());
  if (!InRange(key.data()) || !Find(key.data(), recNo)) return false;
  return Land(true, TPlace::AfterLast, -1);
}

bool TIndexCursor::Revalidate(bool always) {
  if (FPlace != TPlace::Entry || !(FStale || (always && SharedIndex()))) return true;
  FStale = false;
  if (Find(FKey.data(), FRecNo)) return true;
  // The entry moved with its record's key (or left): the record is followed where it went.
  if (FollowRecord(FRecNo)) return true;
  Find(FKey.data(), FRecNo);
  FPosition = -1;
  return false;
}

void TIndexCursor::Changed() {
  FStale = true;
  FPosition = -1;
  FCount = -1;
}

// ---- Moves ----

void TIndexCursor::First() {
  if (SharedIndex()) FCount = -1;
  Land(false, TPlace::BeforeFirst, 0);
}

void TIndexCursor::Last() {
  if (SharedIndex()) FCount = -1;
  Land(false, TPlace::AfterLast, -1);
}

bool TIndexCursor::Next() {
  switch (FPlace) {
    case TPlace::AfterLast: return false;
    case TPlace::BeforeFirst: return Land(StartOfRange(FTree), TPlace::AfterLast, 1);
    default: break;
  }
  // Gone: the tree stands on the entry after it, which is the next.
  if (!Revalidate(true)) return Land(FTree.RecNo() > 0, TPlace::AfterLast, -1);
  return Land(FTree.NextRecord(), TPlace::AfterLast, FPosition > 0 ? FPosition + 1 : -1);
}

bool TIndexCursor::Prev() {
  switch (FPlace) {
    case TPlace::BeforeFirst: return false;
    case TPlace::AfterLast: return Land(EndOfRange(FTree), TPlace::BeforeFirst, FCount >= 0 ? FCount : -1);
    default: break;
  }
  // Gone: the tree stands on the entry after it, so one step back is the entry before.
  const bool known = Revalidate(true);
  return Land(FTree.PrevRecord(), TPlace::BeforeFirst, known && FPosition > 1 ? FPosition - 1 : -1);
}

bool TIndexCursor::Search(const uint8_t* key, TIndexSearchMode mode) {
  const bool found = FTree.Search(key, mode);
  return Land(FTree.RecNo() > 0, TPlace::AfterLast, -1) && found;
}

const uint8_t* TIndexCursor::Key() {
  if (!Revalidate(false)) Land(FTree.RecNo() > 0, TPlace::AfterLast, -1);
  return FPlace == TPlace::Entry ? FKey.data() : nullptr;
}

// ---- Range ----

void TIndexCursor::SetRange(const std::vector<uint8_t>& low, const std::vector<uint8_t>& high) {
  FRange = true;
  FRangeEmpty = false;
  FLow = low;
  FHigh = high;
  FCount = -1;
  FPosition = -1;
  if (FPlace != TPlace::Entry || !InRange(FKey.data())) First();
}

void TIndexCursor::SetEmptyRange() {
  FRange = true;
  FRangeEmpty = true;
  FCount = -1;
  First();
}

void TIndexCursor::CancelRange() {
  FRange = false;
  FRangeEmpty = false;
  FCount = -1;
  FPosition = FPlace == TPlace::BeforeFirst ? 0 : -1;
}

// ---- Record numbers and positions ----

int32_t TIndexCursor::GetPhysRecordNo() {
  // An entry that left the range (its record's key changed) gives way to the one after it.
  if (!Revalidate(false)) Land(FTree.RecNo() > 0, TPlace::AfterLast, -1);
  return FPlace == TPlace::Entry ? FRecNo : -1;
}

void TIndexCursor::SetPhysRecordNo(int32_t recNo) {
  if (FPlace == TPlace::Entry && recNo == FRecNo && !FStale) return;
  // Not there: the tree moved off the entry it stood on; the next move finds that one again.
  if (!FollowRecord(recNo) && FPlace == TPlace::Entry) FStale = true;
}

int32_t TIndexCursor::CountFromFirst() {
  TTagTree walker(FIndex, FTag);
  bool on = StartOfRange(walker);
  for (int32_t n = 1; on && InRange(walker.Key()); ++n, on = walker.NextRecord()) {
    if (walker.RecNo() == FRecNo && FTag.Order.Compare(walker.Key(), FKey.data()) == 0) return n;
  }
  return 0;
}

int32_t TIndexCursor::GetSeqPosition() {
  if (!Revalidate(false)) Land(FTree.RecNo() > 0, TPlace::AfterLast, -1);
  switch (FPlace) {
    case TPlace::BeforeFirst: return 0;
    case TPlace::AfterLast: return GetSeqCount() + 1;
    default:
      if (FPosition < 0) FPosition = CountFromFirst();
      return FPosition;
  }
}

int32_t TIndexCursor::GetSeqCount() {
  if (FCount < 0) {
    TTagTree walker(FIndex, FTag);
    FCount = 0;
    for (bool on = StartOfRange(walker); on && InRange(walker.Key()); on = walker.NextRecord()) ++FCount;
  }
  return FCount;
}

void TIndexCursor::SetSeqPosition(int32_t seqPos) {
  const int32_t count = GetSeqCount();
  if (seqPos <= 0) {
    First();
    return;
  }
  if (seqPos > count) {
    Last();
    return;
  }
  // From where the cursor stands when that is nearer than the first entry.
  int32_t here = FPlace == TPlace::Entry ? GetSeqPosition() : -1;
  if (here <= 0 || std::abs(seqPos - here) >= seqPos) {
    First();
    here = 0;
  }
  for (; here < seqPos && Next(); ++here) {
  }
  for (; here > seqPos && Prev(); --here) {
  }
}
