// The window's features beside the grids, made and wired here: the tool bar under the worker
// grid (undo button, find box), the sort order, the read-only state, the offer of a row's
// dependent amounts, the keys that reach the tools from the grids, and what follows a posted
// worker record.
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/UnitMain.h"
#include "app/dependent_amounts.h"
#include "app/find_bar.h"
#include "app/list_read_only.h"
#include "app/list_totals.h"
#include "app/list_undo.h"
#include "app/sort_order.h"
#include "engine/dbf.h"
#include "platform/ui/dbgrid.h"

void TfrmCollectiveSecurityInsuranceFloppyEditor::CreateListTools() {
  ToolBar = new QWidget(this);
  ToolBar->setObjectName("ToolBar");
  auto* row = new QHBoxLayout(ToolBar);
  row->setContentsMargins(4, 2, 4, 2);
  Undo = std::make_unique<TListUndo>(*this, ToolBar);
  auto* findLabel = new QLabel(QString::fromUtf8("جستجو"), ToolBar);
  FindBar = std::make_unique<TFindBar>(*this, ToolBar);
  findLabel->setBuddy(FindBar->eFind);
  row->addWidget(findLabel);
  row->addWidget(FindBar->eFind, 1);
  row->addWidget(Undo->btnUndo);
  row->addStretch(1);
  auto* box = static_cast<QVBoxLayout*>(layout());
  box->insertWidget(box->indexOf(pRecCount), ToolBar);

  Amounts = std::make_unique<TDependentAmounts>(*this);
  Undo->OnPosted = [this](TDataSet* DataSet, const TFieldValues* editedFrom) {
    if (DataSet != dsDSKWOR.DataSet()) return;
    Amounts->RowPosted(DataSet, editedFrom);
    WorkerPosted(DataSet);
  };
  for (TDbf* header : {DSKKAR1.get(), DSKKAR0.get()}) Undo->Watch(*header, *sdbgK);
  for (TDbf* worker : {DSKWOR1.get(), DSKWOR0.get()}) Undo->Watch(*worker, *sdbgW);
  Sort = std::make_unique<TSortOrder>(*this);
  Sort->OnOrderChanged = [this] { FindBar->Forget(); };
  ReadOnly = std::make_unique<TListReadOnly>(*this);
  Totals->BeforeWrite = [this] { ReadOnly->RefuseWhileReadOnly(); };
  CreateFilterRun();
}

bool TfrmCollectiveSecurityInsuranceFloppyEditor::ListToolKey(uint16_t Key, TShiftState Shift) {
  const bool ctrlOnly = (Shift & (ssCtrl | ssShift | ssAlt)) == ssCtrl;
  if (ctrlOnly && Key == 'Z') {
    Undo->UndoLastChange();
    return true;
  }
  if (ctrlOnly && Key == 'F') {
    FindBar->Focus();
    return true;
  }
  if (Key == VK_F3 && (Shift & (ssCtrl | ssShift | ssAlt)) == 0) {
    FindBar->FindNext();
    return true;
  }
  if (Key == VK_F4 && (Shift & (ssCtrl | ssShift | ssAlt)) == 0) return Amounts->Apply();
  return false;
}

void TfrmCollectiveSecurityInsuranceFloppyEditor::WorkerPosted(TDataSet* DataSet) {
  FilterRecordPosted(DataSet);
  FindBar->Forget();
  RefreshStatus();  // the line was written before the filter's count moved
}
