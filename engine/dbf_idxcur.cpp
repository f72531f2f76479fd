// TIndexCursor: walking a table in the order of one index tag, with exact sequence positions.
#include "engine/dbf_idxcur.h"

#include <cstdlib>

#include "engine/dbf_dbffile.h"

TIndexCursor::TIndexCursor(TDbfFile& table, TIndexFile& index, const TIndexTag& tag)
    : TVirtualCursor(&index), FTable(table), FIndex(index), FTag(tag), FTree(index, tag) {
  // The tree goes before the first entry at the first step: a cursor made for one search
  // (Locate, Lookup) reads no pages for a walk it never takes.
  FStale = true;
}

void TIndexCursor::Took(bool onEntry, TPlace otherwise) {
  FStale = false;
  if (!onEntry) {
    FPlace = otherwise;
    FRecNo = -1;
    return;
  }
  FPlace = TPlace::Entry;
  FRecNo = FTree.RecNo();
  FKey.assign(FTree.Key(), FTree.Key() + FTag.Geometry.KeyLength);
}

bool TIndexCursor::Refind() {
  FStale = false;
  bool found = FTree.Search(FKey.data(), TIndexSearchMode::Exact);
  while (found && FTree.RecNo() != FRecNo) found = FTree.Next() && FTag.Order.Compare(FTree.Key(), FKey.data()) == 0;
  return found;
}

void TIndexCursor::Changed() {
  FStale = true;
  FPosition = -1;
  FCount = -1;
}

// ---- Moves ----

void TIndexCursor::First() {
  FTree.First();
  Took(false, TPlace::BeforeFirst);
  FPosition = 0;
}

void TIndexCursor::Last() {
  FTree.Last();
  Took(false, TPlace::AfterLast);
}

bool TIndexCursor::Next() {
  if (FStale) {
    if (FPlace == TPlace::BeforeFirst) FTree.First();
    if (FPlace == TPlace::AfterLast) FTree.Last();
    // The entry left the tag: the one the tree now stands on is the next.
    if (FPlace == TPlace::Entry && !Refind()) {
      Took(FTree.RecNo() > 0, TPlace::AfterLast);
      return FPlace == TPlace::Entry;
    }
  }
  if (FPlace == TPlace::AfterLast) return false;
  const int32_t position = FPlace == TPlace::BeforeFirst ? 1 : (FPosition > 0 ? FPosition + 1 : -1);
  Took(FTree.Next(), TPlace::AfterLast);
  FPosition = position;
  return FPlace == TPlace::Entry;
}

bool TIndexCursor::Prev() {
  if (FStale) {
    if (FPlace == TPlace::BeforeFirst) FTree.First();
    if (FPlace == TPlace::AfterLast) FTree.Last();
    // Gone: the tree stands on the entry after it, so one step back is the entry before.
    if (FPlace == TPlace::Entry && !Refind()) FPosition = -1;
  }
  if (FPlace == TPlace::BeforeFirst) return false;
  const int32_t position = FPlace == TPlace::Entry && FPosition > 1 ? FPosition - 1 : -1;
  Took(FTree.Prev(), TPlace::BeforeFirst);
  FPosition = FPlace == TPlace::Entry ? position : 0;
  return FPlace == TPlace::Entry;
}

bool TIndexCursor::Search(const uint8_t* key, TIndexSearchMode mode) {
  const bool found = FTree.Search(key, mode);
  Took(FTree.RecNo() > 0, TPlace::AfterLast);
  FPosition = -1;
  return found;
}

const uint8_t* TIndexCursor::Key() {
  if (FStale && FPlace == TPlace::Entry && !Refind()) Took(FTree.RecNo() > 0, TPlace::AfterLast);
  return FPlace == TPlace::Entry ? FKey.data() : nullptr;
}

// ---- Record numbers and positions ----

int32_t TIndexCursor::GetPhysRecordNo() { return FPlace == TPlace::Entry ? FRecNo : -1; }

void TIndexCursor::SetPhysRecordNo(int32_t recNo) {
  if (FPlace == TPlace::Entry && recNo == FRecNo && !FStale) return;
  if (recNo <= 0 || !FTable.RecordExists(recNo)) return;
  std::vector<uint8_t> record(static_cast<size_t>(FTable.RecordSize()));
  if (FTable.ReadRecordAt(recNo, record.data()) != FTable.RecordSize()) return;
  if (!TIndexFile::TakesPart(FTag, record.data())) return;
  const std::vector<uint8_t> key = FIndex.RecordKey(FTag, record.data());
  bool found = FTree.Search(key.data(), TIndexSearchMode::Exact);
  while (found && FTree.RecNo() != recNo) found = FTree.Next() && FTag.Order.Compare(FTree.Key(), key.data()) == 0;
  if (!found) {
    // The tree moved off the entry it stood on; the next move finds that one again.
    FStale = true;
    return;
  }
  Took(true, TPlace::AfterLast);
  FPosition = -1;
}

int32_t TIndexCursor::CountFromFirst() {
  TTagTree walker(FIndex, FTag);
  walker.First();
  for (int32_t n = 1; walker.Next(); ++n) {
    if (walker.RecNo() == FRecNo && FTag.Order.Compare(walker.Key(), FKey.data()) == 0) return n;
  }
  return 0;
}

int32_t TIndexCursor::GetSeqPosition() {
  if (FStale && FPlace == TPlace::Entry && !Refind()) Took(FTree.RecNo() > 0, TPlace::AfterLast);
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
    walker.First();
    FCount = 0;
    while (walker.Next()) ++FCount;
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
