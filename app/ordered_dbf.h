// TOrderedDbf: a table dataset that can show its records in the order of one field, through a
// temporary index of the engine's own: a one-tag NDX file in the system's temporary folder
// (never beside the table), built when the order is asked for and removed when it ends or the
// dataset closes. The tag's entries, walked once, give each record its place; an edit posted
// through the dataset moves its entry in the tag, and the record takes its new place.
//
// While ordered, RecNo is the record's place in the order and records other programs append
// meanwhile are not shown until the order is asked for again. Without an order the dataset is
// the plain table dataset.
#pragma once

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
  // The tag's record numbers from first to last, and each record's place (1-based).
  void ReadOrder();
  void DropIndex();

  std::unique_ptr<TIndexFile> FIndex;
  std::string FIndexFileName;
  std::vector<int32_t> FOrder;
  std::vector<int32_t> FPlaceOf;  // by physical record number; 0 when not in the order
  int32_t FPlace = 0;             // 0 before the first record, FOrder.size() + 1 after the last
};
