// TOrderedDbf: a table dataset that can show its records in the order of one field: each
// record's field is read once and keyed (a key that compares byte for byte in the order wanted,
// list/sort_key.h), and the record numbers are sorted by their keys in memory. An edit posted
// meanwhile leaves its record in the place it had, so the row a clerk is correcting does not
// jump away; the order is read again when it is asked for again.
//
// It can also pass over records its owner already knows to be hidden (a filter worked out for
// the whole table) without reading them, so that a filter that shows few rows of a large table
// does not read the table again at every refresh.
//
// While ordered or passing over hidden records, RecNo is the record's place in the walk (in
// file order its physical number), and records other programs append meanwhile are not shown
// until the order or the hidden records are set again. Otherwise the dataset is the plain table
// dataset.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/dbf.h"
#include "list/sort_key.h"

class TOrderedDbf : public TDbf {
public:
  explicit TOrderedDbf(std::string name = {});
  ~TOrderedDbf() override;

  // Orders the records by the field's stored text through `keyOf`; records of equal keys keep
  // file order. REQUIRES: open, browsing.
  void SetOrder(const std::string& fieldName, const TSortKeyOf& keyOf, bool descending);
  // Back to file order.
  void ClearOrder();
  bool Ordered() const { return FOrdered; }
  // Records for which `hidden` answers true are passed over unread; nullptr: none.
  void SetHidden(std::function<bool(int32_t recNo)> hidden);

  void SetRecNo(int value) override;

protected:
  TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) override;
  void InternalFirst() override;
  void InternalLast() override;
  void InternalGotoBookmark(const void* bookmark) override;
  void InternalSetToRecord(TRecordBuffer buffer) override;
  void InternalClose() override;

private:
  // The file's records in file order, and each one's place.
  void ReadFileOrder();
  // Each record's place from FOrder.
  void NumberPlaces();

  bool OwnWalk() const { return FOrdered || FHidden; }

  bool FOrdered = false;
  std::function<bool(int32_t recNo)> FHidden;
  std::vector<int32_t> FOrder;  // the records walked, from first to last
  std::vector<int32_t> FPlaceOf;  // by physical record number; 0 when not in the order
  int32_t FPlace = 0;             // 0 before the first record, FOrder.size() + 1 after the last
};
