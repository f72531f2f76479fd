// TOrderedDbf: a table dataset that can show its records in the order of one field, through a
// temporary index of the engine's own: a one-tag NDX file in the system's temporary folder
// (never beside the table), built when the order is asked for and removed when it ends or the
// dataset closes. The tag's entries, walked once, give each record its place; an edit posted
// through the dataset moves its entry in the tag, and the record takes its new place.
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

class TIndexFile;

class TOrderedDbf : public TDbf {
public:
  explicit TOrderedDbf(std::string name = {});
  ~TOrderedDbf() override;

  // Orders the records by the field (its key collated per the table's language driver).
  // REQUIRES: open, browsing.
  void SetOrder(const std::string& fieldName, bool descending);
  // Back to file order.
  void ClearOrder();
  bool Ordered() const { return FIndex != nullptr; }
  // Records for which `hidden` answers true are passed over unread; nullptr: none.
  void SetHidden(std::function<bool(int32_t recNo)> hidden);
  // The temporary index file while ordered.
  const std::string& IndexFileName() const { return FIndexFileName; }

  void SetRecNo(int value) override;

protected:
  TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) override;
  void InternalFirst() override;
  void InternalLast() override;
  void InternalGotoBookmark(const void* bookmark) override;
  void InternalSetToRecord(TRecordBuffer buffer) override;
  void InternalPost() override;
  void InternalClose() override;

private:
  // The records walked, from first to last (the tag's, or the file's), and each one's place.
  void ReadOrder();
  void DropIndex();

  bool OwnWalk() const { return FIndex || FHidden; }

  std::unique_ptr<TIndexFile> FIndex;
  std::function<bool(int32_t recNo)> FHidden;
  std::string FIndexFileName;
  std::vector<int32_t> FOrder;
  std::vector<int32_t> FPlaceOf;  // by physical record number; 0 when not in the order
  int32_t FPlace = 0;             // 0 before the first record, FOrder.size() + 1 after the last
};
