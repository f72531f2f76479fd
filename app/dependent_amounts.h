// A worker's amounts that follow from others: when a clerk posts a change of days worked
// (DSW_DD), daily wage (DSW_ROOZ), monthly wage (DSW_MAH) or monthly benefits (DSW_MAZ), the
// monthly wage where it was days x daily wage, the covered pay (DSW_MASH, rule R6), the total
// pay (DSW_TOTL, its uncovered part kept, rule R7) and the worker's share (DSW_BIME, rule R8)
// may no longer match. The status line then offers, while that row is current, to bring them in
// line with one key (F4); the write is one edit of the row, so one undo step. GUI thread only.
#pragma once

#include <cstdint>
#include <optional>

#include "app/list_window.h"
#include "app/undo_journal.h"

class QString;
class TDataSet;

class TDependentAmounts {
public:
  explicit TDependentAmounts(TListWindow& window);

  // A worker row was posted; `editedFrom` holds every field's value as its edit began (nullptr
  // for a write that is no clerk's edit, an undo's or this feature's own).
  void RowPosted(TDataSet* worker, const TFieldValues* editedFrom);
  // The status line's word on the offer while its row is current; empty otherwise.
  QString StatusText() const;
  // Writes the offered amounts into the current row when the offer is for it; true then.
  bool Apply();

private:
  struct TAmounts {
    int64_t Monthly, Covered, Total, Share;
  };
  bool OfferIsForCurrentRow() const;

  TListWindow& FWindow;
  int32_t FRecNo = 0;  // the row offered for; 0 for none
  TAmounts FOffer{};
};
