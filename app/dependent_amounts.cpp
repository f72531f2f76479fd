/*
 * Works out, after a worker row is posted, the amounts that follow from its days, daily wage,
 * monthly wage and benefits, and keeps them as one offer tied to that row's physical record
 * number. RowPosted compares the values the edit began with against the posted ones and stores an
 * offer only when a source changed and some derived amount would differ. StatusText and Apply act
 * only while OfferIsForCurrentRow finds that same record current in browse state.
 */
#include "app/dependent_amounts.h"

#include <QString>

#include <algorithm>
#include <string>

#include "engine/dbf.h"
#include "list/totals.h"
#include "platform/rtl/sysutils.h"

namespace {

constexpr const char* kSources[] = {"DSW_DD", "DSW_ROOZ", "DSW_MAH", "DSW_MAZ"};

// Blank or non-numeric text counts as 0, so an empty amount field never stops the calculation.
int64_t Amount(const std::string& text) {
  int64_t value = 0;
  return TryStrToInt64(Trim(text), value) ? value : 0;
}

int64_t Now(TDataSet& worker, const char* name) {
  return Amount(worker.FieldByName(name)->AsString());
}

}  // namespace

TDependentAmounts::TDependentAmounts(TListWindow& window) : FWindow(window) {
  // Record numbers belong to the list shown, so leaving it drops the offer.
  window.WhenListLeft([this] { FRecNo = 0; });
}

void TDependentAmounts::RowPosted(TDataSet* worker, const TFieldValues* editedFrom) {
  // Every post first drops an earlier offer; a post with no edit snapshot leaves none.
  FRecNo = 0;
  if (!editedFrom) return;
  auto before = [&](const char* name) {
    // The snapshot is indexed by field position, so the name is turned into its index first.
    const int index = worker->Fields().IndexOf(worker->FieldByName(name));
    return Amount((*editedFrom)[static_cast<std::size_t>(index)]);
  };
  if (std::all_of(std::begin(kSources), std::end(kSources),
                  [&](const char* name) { return before(name) == Now(*worker, name); }))
    return;
  const int64_t days = Now(*worker, "DSW_DD"), daily = Now(*worker, "DSW_ROOZ");
  const int64_t monthlyNow = Now(*worker, "DSW_MAH");
  // The monthly wage follows days and daily wage only where it did before, and only when the
  // clerk left it alone: a wage agreed by the month stays as typed.
  const bool monthlyFollowed = before("DSW_MAH") == before("DSW_ROOZ") * before("DSW_DD") &&
                               monthlyNow == before("DSW_MAH");
  TAmounts offer;
  // Example: 30 days at 1000 a day offers 30000 when the monthly wage followed; otherwise the
  // typed monthly stays.
  offer.Monthly = monthlyFollowed ? daily * days : monthlyNow;
  offer.Covered = offer.Monthly + Now(*worker, "DSW_MAZ");
  const int64_t coveredNow = Now(*worker, "DSW_MASH");
  // The uncovered part is kept: total 50000 with covered 40000, covered now 45000, gives 55000;
  // the total never falls below the covered pay.
  offer.Total = std::max(Now(*worker, "DSW_TOTL") + offer.Covered - coveredNow, offer.Covered);
  offer.Share = WorkerShareOf(offer.Covered);
  if (offer.Monthly == monthlyNow && offer.Covered == coveredNow &&
      offer.Total == Now(*worker, "DSW_TOTL") && offer.Share == Now(*worker, "DSW_BIME"))
    return;
  FOffer = offer;
  FRecNo = static_cast<TDbf*>(worker)->PhysicalRecNo();
}

bool TDependentAmounts::OfferIsForCurrentRow() const {
  TDbf* worker = FWindow.WorkerDataSet();
  // Zero means no offer; browse state keeps an edit under way from being overwritten.
  return FRecNo != 0 && worker && worker->Active() && worker->State() == dsBrowse &&
         worker->PhysicalRecNo() == FRecNo;
}

QString TDependentAmounts::StatusText() const {
  if (!OfferIsForCurrentRow()) return {};
  return QString::fromUtf8("     F4: دستمزد ماهانه %1، جمع مشمول %2، جمع كل %3 و سهم بيمه شده %4 "
                           "شود؟")
      .arg(FOffer.Monthly)
      .arg(FOffer.Covered)
      .arg(FOffer.Total)
      .arg(FOffer.Share);
}

bool TDependentAmounts::Apply() {
  if (!OfferIsForCurrentRow()) return false;
  TDbf& worker = *FWindow.WorkerDataSet();
  // The offer is copied and cleared before editing, so it cannot be applied twice and stays
  // cleared if the write fails.
  const TAmounts offer = FOffer;
  FRecNo = 0;
  worker.Edit();
  try {
    worker.FieldByName("DSW_MAH")->SetAsLargeInt(offer.Monthly);
    worker.FieldByName("DSW_MASH")->SetAsLargeInt(offer.Covered);
    worker.FieldByName("DSW_TOTL")->SetAsLargeInt(offer.Total);
    worker.FieldByName("DSW_BIME")->SetAsLargeInt(offer.Share);
    worker.Post();
  } catch (...) {
    // A failed write leaves the row out of edit state before the error goes on to the caller.
    worker.Cancel();
    throw;
  }
  return true;
}
