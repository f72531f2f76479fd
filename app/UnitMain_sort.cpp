// Sorting the worker grid by a column: a click on a column's title orders the workers by it,
// ascending, a second click descending, a third back to file order. The order comes from a
// temporary index (TOrderedDbf); the grid stays on the worker it was on, and the title shows
// the direction.
#include <QHeaderView>
#include <QTableView>

#include "app/UnitMain.h"
#include "app/ordered_dbf.h"
#include "platform/ui/application.h"
#include "platform/ui/dbgrid.h"

void TfrmCollectiveSecurityInsuranceFloppyEditor::CreateSort() {
  QHeaderView* titles = sdbgW->View()->horizontalHeader();
  titles->setSectionsClickable(true);
  connect(titles, &QHeaderView::sectionClicked, this, [this](int column) {
    try {
      SortByColumn(column);
    } catch (...) {
      Application()->HandleException();
    }
  });
}

void TfrmCollectiveSecurityInsuranceFloppyEditor::SortByColumn(int column) {
  auto* worker = dynamic_cast<TOrderedDbf*>(dsDSKWOR.DataSet());
  if (!worker || !worker->Active() || column < 0 || column >= sdbgW->Columns().Count()) return;
  const std::string fieldName = sdbgW->Columns()[column]->FieldName();
  if (!worker->FindField(fieldName)) return;
  worker->CheckBrowseMode();
  // Ascending, descending, file order.
  const bool again = worker->Ordered() && FSortColumn == column;
  const bool descending = again && !FSortDescending;
  const bool ordered = !again || descending;
  const TBookmark current = worker->GetBookmark();
  worker->DisableControls();
  try {
    if (ordered)
      worker->SetOrder(fieldName, descending);
    else
      worker->ClearOrder();
    worker->First();
    if (!current.empty()) worker->GotoBookmark(current);
  } catch (...) {
    worker->EnableControls();
    FSortColumn = -1;
    sdbgW->View()->horizontalHeader()->setSortIndicatorShown(false);
    throw;
  }
  worker->EnableControls();
  FSortColumn = ordered ? column : -1;
  FSortDescending = descending;
  QHeaderView* titles = sdbgW->View()->horizontalHeader();
  titles->setSortIndicatorShown(ordered);
  if (ordered) titles->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
  ForgetFound();
}
