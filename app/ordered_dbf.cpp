/*
 * Keeps the walk as FOrder, a list of physical record numbers, plus FPlaceOf, each record's
 * 1-based place in it, with FPlace as the cursor. While an order or a hidden filter is set,
 * GetRecord walks FOrder and has the base dataset read one record at a time. Every cursor move is
 * overridden so that FPlace stays in step with the base dataset's own position.
 */
#include "app/ordered_dbf.h"

#include <cstring>
#include <algorithm>
#include <numeric>
#include <utility>

namespace {

TDbfRecordHeader& HeaderOf(TRecordBuffer buffer) {
  return *reinterpret_cast<TDbfRecordHeader*>(buffer);
}

}  // namespace

TOrderedDbf::TOrderedDbf(std::string name) : TDbf(std::move(name)) {}

TOrderedDbf::~TOrderedDbf() { Close(); }

void TOrderedDbf::SetOrder(const std::string& fieldName, const TSortKeyOf& keyOf,
                           bool descending) {
  TDbfFile& file = *DbfFile();
  const TDbfFieldDef* def = file.FieldDefs().FindByName(fieldName);
  if (!def) throw EDbfError("Field not found: " + fieldName);
  const int field = file.FieldDefs().IndexOf(def);
  const int32_t count = std::max(RecordCount(), 0);
  // Keys are indexed by record number with slot 0 unused; a record the read does not deliver keeps
  // an empty key, so it sorts first ascending and last descending.
  std::vector<std::string> keys(static_cast<std::size_t>(count) + 1);
  std::vector<uint8_t> record(static_cast<std::size_t>(file.RecordSize()));
  // One pass from end to end: each record as it stood when read, as a reader of a shared table
  // may take it.
  const bool readAhead = file.ScanReadAhead();
  file.SetScanReadAhead(true);
  try {
    for (int32_t recNo = 1; recNo <= count; ++recNo)
      if (file.ReadRecordAt(recNo, record.data()) > 0)
        keys[static_cast<std::size_t>(recNo)] = keyOf(file.FieldText(field, record.data()));
  } catch (...) {
    file.SetScanReadAhead(readAhead);
    throw;
  }
  file.SetScanReadAhead(readAhead);
  FOrder.resize(static_cast<std::size_t>(count));
  std::iota(FOrder.begin(), FOrder.end(), 1);
  auto keyOfRecord = [&keys](int32_t recNo) -> const std::string& {
    return keys[static_cast<std::size_t>(recNo)];
  };
  // Both sorts are stable and the descending one only swaps the operands, so ties keep file order
  // either way: keys b, a, b for records 1, 2, 3 give 2, 1, 3 ascending and 1, 3, 2 descending.
  if (descending)
    std::stable_sort(FOrder.begin(), FOrder.end(),
                     [&](int32_t a, int32_t b) { return keyOfRecord(b) < keyOfRecord(a); });
  else
    std::stable_sort(FOrder.begin(), FOrder.end(),
                     [&](int32_t a, int32_t b) { return keyOfRecord(a) < keyOfRecord(b); });
  FOrdered = true;
  NumberPlaces();
}

void TOrderedDbf::ClearOrder() {
  FOrdered = false;
  ReadFileOrder();
  CursorPosChanged();
}

void TOrderedDbf::SetHidden(std::function<bool(int32_t recNo)> hidden) {
  FHidden = std::move(hidden);
  // An existing order already lists the records, so only file order is rebuilt here, from the
  // record count as it stands now.
  if (!FOrdered) ReadFileOrder();
  CursorPosChanged();
}

void TOrderedDbf::ReadFileOrder() {
  FOrder.clear();
  // With no hidden filter, file order is left empty; with FOrdered already false this turns
  // OwnWalk off and hands the walk back to the base dataset.
  if (FHidden && Active()) {
    FOrder.resize(static_cast<std::size_t>(std::max(RecordCount(), 0)));
    std::iota(FOrder.begin(), FOrder.end(), 1);
  }
  NumberPlaces();
}

