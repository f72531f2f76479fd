// The editor's own editing rules: no worker inserts, no deletes from the window, packing after
// a worker deletion, and the status line with the current worker's position.
#include <QLabel>
#include <QLineEdit>

#include "app/UnitMain.h"
#include "app/dependent_amounts.h"
#include "app/find_bar.h"
#include "app/list_read_only.h"
#include "engine/dbf.h"
#include "platform/rtl/sysutils.h"
#include "platform/ui/dbgrid.h"

void TfrmCollectiveSecurityInsuranceFloppyEditor::DSKWOR1BeforeInsert(TDataSet*) { Abort(); }

// The grid is one row tall: a second row added there could be neither seen nor deleted.
void TfrmCollectiveSecurityInsuranceFloppyEditor::DSKKAR1BeforeInsert(TDataSet* DataSet) {
  ReadOnly->RefuseWhileReadOnly();
  if (!DataSet->IsEmpty()) Abort();
}

void TfrmCollectiveSecurityInsuranceFloppyEditor::sdbgWKeyDown(TDBGrid*, uint16_t& Key,
                                                              TShiftState Shift) {
  if ((Shift & ssCtrl) && Key == VK_DELETE) Key = 0;
  if (Key != 0 && ListToolKey(Key, Shift)) Key = 0;
}

void TfrmCollectiveSecurityInsuranceFloppyEditor::DSKWOR1AfterDelete(TDataSet*) {
  auto* worker = static_cast<TDbf*>(dsDSKWOR.DataSet());
  worker->RequestExclusive();
  try {
    worker->PurgeDeleted();
  } catch (...) {
    worker->ReleaseExclusive();
    throw;
  }
  worker->ReleaseExclusive();
}

void TfrmCollectiveSecurityInsuranceFloppyEditor::dsDSKWORDataChange(TDataSource*, TField*) {
  TDataSet* worker = dsDSKWOR.DataSet();
  if (!worker || worker->State() != dsBrowse) return;
  // A filter value refused leaves no position to show, and the user needs to know why.
  if (worker->Filtered() && !TypedValue()) {
    pRecCount->setText(FilterRefusal());
    return;
  }
  pRecCount->setText(QString("     %1%2%3")
                         .arg(worker->RecNo())
                         .arg(QString::fromUtf8(" از "))
                         .arg(worker->RecordCount()) +
                     Amounts->StatusText() + FilterCountText() + FindBar->StatusText() +
                     ReadOnly->StatusText());
}
