/*
 * Makes the worker grid's titles clickable and sends each click, through Guarded, to SortByColumn.
 * SortByColumn keeps the ordered column and direction in FSortColumn and FSortDescending to pick
 * the next step. It then reorders the TOrderedDbf and returns to the current record by bookmark.
 */
#include "app/sort_order.h"

#include <QHeaderView>
#include <QTableView>

#include "app/guarded.h"
#include "app/ordered_dbf.h"
#include "list/sort_key.h"
#include "platform/ui/dbgrid.h"

TSortOrder::TSortOrder(TListWindow& window) : FWindow(window) {
  QHeaderView* titles = window.WorkerGrid().View()->horizontalHeader();
  titles->setSectionsClickable(true);
  QObject::connect(titles, &QHeaderView::sectionClicked, titles,
                   [this](int column) { Guarded([&] { SortByColumn(column); }); });
}

void TSortOrder::SortByColumn(int column) {
  TDBGrid& grid = FWindow.WorkerGrid();
  auto* worker = dynamic_cast<TOrderedDbf*>(FWindow.WorkerDataSet());
  if (!worker || !worker->Active() || column < 0 || column >= grid.Columns().Count()) return;
  const std::string fieldName = grid.Columns()[column]->FieldName();
  if (!worker->FindField(fieldName)) return;
  worker->CheckBrowseMode();
  // Ascending, descending, file order.
  const bool again = worker->Ordered() && FSortColumn == column;
  // A click on a new column, or on any column once the table is no longer ordered, starts
  // ascending. On the same column, ascending turns descending, and descending (again and
  // FSortDescending both true) gives ordered false, back to file order.
  const bool descending = again && !FSortDescending;
  const bool ordered = !again || descending;
  const TBookmark current = worker->GetBookmark();
  QHeaderView* titles = grid.View()->horizontalHeader();
  worker->DisableControls();
  try {
    if (ordered)
      worker->SetOrder(fieldName, ListSortKey(TListTable::Worker, fieldName), descending);
    else
      worker->ClearOrder();
    worker->First();
    if (!current.empty()) worker->GotoBookmark(current);
  } catch (...) {
    // On failure the grid is live again and shows no direction, so the next click starts
    // ascending.
    worker->EnableControls();
    FSortColumn = -1;
    titles->setSortIndicatorShown(false);
    throw;
  }
  worker->EnableControls();
  FSortColumn = ordered ? column : -1;
  FSortDescending = descending;
  titles->setSortIndicatorShown(ordered);
  if (ordered) titles->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
  if (OnOrderChanged) OnOrderChanged();
}