void TOrderedDbf::NumberPlaces() {
  FPlace = 0;
  const int32_t last = FOrder.empty() ? 0 : *std::max_element(FOrder.begin(), FOrder.end());
  // Sized by the largest record number, so a record beyond it, appended since, finds no place.
  FPlaceOf.assign(static_cast<std::size_t>(last) + 1, 0);
  for (std::size_t i = 0; i < FOrder.size(); ++i)
    FPlaceOf[static_cast<std::size_t>(FOrder[i])] = static_cast<int32_t>(i) + 1;
}

TGetResult TOrderedDbf::GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) {
  if (!OwnWalk()) return TDbf::GetRecord(buffer, mode, doCheck);
  const auto count = static_cast<int32_t>(FOrder.size());
  for (;;) {
    if (mode == gmNext) {
      if (++FPlace > count) {
        FPlace = count + 1;
        return grEOF;
      }
    } else if (mode == gmPrior) {
      if (--FPlace < 1) {
        FPlace = 0;
        return grBOF;
      }
    } else if (FPlace < 1 || FPlace > count) {
      return grError;
    }
    const int32_t recNo = FOrder[static_cast<std::size_t>(FPlace) - 1];
    // Hidden records are skipped before any read; for next and prior a skipped or rejected record
    // moves the loop on, while current answers the failure.
    if (FHidden && FHidden(recNo)) {
      if (mode == gmCurrent) return grError;
      continue;
    }
    TDbf::InternalGotoBookmark(&recNo);
    // Deleted and filtered-out records are the table dataset's to skip.
    const TGetResult result = TDbf::GetRecord(buffer, gmCurrent, doCheck);
    if (result == grOK) {
      // SeqPosition carries the place, so RecNo reports the place in the walk rather than the
      // physical number.
      HeaderOf(buffer).SeqPosition = FPlace;
      return grOK;
    }
    if (mode == gmCurrent) return result;
  }
}

void TOrderedDbf::InternalFirst() {
  TDbf::InternalFirst();
  FPlace = 0;
}

void TOrderedDbf::InternalLast() {
  TDbf::InternalLast();
  FPlace = static_cast<int32_t>(FOrder.size()) + 1;
}

void TOrderedDbf::InternalGotoBookmark(const void* bookmark) {
  TDbf::InternalGotoBookmark(bookmark);
  if (!OwnWalk()) return;
  int32_t recNo = 0;
  std::memcpy(&recNo, bookmark, sizeof recNo);
  // A record outside FPlaceOf, or one not in the walk, gets place 0, before the first.
  FPlace = recNo > 0 && static_cast<std::size_t>(recNo) < FPlaceOf.size()
               ? FPlaceOf[static_cast<std::size_t>(recNo)]
               : 0;
}

void TOrderedDbf::InternalSetToRecord(TRecordBuffer buffer) {
  if (!OwnWalk()) return TDbf::InternalSetToRecord(buffer);
  // A buffer of a record still being inserted has no physical record to go to, so the place is
  // left as it was.
  if (!buffer || HeaderOf(buffer).BookmarkFlag == bfInserted) return;
  InternalGotoBookmark(&HeaderOf(buffer).PhysRecordNo);
}

void TOrderedDbf::SetRecNo(int value) {
  if (!OwnWalk()) return TDbf::SetRecNo(value);
  CheckBrowseMode();
  if (value == RecNo()) return;
  DoBeforeScroll();
  FPlace = std::clamp<int32_t>(value, 1, static_cast<int32_t>(FOrder.size()));
  CursorPosChanged();
  Resync(0);
  DoAfterScroll();
}

void TOrderedDbf::InternalClose() {
  FOrdered = false;
  FHidden = nullptr;
  FOrder.clear();
  FPlaceOf.clear();
  FPlace = 0;
  TDbf::InternalClose();
}
